#pragma once
// The write-ahead log kept beside a database in WAL mode, read as SQLite
// reads it without its shared-memory index: the header, then frames while
// their salts match the header's and their running checksum holds; the
// newest frame of each page at or before the last commit frame is that
// page's current image. Every other frame (superseded by a later one, after
// the last commit, or left over from an earlier generation of the log) is
// an older image of its page. The page images stay in the file; only one
// small entry per frame is kept.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/File.h"

namespace fq {

// One frame slot of the log.
struct WalFrame {
  uint32_t number = 0;      // 1-based place in the log
  uint32_t pageIndex = 0;   // zero-based database page it holds an image of
  uint32_t commitSize = 0;  // database size in pages after a commit frame, else 0
  bool inChain = false;     // part of the valid chain of the log's current generation
};

class WriteAheadLog {
 public:
  WriteAheadLog() = default;
  WriteAheadLog(const WriteAheadLog&) = delete;
  WriteAheadLog& operator=(const WriteAheadLog&) = delete;
  WriteAheadLog(WriteAheadLog&&) = default;
  WriteAheadLog& operator=(WriteAheadLog&&) = default;

  // Reads the log at `path`. A missing or empty file is no log (kOk, no
  // frames); an unreadable one returns its errno. A log that is damaged is
  // used up to its last valid commit, and damage() says what was left out.
  int32_t open(const std::filesystem::path& path);
  // The same over bytes in memory, which the caller keeps alive.
  int32_t openMemory(std::span<const uint8_t> bytes);
  void close();

  // Whether the log commits any page, so that it changes the database.
  bool changesDatabase() const { return m_committedPages != 0; }
  // Page size the log's header gives (0 without a valid header).
  uint32_t pageSize() const { return m_pageSize; }
  // Database size in pages after the last valid commit (0 when none).
  uint32_t committedPages() const { return m_committedPages; }
  // The frame (1-based) holding the current image of page `pageIndex`, or 0
  // when the database file's own copy is current.
  uint32_t frameOf(uint32_t pageIndex) const;
  // The first page at or after `pageIndex` that the log holds, UINT32_MAX when none.
  uint32_t nextLoggedPage(uint32_t pageIndex) const;
  // Every whole frame of the file whose page number can be a page, in file order.
  const std::vector<WalFrame>& frames() const { return m_frames; }
  // Reads the page image of frame `number` into `page` (page-size bytes).
  int32_t readFrame(uint32_t number, std::span<uint8_t> page) const;
  // A view of that image when the log is in memory; empty otherwise.
  std::span<const uint8_t> frameInMemory(uint32_t number) const;
  // What the reading of the log left out, in words for a person; empty when
  // nothing that was committed was left out.
  const std::string& damage() const { return m_damage; }

  // The running checksum SQLite keeps over a log: 32-bit words of `bytes`
  // (a multiple of 8 long), big-endian or little-endian as the header says.
  static std::pair<uint32_t, uint32_t> checksum(std::span<const uint8_t> bytes, bool bigEndian,
                                                std::pair<uint32_t, uint32_t> from);

 private:
  int32_t readAt(uint64_t offset, std::span<uint8_t> out) const;
  int32_t readLog(uint64_t size);
  uint64_t frameOffset(uint32_t number) const;

  File m_file;
  bool m_memoryOpen = false;
  std::span<const uint8_t> m_memory;
  uint32_t m_pageSize = 0;
  uint32_t m_committedPages = 0;
  std::vector<WalFrame> m_frames;
  // (page index, frame number) of every page's current image, by page index.
  std::vector<std::pair<uint32_t, uint32_t>> m_current;
  std::string m_damage;
};

}  // namespace fq
