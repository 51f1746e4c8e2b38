#include "engine/sqlite/WriteAheadLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/ResultCodes.h"
#include "engine/sqlite/RecordFormat.h"

namespace fq {

namespace {

constexpr uint32_t kMagicLittleEndian = 0x377F0682;
constexpr uint32_t kMagicBigEndian = 0x377F0683;
constexpr uint32_t kFormatVersion = 3007000;
constexpr size_t kHeaderSize = 32;
constexpr size_t kFrameHeaderSize = 24;
// The log is checked a run of frames at a time: one system call per run,
// never the whole log in memory.
constexpr size_t kReadRunBytes = size_t{1} << 20;

uint32_t wordAt(std::span<const uint8_t> bytes, size_t at, bool bigEndian) {
  if (bigEndian) return readBe32(bytes, at);
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

}  // namespace

std::pair<uint32_t, uint32_t> WriteAheadLog::checksum(std::span<const uint8_t> bytes, bool bigEndian,
                                                      std::pair<uint32_t, uint32_t> from) {
  uint32_t s1 = from.first;
  uint32_t s2 = from.second;
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    s1 += wordAt(bytes, at, bigEndian) + s2;
    s2 += wordAt(bytes, at + 4, bigEndian) + s1;
  }
  return {s1, s2};
}

void WriteAheadLog::close() {
  m_file = File();
  m_memoryOpen = false;
  m_memory = {};
  m_pageSize = 0;
  m_committedPages = 0;
  m_frames.clear();
  m_current.clear();
  m_damage.clear();
}

int32_t WriteAheadLog::open(const std::filesystem::path& path) {
  close();
  File file = File::OpenRead(path);
  if (!file.ok()) return file.error() == ENOENT ? kOk : file.error();
  const int64_t size = file.size();
  if (size < 0) return file.error() != 0 ? file.error() : kInvalid;
  m_file = std::move(file);
  return readLog(static_cast<uint64_t>(size));
}

int32_t WriteAheadLog::openMemory(std::span<const uint8_t> bytes) {
  close();
  m_memory = bytes;
  m_memoryOpen = true;
  return readLog(bytes.size());
}

int32_t WriteAheadLog::readAt(uint64_t offset, std::span<uint8_t> out) const {
  if (m_memoryOpen) {
    if (offset > m_memory.size() || out.size() > m_memory.size() - offset) return kShortRead;
    std::memcpy(out.data(), m_memory.data() + offset, out.size());
    return kOk;
  }
  if (!m_file.ok()) return kInvalid;
  size_t got = 0;
  if (const int32_t r = m_file.readAt(offset, out, got); r != 0) return r;
  return got == out.size() ? kOk : kShortRead;
}

uint64_t WriteAheadLog::frameOffset(uint32_t number) const {
  return kHeaderSize + uint64_t{number - 1} * (kFrameHeaderSize + m_pageSize);
}

int32_t WriteAheadLog::readLog(uint64_t size) {
  // SQLite leaves an empty log behind a checkpoint that truncates it.
  if (size == 0) return kOk;
  if (size < kHeaderSize) {
    m_damage = "write-ahead log cut inside its header: not read";
    return kOk;
  }
  uint8_t head[kHeaderSize] = {};
  if (const int32_t r = readAt(0, head); r != kOk) return r;
  const std::span<const uint8_t> header(head);
  const uint32_t magic = readBe32(header, 0);
  const uint32_t pageSize = readBe32(header, 8);
  const bool bigEndian = magic == kMagicBigEndian;
  const bool validPageSize = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  if ((magic != kMagicLittleEndian && magic != kMagicBigEndian) || readBe32(header, 4) != kFormatVersion ||
      !validPageSize ||
      checksum(header.first(24), bigEndian, {0, 0}) !=
          std::pair<uint32_t, uint32_t>{readBe32(header, 24), readBe32(header, 28)}) {
    m_damage = "write-ahead log not read: its header is not valid";
    return kOk;
  }
  m_pageSize = pageSize;
  const uint32_t salt1 = readBe32(header, 16);
  const uint32_t salt2 = readBe32(header, 20);

  const uint64_t frameSize = kFrameHeaderSize + uint64_t{pageSize};
  const uint64_t wholeFrames = std::min<uint64_t>((size - kHeaderSize) / frameSize, UINT32_MAX - 1);
  const uint64_t framesPerRun = std::max<uint64_t>(kReadRunBytes / frameSize, 1);
  std::vector<uint8_t> run(
      static_cast<size_t>(std::min(framesPerRun, std::max<uint64_t>(wholeFrames, 1)) * frameSize));
  std::pair<uint32_t, uint32_t> running{readBe32(header, 24), readBe32(header, 28)};
  bool chainAlive = true;
  uint32_t lastCommit = 0;
  uint32_t breakFrame = 0;           // where the chain of the current generation ended early
  bool committedAfterBreak = false;  // a frame of this generation claims a commit past it
  m_frames.reserve(static_cast<size_t>(wholeFrames));
  for (uint64_t first = 0; first < wholeFrames; first += framesPerRun) {
    const uint64_t count = std::min(framesPerRun, wholeFrames - first);
    const std::span<uint8_t> bytes(run.data(), static_cast<size_t>(count * frameSize));
    if (const int32_t r = readAt(kHeaderSize + first * frameSize, bytes); r != kOk) {
      m_damage = "write-ahead log cut at frame " + std::to_string(first + 1) + ": it cannot be read";
      break;
    }
    for (uint64_t i = 0; i < count; ++i) {
      const std::span<const uint8_t> frame(
          bytes.subspan(static_cast<size_t>(i * frameSize), static_cast<size_t>(frameSize)));
      const auto number = static_cast<uint32_t>(first + i + 1);
      const uint32_t pageNumber = readBe32(frame, 0);
      const uint32_t commitSize = readBe32(frame, 4);
      const bool thisGeneration = readBe32(frame, 8) == salt1 && readBe32(frame, 12) == salt2;
      bool valid = false;
      if (chainAlive && thisGeneration && pageNumber != 0) {
        const auto sum = checksum(frame.subspan(kFrameHeaderSize), bigEndian,
                                  checksum(frame.first(8), bigEndian, running));
        valid = sum == std::pair<uint32_t, uint32_t>{readBe32(frame, 16), readBe32(frame, 20)};
        if (valid) {
          running = sum;
          if (commitSize != 0) {
            lastCommit = number;
            m_committedPages = commitSize;
          }
        }
      }
      if (chainAlive && !valid) {
        chainAlive = false;
        if (thisGeneration) breakFrame = number;
      }
      if (!chainAlive && breakFrame != 0 && thisGeneration && commitSize != 0) committedAfterBreak = true;
      if (pageNumber == 0) continue;
      m_frames.push_back(WalFrame{number, pageNumber - 1, commitSize, valid});
    }
  }

  // Frames after the last commit are a transaction that never finished: not
  // part of the database, as SQLite reads it.
  for (WalFrame& frame : m_frames) {
    if (frame.number > lastCommit) frame.inChain = false;
    if (frame.inChain) m_current.emplace_back(frame.pageIndex, frame.number);
  }
  std::stable_sort(m_current.begin(), m_current.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The newest frame of each page is the last of its run.
  size_t kept = 0;
  for (size_t i = 0; i < m_current.size(); ++i) {
    if (i + 1 < m_current.size() && m_current[i + 1].first == m_current[i].first) continue;
    m_current[kept++] = m_current[i];
  }
  m_current.resize(kept);

  if (m_damage.empty() && breakFrame != 0 && committedAfterBreak) {
    m_damage = "write-ahead log cut at frame " + std::to_string(breakFrame) +
               ": its checksum does not match, and the commits after it are left out";
  }
  // A log that ends inside a frame was cut short, unless that frame is left
  // over from an earlier generation (its salts tell, when they are there).
  const uint64_t tail = (size - kHeaderSize) % frameSize;
  if (m_damage.empty() && tail != 0 && chainAlive) {
    bool earlierGeneration = false;
    if (tail >= 16) {
      uint8_t salts[8] = {};
      if (readAt(kHeaderSize + wholeFrames * frameSize + 8, salts) == kOk)
        earlierGeneration = readBe32(salts, 0) != salt1 || readBe32(salts, 4) != salt2;
    }
    if (!earlierGeneration) m_damage = "write-ahead log cut at frame " + std::to_string(wholeFrames + 1);
  }
  return kOk;
}

uint32_t WriteAheadLog::frameOf(uint32_t pageIndex) const {
  const auto it = std::lower_bound(m_current.begin(), m_current.end(), pageIndex,
                                   [](const auto& entry, uint32_t page) { return entry.first < page; });
  return it != m_current.end() && it->first == pageIndex ? it->second : 0;
}

uint32_t WriteAheadLog::nextLoggedPage(uint32_t pageIndex) const {
  const auto it = std::lower_bound(m_current.begin(), m_current.end(), pageIndex,
                                   [](const auto& entry, uint32_t page) { return entry.first < page; });
  return it != m_current.end() ? it->first : UINT32_MAX;
}

int32_t WriteAheadLog::readFrame(uint32_t number, std::span<uint8_t> page) const {
  if (number == 0 || m_pageSize == 0 || page.size() != m_pageSize) return kInvalid;
  return readAt(frameOffset(number) + kFrameHeaderSize, page);
}

std::span<const uint8_t> WriteAheadLog::frameInMemory(uint32_t number) const {
  if (!m_memoryOpen || number == 0 || m_pageSize == 0) return {};
  const uint64_t offset = frameOffset(number) + kFrameHeaderSize;
  if (offset > m_memory.size() || m_pageSize > m_memory.size() - offset) return {};
  return m_memory.subspan(static_cast<size_t>(offset), m_pageSize);
}

}  // namespace fq
