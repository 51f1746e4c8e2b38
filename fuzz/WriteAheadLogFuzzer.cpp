// Any bytes as a database with its write-ahead log: the log's header, its
// frames and their checksums, page numbers beyond the file and commit sizes
// of any value must leave the reader able to read every page and every table
// cleanly, from memory and from files alike.
//
// Input: a 4-byte little-endian word, then the database file, then the rest
// as its log. The word's low 30 bits give the file's length (less when the
// input ends first). Its top bit asks for the log's checksums to be made
// valid, and the next for every frame to carry the header's salts, so that
// mutations reach what lies behind the checks: page numbers, commit sizes
// and the page images themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/sqlite/DatabaseFile.h"
#include "engine/sqlite/GenericRows.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "engine/sqlite/TableReader.h"
#include "engine/sqlite/TableSchema.h"
#include "engine/sqlite/WriteAheadLog.h"
#include "fuzz/MemoryFile.h"

namespace {

using fuzzing::MemoryFile;

uint32_t readBe32(std::span<const uint8_t> bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         uint32_t{bytes[at + 3]};
}

void writeBe32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Rewrites the header's checksum and every whole frame's running checksum as
// the log's writer would have; with `sameSalts`, each frame first takes the
// header's salts.
void sealLog(std::span<uint8_t> log, bool sameSalts) {
  constexpr size_t kHeader = 32;
  constexpr size_t kFrameHeader = 24;
  if (log.size() < kHeader) return;
  const bool bigEndian = (readBe32(log, 0) & 1) != 0;
  auto running = fq::WriteAheadLog::checksum(log.first(24), bigEndian, {0, 0});
  writeBe32(log, 24, running.first);
  writeBe32(log, 28, running.second);
  const uint32_t pageSize = readBe32(log, 8);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return;
  const size_t frameSize = kFrameHeader + pageSize;
  for (size_t at = kHeader; log.size() - at >= frameSize; at += frameSize) {
    const std::span<uint8_t> frame = log.subspan(at, frameSize);
    if (sameSalts) std::copy_n(log.begin() + 16, 8, frame.begin() + 8);
    running = fq::WriteAheadLog::checksum(frame.first(8), bigEndian, running);
    running = fq::WriteAheadLog::checksum(frame.subspan(kFrameHeader), bigEndian, running);
    writeBe32(frame, 16, running.first);
    writeBe32(frame, 20, running.second);
  }
}

void exercise(fq::SqliteFileReader& reader) {
  std::vector<uint8_t> page;
  // A commit may claim billions of pages that neither the file nor the log
  // holds: every page that can exist is read, then the last one claimed and
  // one past it.
  const uint64_t holdable = uint64_t{reader.filePageCount()} + reader.log().frames().size() + 8;
  const uint32_t pages = static_cast<uint32_t>(std::min<uint64_t>(reader.pageCount(), holdable));
  for (uint32_t i = 0; i < pages; ++i) {
    reader.readPage(i, page);
    reader.readFilePage(i, page);
    (void)reader.logFrameOf(i);
  }
  if (reader.pageCount() != 0) reader.readPage(reader.pageCount() - 1, page);
  reader.readPage(reader.pageCount(), page);
  reader.readPage(UINT32_MAX, page);

  for (const fq::WalFrame& frame : reader.log().frames()) reader.readLogFrame(frame.number, page);
  reader.readLogFrame(0, page);
  reader.readLogFrame(static_cast<uint32_t>(reader.log().frames().size() + 1), page);
  reader.readLogFrame(UINT32_MAX, page);
  (void)reader.logDamage().size();

  (void)reader.findDamage(16);
  size_t rows = 0;
  for (const uint32_t root : reader.tableRoots()) {
    fq::ReadLiveRows(reader, root, [&](const fq::TableRow& row) { rows += row.columns.size(); });
  }
  fq::ReadLiveRows(reader, 0, [&](const fq::TableRow& row) { rows += row.columns.size(); });
  for (const fq::TableSchema& schema : fq::ListTables(reader)) {
    fq::ReadGenericRows(reader, schema, [&](const fq::GenericRow& row) { rows += row.values.size(); });
    fq::ReadTableRows(reader, schema.name, schema.columnCount,
                      [&](const fq::TableRow& row) { rows += row.columns.size(); });
  }
  (void)rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  if (input.size() < 4) return 0;
  const uint32_t word = uint32_t{input[0]} | (uint32_t{input[1]} << 8) | (uint32_t{input[2]} << 16) |
                        (uint32_t{input[3]} << 24);
  const std::span<const uint8_t> rest = input.subspan(4);
  const std::span<const uint8_t> database = rest.first(std::min<size_t>(word & 0x3FFFFFFF, rest.size()));
  std::span<const uint8_t> log = rest.subspan(database.size());
  std::vector<uint8_t> sealed;
  if ((word & 0x80000000) != 0) {
    sealed.assign(log.begin(), log.end());
    sealLog(sealed, (word & 0x40000000) != 0);
    log = sealed;
  }

  // The log alone, as the reader's open reads it first.
  fq::WriteAheadLog alone;
  if (alone.openMemory(log) == 0) {
    std::vector<uint8_t> image(alone.pageSize());
    for (const fq::WalFrame& frame : alone.frames()) {
      alone.readFrame(frame.number, image);
      (void)alone.frameInMemory(frame.number);
      (void)alone.frameOf(frame.pageIndex);
      (void)alone.nextLoggedPage(frame.pageIndex);
    }
  }

  {
    fq::SqliteFileReader reader;
    if (reader.openMemory(database, log) == 0) exercise(reader);
  }

  // The same pair through files: pages come through the page cache, whose
  // read-ahead runs stop at pages the log holds.
  const MemoryFile databaseFile("fuzz-database", database);
  const MemoryFile logFile("fuzz-wal", log);
  if (!databaseFile.ok() || !logFile.ok()) return 0;
  fq::SqliteFileReader reader;
  if (reader.open(fq::DatabaseFile(databaseFile.path(), logFile.path())) == 0) exercise(reader);
  return 0;
}
