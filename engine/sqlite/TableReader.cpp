#include "engine/sqlite/TableReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "engine/ResultCodes.h"
#include "engine/sqlite/ExpectedColumnCount.h"
#include "engine/sqlite/FreeRegions.h"
#include "engine/sqlite/OverflowChain.h"
#include "engine/sqlite/RecordFormat.h"
#include "engine/sqlite/RecordScan.h"
#include "engine/sqlite/TableSchema.h"
#include "engine/sqlite/TableSignature.h"

namespace fq {

namespace {

// Mixes one 64-bit value into a running hash (the splitmix64 finaliser).
uint64_t mixIn(uint64_t hash, uint64_t value) {
  uint64_t z = hash + 0x9E3779B97F4A7C15ull + value;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t hashBytes(std::span<const uint8_t> bytes) {
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  uint64_t hash = bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  }
  uint64_t tail = 0;
  for (; at < bytes.size(); ++at) tail = (tail << 8) | bytes[at];
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

// One column's value as a word, equal for equal values whatever integer
// width stored them; the kind of value is part of it.
inline uint64_t valueWord(const RowColumn* col) {
  if (col == nullptr) return 0x6E6F6E65ull;
  const uint64_t t = col->serialType;
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;
  if (t >= 1 && t <= 6) {
    uint64_t v = (col->bytes[0] & 0x80) != 0 ? ~uint64_t{0} : 0;
    for (const uint8_t b : col->bytes) v = (v << 8) | b;
    return v * kSpread + 'i';
  }
  if (t == 8 || t == 9) return (t - 8) * kSpread + 'i';
  if (t == 0) return 0x6E756C6Cull << 24;
  const uint64_t kind = t == 7 ? uint64_t{'r'} : (t >= 13 && t % 2 == 1) ? uint64_t{'t'} : uint64_t{'b'};
  return hashBytes(col->bytes) ^ (kind << 56);
}

// A hash of a row's values, column by column, to tell equal rows. Computed
// for every live row, so kept to one pass without allocation.
uint64_t fingerprintOf(const TableRow& row) {
  const int32_t end = row.firstColumn + static_cast<int32_t>(row.columns.size());
  uint64_t hash = static_cast<uint64_t>(std::max(end, 0));
  const auto add = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0x9FB21C651E98DF25ull;
    hash ^= hash >> 29;
  };
  for (int32_t c = 0; c < std::min(row.firstColumn, end); ++c) add(valueWord(nullptr));
  for (size_t i = row.firstColumn < 0 ? static_cast<size_t>(-int64_t{row.firstColumn}) : 0;
       i < row.columns.size(); ++i)
    add(valueWord(&row.columns[i]));
  return mixIn(hash, 0);
}

// Live rows of one table, to tell rows the phone deleted from copies of live
// rows that b-tree rebalancing left in free space.
class LiveRowIndex {
 public:
  void add(const TableRow& row) {
    m_rowIds.push_back(row.rowId);
    m_rows.push_back(fingerprintOf(row));
    m_sorted = false;
  }
  bool hasRowId(int64_t rowId) {
    sort();
    return std::binary_search(m_rowIds.begin(), m_rowIds.end(), rowId);
  }
  bool hasEqualRow(uint64_t fingerprint) {
    sort();
    return std::binary_search(m_rows.begin(), m_rows.end(), fingerprint);
  }

 private:
  // Live rows all come before the first question, so one sort serves them.
  void sort() {
    if (m_sorted) return;
    std::sort(m_rowIds.begin(), m_rowIds.end());
    std::sort(m_rows.begin(), m_rows.end());
    m_sorted = true;
  }
  std::vector<int64_t> m_rowIds;
  std::vector<uint64_t> m_rows;  // fingerprints
  bool m_sorted = true;
};

bool parseIntactCell(const SqliteFileReader& reader, std::span<const uint8_t> page, uint32_t pageIndex,
                     uint16_t offset, CellPayload& payload, TableRow& row) {
  if (reader.readCellPayload(page, offset, payload) != kOk) return false;
  row.carved = false;
  row.page = pageIndex;
  row.offset = offset;
  row.rowId = payload.rowId;
  return parseIntactRecord(payload.bytes, row);
}

class TableWalk {
 public:
  TableWalk(SqliteFileReader& reader, TableRowVisitor& visitor) : m_reader(reader), m_visitor(visitor) {}

