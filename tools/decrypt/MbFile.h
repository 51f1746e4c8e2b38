#pragma once
// MBFile, the per-file record of Manifest.db (Files.file): an NSKeyedArchiver
// binary property list whose root object carries the file's protection class,
// size, mode, owner, times, inode and, in encrypted backups, its wrapped
// encryption key. Plain and encrypted backups carry it alike.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fq::decrypt {

struct MbFile {
  uint32_t protectionClass = 0;
  std::optional<uint64_t> size;
  std::vector<uint8_t> encryptionKey;  // 4-byte class + wrapped key; empty when none
  std::string relativePath;
  uint32_t mode = 0;
  uint64_t inode = 0;
  uint32_t userId = 0;
  uint32_t groupId = 0;
  // Seconds since 1970, as the phone records them.
  uint32_t lastModified = 0;
  uint32_t lastStatusChange = 0;
  uint32_t birth = 0;
  uint32_t flags = 0;  // the file's own flags, not the kind column of Files
};

// Empty when `archive` is not a keyed archive whose root object is a dictionary.
std::optional<MbFile> DecodeMbFile(std::span<const uint8_t> archive);

// A keyed archive of `file` as the phone writes it (binary property list).
std::vector<uint8_t> EncodeMbFile(const MbFile& file);

}  // namespace fq::decrypt
