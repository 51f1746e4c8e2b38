// Rows deleted with secure_delete off, against the ground truth of what was
// deleted: carved rows are never invented, never copies of live rows, and the
// recall the carving reaches on each scenario does not fall.
#include <gtest/gtest.h>

#include "engine/sqlite/SqliteFileReader.h"
#include "tests/sqlite/SqliteRowsSupport.h"
#include "tests/sqlite/TestDatabase.h"

namespace fq::test {
namespace {

struct DeleteScenario {
  const char* name;
  int pageSize;
  int rows;
  const char* deleteWhere;
  double minimumRecall;         // what the carving reaches today; a drop is a regression
  const char* afterwards = "";  // SQL run after the deletion
};

const DeleteScenario kDeleteScenarios[] = {
    {"single_rows", 4096, 300, "id % 37 = 5", 1.0},
    // Neighbouring deleted cells merge into one free block holding every record.
    {"a_run", 4096, 300, "id BETWEEN 100 AND 112", 1.0},
    {"runs_of_two_to_twenty", 4096, 1200, "(id % 60) < (id / 60) % 19 + 2", 0.98},
    {"whole_pages", 1024, 2000, "id BETWEEN 400 AND 1400", 0.98},
    {"everything", 4096, 400, "1", 1.0},
    {"small_pages_scattered", 512, 1500, "id % 11 = 3", 1.0},
    {"large_pages_runs", 8192, 1500, "id % 50 BETWEEN 3 AND 12", 0.98},
    // Row ids from 16,384 on take three bytes, which moves the record header.
    {"row_ids_past_16384", 4096, 17000, "id > 16384 AND id % 29 = 1", 1.0},
    // New rows take space from the end of free blocks: the old records lose
    // their tails, and what is left must not come back as a wrong row.
    {"insert_shorter_after", 4096, 300, "id BETWEEN 100 AND 160", 0.25,
     "INSERT INTO t (guid, body, handle, date, flag) SELECT 'x', 'short', 1, 2, 0 FROM t LIMIT 20"},
};

// Rows shaped like the phone's tables: an INTEGER PRIMARY KEY first (stored
// as NULL), texts and small integers after it.
void fill(TestDatabase& db, int rows) {
  db.exec(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, guid TEXT, body TEXT, handle INTEGER, date INTEGER, flag "
      "INTEGER)");
  db.exec("BEGIN");
  for (int i = 1; i <= rows; ++i) {
    db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", '" +
            std::string(36, static_cast<char>('A' + i % 26)) + "', 'message number " + std::to_string(i) +
            " with some words', " + std::to_string(i % 9) + ", " + std::to_string(500000000 + i * 977) +
            ", " + std::to_string(i % 2) + ")");
  }
  db.exec("COMMIT");
}

// Column values as stored in the record: the row id alias column is NULL.
std::vector<ColumnValue> stored(std::vector<ColumnValue> row) {
  row.erase(row.begin());  // the rowid the query put first
  row[0] = ColumnValue{};
  return row;
}

bool matchesPresentColumns(const ReadRow& row, const std::vector<ColumnValue>& truth) {
  if (row.firstColumn + row.values.size() != truth.size()) return false;
  for (size_t i = 0; i < row.values.size(); ++i) {
    const size_t c = i + static_cast<size_t>(row.firstColumn);
    if (c == 0) continue;  // the row id alias is unknown in carved rows
    if (!(row.values[i] == truth[c])) return false;
  }
  return true;
}

class DeletedRows : public ::testing::TestWithParam<DeleteScenario> {};

TEST_P(DeletedRows, AreFoundWithoutInventionsOrLiveCopies) {
  const DeleteScenario& s = GetParam();
  TestDatabase db(s.name, s.pageSize);
  fill(db, s.rows);
  std::vector<std::vector<ColumnValue>> deleted;
  for (auto& row : db.query(std::string("SELECT rowid, * FROM t WHERE ") + s.deleteWhere)) {
    deleted.push_back(stored(std::move(row)));
  }
  db.exec(std::string("DELETE FROM t WHERE ") + s.deleteWhere);
  if (*s.afterwards != 0) db.exec(s.afterwards);
  std::vector<std::vector<ColumnValue>> live;
  for (auto& row : db.query("SELECT rowid, * FROM t")) live.push_back(stored(std::move(row)));
  db.close();

  SqliteFileReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  std::vector<bool> recovered(deleted.size(), false);
  size_t liveRows = 0;
  for (const ReadRow& row : readRows(reader, "t")) {
    if (row.deleted == 0) {
      ++liveRows;
      continue;
    }
    ReadRow carved = row;
    bool matched = false;
    for (size_t i = 0; i < deleted.size(); ++i) {
      if (matchesPresentColumns(carved, deleted[i])) {
        recovered[i] = true;
        matched = true;
      }
    }
    EXPECT_TRUE(matched) << "a " << rowSourceName(row.source)
                         << " row equals no deleted row: " << describe(carved.values);
    for (const auto& l : live) {
      EXPECT_FALSE(matchesPresentColumns(carved, l))
          << "a live row came out as deleted: " << describe(carved.values);
    }
  }
  EXPECT_EQ(liveRows, live.size());
  const double recall =
      deleted.empty() ? 1.0
                      : double(std::count(recovered.begin(), recovered.end(), true)) / double(deleted.size());
  RecordProperty("recall", std::to_string(recall));
  std::printf("[ recall   ] %s: %.2f of %zu deleted rows\n", s.name, recall, deleted.size());
  EXPECT_GE(recall, s.minimumRecall);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DeletedRows, ::testing::ValuesIn(kDeleteScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Rebalancing after many deletions frees pages that still hold copies of rows
// that moved; none of them may come back as deleted.
TEST(DeletedRows, RebalancedTreeReportsNoLiveRowAsDeleted) {
  TestDatabase db("rebalance", 1024);
  fill(db, 3000);
  db.exec("DELETE FROM t WHERE id % 3 <> 0");
  db.exec("INSERT INTO t SELECT id + 100000, guid, body, handle, date, flag FROM t WHERE id % 2 = 0");
  std::vector<std::vector<ColumnValue>> live;
  for (auto& row : db.query("SELECT rowid, * FROM t")) live.push_back(stored(std::move(row)));
  db.close();
  SqliteFileReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  ASSERT_FALSE(reader.freeLeafPages().empty());
  for (const ReadRow& row : readRows(reader, "t")) {
    if (row.deleted == 0) continue;
    ReadRow carved = row;
    for (const auto& l : live) {
      ASSERT_FALSE(matchesPresentColumns(carved, l))
          << rowSourceName(row.source) << " row is a live row: " << describe(carved.values);
    }
  }
}

}  // namespace
}  // namespace fq::test

namespace fq::test {
namespace {

// A dropped table is listed from its schema row left in free space, with its
// rows as deleted rows while its pages are free; once a new table takes its
// root page, the dropped table gives no row, and the new table's rows are its own.
TEST(DroppedTables, AreListedWithTheirRowsUntilTheirPageIsTakenAgain) {
  struct Case {
    const char* name;
    const char* afterDrop;
    size_t droppedRows;
  };
  const Case cases[] = {
      {"page_still_free", "", 12},
      {"page_taken_again",
       "CREATE TABLE other (id INTEGER PRIMARY KEY, name TEXT, code INTEGER);"
       "INSERT INTO other (name, code) VALUES ('taken one', 1), ('taken two', 2)",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(c.name, 4096);
    db.exec("CREATE TABLE keep (id INTEGER PRIMARY KEY, note TEXT)");
    db.exec("INSERT INTO keep (note) VALUES ('stays')");
    db.exec("CREATE TABLE gone (id INTEGER PRIMARY KEY, name TEXT, code INTEGER)");
    for (int i = 1; i <= 12; ++i) {
      db.exec("INSERT INTO gone (name, code) VALUES ('dropped row " + std::to_string(i) + "', " +
              std::to_string(1000 + i) + ")");
    }
    db.exec("DROP TABLE gone");
    if (*c.afterDrop != 0) db.exec(c.afterDrop);
    db.close();
    SqliteFileReader reader;
    ASSERT_EQ(reader.open(db.path()), 0);
    const std::vector<TableSchema> tables = ListTables(reader);
    const auto gone =
        std::find_if(tables.begin(), tables.end(), [](const TableSchema& t) { return t.name == "gone"; });
    if (c.droppedRows == 0 && gone == tables.end()) continue;
    ASSERT_NE(gone, tables.end());
    EXPECT_TRUE(gone->dropped);
    size_t found = 0;
    for (const ReadRow& row : readRows(reader, "gone")) {
      ASSERT_EQ(row.deleted, 1);
      ASSERT_EQ(row.values.size(), 3u);
      EXPECT_EQ(row.values[1].bytes.rfind("dropped row ", 0), 0u) << describe(row.values);
      ++found;
    }
    EXPECT_EQ(found, c.droppedRows);
    for (const ReadRow& row : readRows(reader, "keep")) EXPECT_EQ(row.deleted, 0) << describe(row.values);
  }
}

}  // namespace
}  // namespace fq::test

namespace fq::test {
namespace {

// Letters that differ from row to row all along the text, so a record put
// together from two rows' bytes equals neither.
std::string lettersOf(int row, int length) {
  std::string text;
  uint32_t state = 2654435761u * static_cast<uint32_t>(row + 1);
  for (int i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

// A deleted row whose record did not fit its page keeps, at the end of its
// cell, the number of its first overflow page; the overflow pages go to the
// free list. The row comes back whole while those pages are free-list leaves.
// A chain starting at the free list's trunk (the first page freed, whose list
// overwrites the content), or whose pages were taken again, gives no row and
// never a wrong one.
TEST(DeletedRows, ReadThroughTheirFreedOverflowPages) {
  struct Case {
    const char* name;
    bool freeListFirst;        // a free list (its trunk) before the deletion
    std::vector<int> deleted;  // ids deleted
    std::string afterwards;    // SQL run after the deletion
    std::vector<int> found;    // deleted ids that must come back
  };
  const std::string longRow = "', " + std::to_string(9000) + ")";
  const Case cases[] = {
      // Bodies of 9,000 bytes spill over two pages, 6,000 over one.
      {"two_page_chains", true, {10, 20}, "", {10, 20}},
      {"one_page_chain", true, {25}, "", {25}},
      {"short_and_spilling_rows", true, {3, 10, 17}, "", {3, 10, 17}},
      {"chain_starts_at_the_trunk", false, {10}, "", {}},
      // The freed pages hold a later row now.
      {"chain_taken_by_a_live_row",
       true,
       {10},
       "INSERT INTO t VALUES (41, 'row 41', '" + lettersOf(41, 9000) + "', 28700)",
       {}},
      // Taken by a later row of the same length that was deleted in turn:
      // both cells name the same chain, which holds the later row's rest.
      // Which cell it belongs to is not known, so neither is given.
      {"chain_taken_and_freed_again",
       true,
       {10},
       "INSERT INTO t VALUES (41, 'row 41', '" + lettersOf(41, 9000) +
           "', 28700); DELETE FROM t WHERE id = 41",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(c.name, 4096);
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, body TEXT, code INTEGER)");
    // One page, which the drop makes the free list's trunk: the pages freed
    // after it become its leaves, and a row written later takes them again.
    db.exec("CREATE TABLE scratch (x TEXT)");
    db.exec("INSERT INTO scratch VALUES ('s')");
    db.exec("BEGIN");
    for (int id = 1; id <= 30; ++id) {
      const int length = (id == 10 || id == 20) ? 9000 : id == 25 ? 6000 : 60;
      db.exec("INSERT INTO t VALUES (" + std::to_string(id) + ", 'row " + std::to_string(id) + "', '" +
              lettersOf(id, length) + "', " + std::to_string(id * 700) + ")");
    }
    db.exec("COMMIT");
    // Dropped after the rows are written, so its pages stay free.
    if (c.freeListFirst) db.exec("DROP TABLE scratch");
    std::vector<std::vector<ColumnValue>> truth;
    for (auto& row : db.query("SELECT rowid, * FROM t")) truth.push_back(stored(std::move(row)));
    std::string ids;
    for (const int id : c.deleted) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    db.exec("DELETE FROM t WHERE id IN (" + ids + ")");
    // Rows written later are rows too, deleted or not.
    for (size_t from = 0; from < c.afterwards.size();) {
      const size_t end = std::min(c.afterwards.find(';', from), c.afterwards.size());
      db.exec(c.afterwards.substr(from, end - from));
      for (auto& row : db.query("SELECT rowid, * FROM t WHERE id > 30"))
        truth.push_back(stored(std::move(row)));
      from = end + 1;
    }
    db.close();

    SqliteFileReader reader;
    ASSERT_EQ(reader.open(db.path()), 0);
    std::vector<int> given;
    for (const ReadRow& row : readRows(reader, "t")) {
      if (row.deleted == 0) continue;
      // Every row given is one that was written, whole; the id is the row's
      // code / 700 (the row id alias is not stored).
      const auto same = std::find_if(truth.begin(), truth.end(),
                                     [&](const auto& t) { return matchesPresentColumns(row, t); });
      ASSERT_NE(same, truth.end()) << "a wrong row: " << describe(row.values);
      given.push_back(static_cast<int>((*same)[3].integer / 700));
    }
    for (const int id : c.found) {
      EXPECT_NE(std::find(given.begin(), given.end(), id), given.end()) << "row " << id << " not found";
    }
  }
}

// A message table of many columns whose deleted rows free whole pages, beside
// tables of one or two columns with a handful of rows (the AUTOINCREMENT
// counter, a key-value table): a record of so few columns matches almost any
// bytes, so the small tables must get no rows out of the message table's
// freed pages, while the message table keeps its recall.
struct SmallTableCase {
  const char* name;
  int pageSize;
  int rows;
  const char* deleteWhere;
  // What the carving reaches today. Rebalancing rewrites pages after runs of
  // deletions: in the first case only 946 of the 1,520 deleted texts are
  // still anywhere in the file.
  double minimumRecall;
};

const SmallTableCase kSmallTableCases[] = {
    {"runs_free_whole_pages", 4096, 6000, "(id / 40) % 4 = 1", 0.6},
    {"scattered_and_runs", 1024, 4000, "id % 7 = 2 OR (id BETWEEN 1000 AND 1900)", 0.98},
};

class SmallTables : public ::testing::TestWithParam<SmallTableCase> {};

TEST_P(SmallTables, GetNoRowsFromAnotherTablesFreedPages) {
  const SmallTableCase& c = GetParam();
  TestDatabase db(c.name, c.pageSize);
  std::string columns = "id INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, body TEXT";
  for (int i = 3; i < 22; ++i) columns += ", c" + std::to_string(i) + (i % 3 == 0 ? " TEXT" : " INTEGER");
  db.exec("CREATE TABLE message (" + columns + ")");
  db.exec("CREATE TABLE props (key TEXT, value TEXT)");
  db.exec("INSERT INTO props VALUES ('version', '17'), ('did', 'meeting')");
  db.exec("BEGIN");
  for (int i = 1; i <= c.rows; ++i) {
    std::string row = std::to_string(i) + ", '" + std::to_string(9388693 + i) + "B0926', 'did " +
                      std::to_string(i) + " meeting be tonight? late'";
    for (int k = 3; k < 22; ++k)
      row += k % 3 == 0 ? ", 'v" + std::to_string(k) + "'" : ", " + std::to_string((i * k) % 97 - 60);
    db.exec("INSERT INTO message VALUES (" + row + ")");
  }
  db.exec("COMMIT");
  const auto deletedCount = db.query(std::string("SELECT count(*) FROM message WHERE ") + c.deleteWhere);
  db.exec(std::string("DELETE FROM message WHERE ") + c.deleteWhere);
  db.close();

  SqliteFileReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  ASSERT_FALSE(reader.freeLeafPages().empty()) << "the case frees no page";
  for (const char* table : {"sqlite_sequence", "props"}) {
    size_t live = 0;
    for (const ReadRow& row : readRows(reader, table)) {
      if (row.deleted == 0) {
        ++live;
        continue;
      }
      ADD_FAILURE() << table << ": a deleted row out of the message table's pages: " << describe(row.values);
    }
    EXPECT_EQ(live, std::string(table) == "props" ? 2u : 1u) << table;
  }
  size_t found = 0;
  for (const ReadRow& row : readRows(reader, "message")) found += row.deleted != 0 ? 1 : 0;
  ASSERT_EQ(deletedCount.size(), 1u);
  const auto expected = static_cast<size_t>(deletedCount[0][0].integer);
  std::printf("[ recall   ] %s: %zu of %zu deleted messages\n", c.name, found, expected);
  EXPECT_GE(double(found), c.minimumRecall * double(expected));
  EXPECT_LE(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallTables, ::testing::ValuesIn(kSmallTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fq::test