  // Live cells of every page of the map. Returns a page-read error.
  int32_t visitIntactCells(const PageMap& pages, int32_t deleted) {
    std::vector<uint8_t> page;
    for (const auto& [pageIndex, offsets] : pages) {
      if (const int32_t r = m_reader.readPage(pageIndex, page); r != kOk) return r;
      const uint32_t frame = m_reader.logFrameOf(pageIndex);
      for (const uint16_t offset : offsets) visitIntactCell(page, pageIndex, frame, offset, deleted);
    }
    return kOk;
  }

  // One cell of a page image read whole, from log frame `frame` (0: the file).
  // An older image of a page is full of copies of rows that still live, some
  // under another row id (a row deleted and written again): a copy equal to a
  // live row is dropped there, as a carved one is.
  void visitIntactCell(std::span<const uint8_t> page, uint32_t pageIndex, uint32_t frame, uint16_t offset,
                       int32_t deleted, bool olderImage = false) {
    TableRow& row = m_intact;
    if (!parseIntactCell(m_reader, page, pageIndex, offset, m_payload, row)) return;
    row.deleted = deleted;
    row.source = deleted ? RowSource::FreePage : RowSource::BTree;
    row.logFrame = frame;
    row.block = 0;
    if (deleted == 0) {
      m_live.add(row);
      if (!m_signature.columns.empty()) m_signature.addLiveRow(row);
      m_visitor.visit(m_reader, row);
      return;
    }
    // An older copy of a row that still lives in the table, a copy of a live
    // row, or a second copy.
    if (m_live.hasRowId(row.rowId)) return;
    const uint64_t fingerprint = fingerprintOf(row);
    if ((olderImage && m_live.hasEqualRow(fingerprint)) || !m_given.insert(fingerprint).second) return;
    m_visitor.visit(m_reader, row);
  }

  // Deleted records in the free space of one page, in page order.
  void visitFreeSpace(std::span<const uint8_t> page, uint32_t pageIndex, FreePageKind kind, RowSource source,
                      uint32_t frame) {
    const std::vector<FreeRegion> regions = FreeRegionsOf(page, pageIndex, m_reader.usableSize(), kind);
    if (regions.empty()) return;
    const uint32_t contentStart = contentAreaStart(page, pageIndex);
    for (const RecordReading& reading : m_scanner->scan(page, regions)) {
      // A record read through an overflow chain waits until every cell
      // naming a page of the free list is known: a page named by two cells
      // was taken again, and holds the rest of at most one of them.
      if (reading.overflowPage != 0) {
        m_spilling.push_back(
            SpillingRecord{pageIndex, frame, source, contentStart, reading, {page.begin(), page.end()}});
        continue;
      }
      visitCarved(page, pageIndex, frame, source, contentStart, reading);
    }
  }

  void visitCarved(std::span<const uint8_t> page, uint32_t pageIndex, uint32_t frame, RowSource source,
                   uint32_t contentStart, const RecordReading& reading) {
    TableRow& row = m_carved;
    if (!m_scanner->columnsOf(page, reading, row.columns)) return;
    row.deleted = 1;
    row.carved = true;
    row.source = source;
    if (source == RowSource::FreeBlock && reading.start < contentStart) row.source = RowSource::Gap;
    row.page = pageIndex;
    row.logFrame = frame;
    row.offset = reading.typesAt;
    row.rowId = reading.rowId;
    row.headerSize = 0;
    row.headerSizeLength = 0;
    row.firstColumn = 0;
    row.block = 0;
    row.pageBytes = page;
    // A cell found whole with the row id of a live row is that row's
    // earlier version (the row was rewritten), as on free pages.
    if (reading.prefixed && m_live.hasRowId(reading.rowId)) return;
    const uint64_t fingerprint = fingerprintOf(row);
    if (m_live.hasEqualRow(fingerprint) || !m_given.insert(fingerprint).second) return;
    m_visitor.visit(m_reader, row);
  }

