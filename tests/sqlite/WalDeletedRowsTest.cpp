// Rows a write-ahead log's older page images still hold: superseded frames,
// frames of an earlier generation, frames after the last commit of a cut log
// and the file's own pages the log replaces. A row deleted since comes back
// as a deleted row, exactly once; a row that lives (its old versions
// included) never does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/sqlite/GenericRows.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "tests/sqlite/SqliteRowsSupport.h"
#include "tests/sqlite/TestDatabase.h"

namespace fq::test {
namespace {

namespace fs = std::filesystem;

// Row `id` of table t as every case writes it.
std::string textOf(int id) {
  return "row " + std::to_string(id) + " " + std::string(60, static_cast<char>('a' + id % 26));
}

std::string valuesOf(int id, const std::string& text) {
  ColumnValue rowId;
  rowId.kind = ColumnValue::Kind::Integer;
  rowId.integer = id;
  ColumnValue txt;
  txt.kind = ColumnValue::Kind::Text;
  txt.bytes = text;
  ColumnValue n;
  n.kind = ColumnValue::Kind::Integer;
  n.integer = int64_t{id} * 7;
  return describe({rowId, txt, n});
}

void insertRows(TestDatabase& db, int from, int to) {
  db.exec("BEGIN");
  for (int id = from; id <= to; ++id) {
    db.exec("INSERT INTO t VALUES (" + std::to_string(id) + ", '" + textOf(id) + "', " +
            std::to_string(id * 7) + ")");
  }
  db.exec("COMMIT");
}

void create(TestDatabase& db, int rows) {
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
  insertRows(db, 1, rows);
}

// Freed cells are zeroed, so only an older image of the page holds a deleted row.
void secureDelete(TestDatabase& db, const std::string& where) {
  db.exec("PRAGMA secure_delete=ON");
  db.exec("DELETE FROM t WHERE " + where);
}

struct WalDeletedCase {
  const char* name;
  std::function<void(TestDatabase&)> write;
  std::function<void(const fs::path& log)> damage;  // nullptr: the log as written
  std::vector<int> deleted;                         // rows that must come back deleted, exactly once
  // Rows a transaction wrote that the log lost its commit for: they may come
  // back deleted (from the frames left before the cut), at most once.
  std::vector<int> uncommitted;
  int fromFrame;  // where the deleted rows were read: 0 the file, 1 a log frame, -1 either
};

const WalDeletedCase kCases[] = {
    {"deleted_after_the_last_checkpoint",
     [](TestDatabase& db) {
       create(db, 20);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
       secureDelete(db, "id = 5");
     },
     nullptr,
     {5},
     {},
     0},
    {"deleted_then_checkpointed_with_the_old_frame_left",
     [](TestDatabase& db) {
       create(db, 20);
       secureDelete(db, "id IN (7, 12)");
       // The file now lacks the rows; the log is not started again until the next write.
       db.exec("PRAGMA wal_checkpoint(PASSIVE)");
     },
     nullptr,
     {7, 12},
     {},
     1},
    {"an_earlier_generation_of_the_log_holds_it",
     [](TestDatabase& db) {
       create(db, 150);
       insertRows(db, 151, 300);
       db.exec("PRAGMA wal_checkpoint(RESTART)");
       // The next write starts the log again from its first frame, with new
       // salts; the older generation's later frames stay in the file.
       secureDelete(db, "id = 290");
       db.exec("PRAGMA wal_checkpoint(PASSIVE)");
     },
     nullptr,
     {290},
     {},
     1},
    {"a_log_cut_inside_a_frame",
     [](TestDatabase& db) {
       create(db, 30);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
       secureDelete(db, "id = 9");
       insertRows(db, 31, 200);
     },
     [](const fs::path& log) { fs::resize_file(log, fs::file_size(log) - 1000); },
     {9},
     [] {
       std::vector<int> ids;
       for (int id = 31; id <= 200; ++id) ids.push_back(id);
       return ids;
     }(),
     0},
    {"an_updated_row_is_no_deletion",
     [](TestDatabase& db) {
       create(db, 20);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
       db.exec("PRAGMA secure_delete=ON");
       db.exec("UPDATE t SET txt = 'changed', n = 0 WHERE id IN (3, 14)");
     },
     nullptr,
     {},
     {},
     -1},
    {"many_images_of_one_page_give_each_row_once",
     [](TestDatabase& db) {
       create(db, 20);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
       for (int round = 0; round < 4; ++round) db.exec("UPDATE t SET n = n + 1 WHERE id = 1");
       secureDelete(db, "id = 16");
       for (int round = 0; round < 4; ++round) db.exec("UPDATE t SET n = n + 1 WHERE id = 2");
       // Deleted, then the same row written again: it lives.
       secureDelete(db, "id = 18");
       db.exec("INSERT INTO t VALUES (18, '" + textOf(18) + "', 126)");
       // Deleted, then written again under a new row id (a replace on another
       // key does this): the old cell is a copy of a row that lives.
       secureDelete(db, "id = 19");
       db.exec("INSERT INTO t (txt, n) VALUES ('" + textOf(19) + "', 133)");
     },
     nullptr,
     {16},
     {},
     -1},
};

void PrintTo(const WalDeletedCase& c, std::ostream* out) { *out << c.name; }

class WalDeletedRows : public ::testing::TestWithParam<WalDeletedCase> {};

TEST_P(WalDeletedRows, OlderPageImagesGiveBackDeletedRowsOnce) {
  const WalDeletedCase& c = GetParam();
  WalDatabase wal(c.name);
  c.write(wal.db());
  wal.finish();
  const fs::path database = wal.db().path();
  ASSERT_TRUE(fs::exists(logOf(database)));
  if (c.damage) c.damage(logOf(database));

  SqliteFileReader reader;
  ASSERT_EQ(reader.open(database), 0);
  ASSERT_TRUE(reader.log().changesDatabase());
  std::set<std::string> live;
  std::map<std::string, int> deleted;  // values -> times listed
  std::map<std::string, uint32_t> frameOf;
  ReadGenericRows(reader, schemaOf(reader, "t"), [&](const GenericRow& row) {
    const std::string values = describe(row.values);
    if (row.deleted == 0) {
      live.insert(values);
    } else {
      ++deleted[values];
      frameOf[values] = row.logFrame;
    }
  });

  std::map<std::string, int> expected;
  for (const int id : c.deleted) expected[valuesOf(id, textOf(id))] = id;
  std::map<std::string, int> allowed = expected;
  for (const int id : c.uncommitted) allowed[valuesOf(id, textOf(id))] = id;
  for (const auto& [values, times] : deleted) {
    EXPECT_EQ(times, 1) << values << " listed more than once";
    EXPECT_FALSE(live.contains(values)) << values << " lives, yet is listed deleted";
    EXPECT_TRUE(allowed.contains(values)) << values << " is no deleted row";
  }
  for (const auto& [values, id] : expected) {
    EXPECT_TRUE(deleted.contains(values)) << "row " << id << " not found";
    if (!deleted.contains(values) || c.fromFrame < 0) continue;
    EXPECT_EQ(frameOf[values] != 0, c.fromFrame == 1)
        << "row " << id << " read from frame " << frameOf[values];
  }
  // The deleted rows are gone from the live ones.
  for (const int id : c.deleted) EXPECT_FALSE(live.contains(valuesOf(id, textOf(id))));

  // The file alone, without its log: none of this reading takes place.
  SqliteFileReader alone;
  ASSERT_EQ(alone.open(DatabaseFile(database, {})), 0);
  ReadGenericRows(alone, schemaOf(alone, "t"), [](const GenericRow& row) { EXPECT_EQ(row.logFrame, 0u); });
}

INSTANTIATE_TEST_SUITE_P(Logs, WalDeletedRows, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fq::test
