#pragma once
// Bytes as a file without touching the disk: an anonymous memory file whose
// /proc path the readers open like any other.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

namespace fuzzing {

class MemoryFile {
 public:
  MemoryFile(const char* name, std::span<const uint8_t> bytes) : m_fd(memfd_create(name, MFD_CLOEXEC)) {
    if (m_fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(m_fd, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
  }
  ~MemoryFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool ok() const { return m_fd >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

 private:
  int m_fd;
};

}  // namespace fuzzing