  // The records waiting for their overflow chains, once every free page is scanned.
  void visitSpilling() {
    for (const SpillingRecord& s : m_spilling)
      visitCarved(s.page, s.pageIndex, s.frame, s.source, s.contentStart, s.reading);
    m_spilling.clear();
  }

  int32_t run(const std::string& tableName) {
    std::vector<uint8_t> page;
    if (const int32_t r = m_reader.readPage(0, page); r != kOk) return r;
    const std::set<uint32_t> roots = m_reader.findRoots(tableName);
    m_reader.setTableName(tableName);
    const TableSchema schema = FindTable(m_reader, tableName);
    m_tableRoot = schema.rootPage > 0 ? std::optional<uint32_t>(schema.rootPage - 1) : std::nullopt;
    m_signature = SignatureOf(schema, 0);
    m_signature.utf8 = m_reader.textIsUtf8();
    if (schema.dropped) return readDroppedTable(schema);
    // A table the schema does not name has no rows, live or deleted: free
    // space is another table's.
    if (roots.empty()) return kOk;

    std::vector<PageMap> trees;
    for (const uint32_t root : roots) {
      if (m_reader.readPage(root, page) != kOk) break;
      PageMap live;
      const int32_t walk = m_reader.collectLeaves(page, root, live);
      if (visitIntactCells(live, 0) != kOk) break;
      trees.push_back(std::move(live));
      if (walk != kOk) break;
    }
    const CarvingRules rules = m_visitor.carvingRules(m_reader);
    if (m_signature.columns.empty() && rules.columnCount > 0) {
      // No declaration to go by: the caller's column count, with no type rules.
      m_signature = SignatureOf(TableSchema{}, rules.columnCount);
      m_signature.utf8 = m_reader.textIsUtf8();
    }
    if (m_signature.columns.empty()) return kOk;
    // A record of one or two columns matches almost any bytes, and a few live
    // rows cannot tell it from noise: such a table takes rows only from pages
    // proven its own (its leaves, and freed leaves whose cells are its records).
    m_weakSignature = m_signature.columns.size() <= 2 && !m_signature.liveEvidence();
    for (const TableSchema& other : ListTables(m_reader)) {
      if (other.name != tableName && !other.isVirtual && !other.withoutRowId && other.columnCount > 0)
        m_otherCounts.insert(other.columnCount);
    }
    FreeOverflowChains chains(m_reader);
    RecordScanner scanner(m_signature, &chains);
    m_scanner = &scanner;

    for (const PageMap& live : trees) {
      for (const auto& [leafIndex, offsets] : live) {
        if (m_reader.readPage(leafIndex, page) != kOk) continue;
        if (SqliteFileReader::pageType(page, leafIndex) != kLeafTablePage) continue;
        visitFreeSpace(page, leafIndex, FreePageKind::TreeLeaf, RowSource::FreeBlock,
                       m_reader.logFrameOf(leafIndex));
      }
    }

    // The root page of a dropped table holds that table's rows, not this one's.
    std::set<uint32_t> droppedRoots;
    for (const TableSchema& dropped : DroppedTables(m_reader)) droppedRoots.insert(dropped.rootPage - 1);
    const auto columnCount = static_cast<int32_t>(m_signature.columns.size());
    for (const uint32_t freeIndex : m_reader.freeLeafPages()) {
      if (droppedRoots.contains(freeIndex)) continue;
      if (const int32_t r = visitFreePage(freeIndex, columnCount, rules.columnCount); r != kOk) {
        visitSpilling();
        return r;
      }
    }
    for (const uint32_t trunkIndex : m_reader.freeTrunkPages()) {
      if (m_weakSignature) break;
      if (droppedRoots.contains(trunkIndex) || m_reader.readPage(trunkIndex, page) != kOk) continue;
      visitFreeSpace(page, trunkIndex, FreePageKind::FreeTrunk, RowSource::FreePage,
                     m_reader.logFrameOf(trunkIndex));
    }
    visitOlderImages(trees, droppedRoots, columnCount, rules.columnCount);
    visitSpilling();
    return kOk;
  }

  // Older images of pages that a write-ahead log leaves behind: frames a later
  // frame of the same page supersedes, frames after the last valid commit or
  // of an earlier generation of the log, and the file's own pages the log
  // replaces or cuts off. They hold rows deleted since, which the current
  // pages may no longer show at all. Pages are attributed to the table as
  // free pages are, and a page of the table's current tree is the table's
  // when its old cells have no more columns than the table. The free space of
  // another table's leaf is that table's; an old leaf image that is not this
  // table's is scanned only where the page is free now or past the database's
  // end, as a free page is.
  void visitOlderImages(const std::vector<PageMap>& trees, const std::set<uint32_t>& droppedRoots,
                        int32_t columnCount, int32_t fallbackCount) {
    if (!m_reader.log().changesDatabase()) return;
    // A root page that was a leaf before the table outgrew it is of the tree.
    std::set<uint32_t> treePages;
    if (m_tableRoot) treePages.insert(*m_tableRoot);
    for (const PageMap& live : trees) {
      for (const auto& entry : live) treePages.insert(entry.first);
    }
    std::set<uint32_t> freePages(m_reader.freeLeafPages().begin(), m_reader.freeLeafPages().end());
    freePages.insert(m_reader.freeTrunkPages().begin(), m_reader.freeTrunkPages().end());
    std::vector<uint8_t> image;
    const auto visitImage = [&](uint32_t pageIndex, uint32_t frame) {
      if (droppedRoots.contains(pageIndex)) return;
      const uint8_t type = SqliteFileReader::pageType(image, pageIndex);
      if (type == kLeafTablePage) {
        const std::vector<uint16_t> offsets = m_reader.cellOffsets(image, pageIndex);
        int32_t count = -1;
        if (!offsets.empty() && m_reader.firstCellColumnCount(image, offsets.front(), count) != kOk)
          count = -1;
        const bool ours = count > 0 && (count == columnCount || count == fallbackCount ||
                                        (treePages.contains(pageIndex) && count <= columnCount));
        const bool inTree = treePages.contains(pageIndex);
        // Not this table's: another table's records, a table too weak to
        // carve from others' pages, or a page in use whose free space its
        // table owns.
        const bool othersOnly = m_weakSignature || provenOtherTables(count) ||
                                (!(inTree && offsets.empty()) && !freePages.contains(pageIndex) &&
                                 pageIndex < m_reader.pageCount());
        if (ours) {
          for (const uint16_t offset : offsets) visitIntactCell(image, pageIndex, frame, offset, 1, true);
        } else if (othersOnly) {
          return;
        }
        const bool treeLeaf = inTree && (ours || offsets.empty());
        visitFreeSpace(image, pageIndex, treeLeaf ? FreePageKind::TreeLeaf : FreePageKind::FreeLeaf,
                       treeLeaf ? RowSource::FreeBlock : RowSource::FreePage, frame);
      } else if (type != kInteriorTablePage && type != kInteriorIndexPage && type != kLeafIndexPage &&
                 !m_weakSignature) {
        // No b-tree page: the image of a free-list or overflow page.
        visitFreeSpace(image, pageIndex, FreePageKind::FreeLeaf, RowSource::FreePage, frame);
      }
    };
    const WriteAheadLog& log = m_reader.log();
    for (const WalFrame& frame : log.frames()) {
      if (frame.inChain && log.frameOf(frame.pageIndex) == frame.number) continue;  // the current image
      if (m_reader.readLogFrame(frame.number, image) == kOk) visitImage(frame.pageIndex, frame.number);
    }
    for (uint32_t index = 0; index < m_reader.filePageCount(); ++index) {
      if (index < m_reader.pageCount()) {
        // Only the pages the log holds: jump from one to the next.
        index = log.nextLoggedPage(index);
        if (index >= m_reader.filePageCount()) break;
        if (index >= m_reader.pageCount()) index = m_reader.pageCount();
      }
      if (m_reader.readFilePage(index, image) == kOk) visitImage(index, 0);
    }
  }

  // Whether a page whose first cell has `count` columns holds the records of
  // another table of the schema (and so not this table's).
  bool provenOtherTables(int32_t count) const { return count > 0 && m_otherCounts.contains(count); }

  // A free-list leaf: the cells it still lists when it belonged to this table
  // (read whole), then its free space. A freed interior page points at its
  // former children as they stand now: pages that are free are visited on
  // their own, and pages in use hold live rows, of this or another table.
  int32_t visitFreePage(uint32_t freeIndex, int32_t columnCount, int32_t fallbackCount) {
    std::vector<uint8_t> page;
    if (m_reader.readPage(freeIndex, page) != kOk) return kOk;
    if (SqliteFileReader::pageType(page, freeIndex) == kLeafTablePage) {
      PageMap leaves;
      leaves[freeIndex] = m_reader.cellOffsets(page, freeIndex);
      int32_t count = -1;
      bool firstPageEmpty = false;
      if (const int32_t r = m_reader.firstCellColumnCount(leaves, count, firstPageEmpty); r != kOk) return r;
      const bool ours = !firstPageEmpty && (count == columnCount || count == fallbackCount);
      if (ours) {
        if (const int32_t r = visitIntactCells(leaves, 1); r != kOk) return r;
        if (m_reader.readPage(freeIndex, page) != kOk) return kOk;
      } else if (m_weakSignature || (!firstPageEmpty && provenOtherTables(count))) {
        // The page still lists another table's records: what its free space
        // holds is that table's too.
        return kOk;
      }
    } else if (m_weakSignature) {
      return kOk;
    }
    visitFreeSpace(page, freeIndex, FreePageKind::FreeLeaf, RowSource::FreePage,
                   m_reader.logFrameOf(freeIndex));
    return kOk;
  }

  // A dropped table's rows lie on its former root page, freed with the
  // table; every one of them is a deleted row.
  int32_t readDroppedTable(const TableSchema& schema) {
    if (m_signature.columns.empty() || schema.rootPage == 0 || schema.rootPage > m_reader.pageCount())
      return kOk;
    // The page is read only while it is free: a root page taken again by a
    // table made since holds that table's rows. The first page freed becomes
    // a trunk of the free list, which keeps what follows its list.
    const uint32_t root = schema.rootPage - 1;
    const std::vector<uint32_t>& leaves = m_reader.freeLeafPages();
    const std::vector<uint32_t>& trunks = m_reader.freeTrunkPages();
    const bool leaf = std::find(leaves.begin(), leaves.end(), root) != leaves.end();
    if (!leaf && std::find(trunks.begin(), trunks.end(), root) == trunks.end()) return kOk;
    FreeOverflowChains chains(m_reader);
    RecordScanner scanner(m_signature, &chains);
    m_scanner = &scanner;
    const auto columnCount = static_cast<int32_t>(m_signature.columns.size());
    int32_t result = kOk;
    if (leaf) {
      result = visitFreePage(root, columnCount, columnCount);
    } else {
      std::vector<uint8_t> page;
      if (m_reader.readPage(root, page) == kOk)
        visitFreeSpace(page, root, FreePageKind::FreeTrunk, RowSource::FreePage, m_reader.logFrameOf(root));
    }
    visitSpilling();
    return result;
  }

 private:
  // Where the cell content area of a b-tree page starts (0 when unreadable).
  static uint32_t contentAreaStart(std::span<const uint8_t> page, uint32_t pageIndex) {
    const size_t header = SqliteFileReader::headerStart(pageIndex);
    if (header + 8 > page.size()) return 0;
    const uint32_t start = readBe16(page, header + 5);
    return start == 0 ? 65536 : start;
  }

  SqliteFileReader& m_reader;
  TableRowVisitor& m_visitor;
  LiveRowIndex m_live;
  TableSignature m_signature;
  RecordScanner* m_scanner = nullptr;
  std::unordered_set<uint64_t> m_given;  // deleted rows already handed on
  std::optional<uint32_t> m_tableRoot;   // the root of the table's own b-tree
  bool m_weakSignature = false;          // too few columns and live rows to carve from others' pages
  std::set<int32_t> m_otherCounts;       // column counts of the schema's other tables
  TableRow m_carved;                     // the carved row being handed on
  TableRow m_intact;                     // the whole cell being handed on
  CellPayload m_payload;                 // its payload
  struct SpillingRecord {
    uint32_t pageIndex = 0;
    uint32_t frame = 0;  // log frame of the page image, 0 for the file
    RowSource source = RowSource::FreePage;
    uint32_t contentStart = 0;
    RecordReading reading;
    std::vector<uint8_t> page;  // the page holding its local part, as read
  };
  std::vector<SpillingRecord> m_spilling;
};

class CallbackVisitor final : public TableRowVisitor {
 public:
  CallbackVisitor(int32_t columnCount, const TableRowCallback& callback)
      : m_columnCount(columnCount), m_callback(callback) {}
  CarvingRules carvingRules(SqliteFileReader& reader) override {
    reader.setExpectedColumnCount(m_columnCount);
    return CarvingRules{m_columnCount};
  }
  void visit(SqliteFileReader&, const TableRow& row) override { m_callback(row); }

 private:
  int32_t m_columnCount;
  const TableRowCallback& m_callback;
};

int32_t visitLiveBelow(const SqliteFileReader& reader, uint32_t rootIndex, const TableRowCallback& visit) {
  std::vector<uint8_t> page;
  if (const int32_t r = reader.readPage(rootIndex, page); r != kOk) return r;
  PageMap live;
  const int32_t walk = reader.collectLeaves(page, rootIndex, live);
  CellPayload payload;
  TableRow row;
  for (const auto& [pageIndex, offsets] : live) {
    if (const int32_t r = reader.readPage(pageIndex, page); r != kOk) return r;
    for (const uint16_t offset : offsets) {
      if (!parseIntactCell(reader, page, pageIndex, offset, payload, row)) continue;
      row.deleted = 0;
      row.source = RowSource::BTree;
      row.logFrame = reader.logFrameOf(pageIndex);
      visit(row);
    }
  }
  return walk;
}

}  // namespace

int32_t ReadTable(SqliteFileReader& reader, const std::string& tableName, TableRowVisitor& visitor) {
  if (!reader.isOpen()) return kInvalid;
  TableWalk walk(reader, visitor);
  return walk.run(tableName);
}

int32_t ReadTableRows(SqliteFileReader& reader, const std::string& tableName, int32_t expectedColumnCount,
                      const TableRowCallback& visit) {
  CallbackVisitor visitor(expectedColumnCount, visit);
  return ReadTable(reader, tableName, visitor);
}

int32_t ReadLiveRows(const SqliteFileReader& reader, uint32_t rootIndex, const TableRowCallback& visit) {
  if (!reader.isOpen()) return kInvalid;
  return visitLiveBelow(reader, rootIndex, visit);
}

}  // namespace fq
