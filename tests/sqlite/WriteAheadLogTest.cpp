// A database read with its write-ahead log must show exactly the live rows
// the SQLite library shows when it opens the same pair, damaged logs
// included; and the real phones' pairs must read as the library reads them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/sqlite/DatabaseCheck.h"
#include "engine/sqlite/LibraryColumnValue.h"
#include "engine/sqlite/ReadOnlyDatabase.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "engine/sqlite/TableSchema.h"
#include "engine/sqlite/WriteAheadLog.h"
#include "tests/sqlite/SqliteRowsSupport.h"
#include "tests/sqlite/TestDatabase.h"

namespace fq::test {
namespace {

namespace fs = std::filesystem;

// A copy of a database and its log in a scratch folder of its own, for the
// library to open: it writes an index file beside what it opens.
class ScratchPair {
 public:
  explicit ScratchPair(const fs::path& database)
      : m_folder(fs::path(::testing::TempDir()) / ("wal_reference_" + std::to_string(getpid()))),
        m_copy(m_folder / database.filename()) {
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    fs::copy_file(database, m_copy);
    if (fs::exists(logOf(database))) fs::copy_file(logOf(database), logOf(m_copy));
  }
  ~ScratchPair() {
    std::error_code ec;
    fs::remove_all(m_folder, ec);
  }
  ScratchPair(const ScratchPair&) = delete;
  ScratchPair& operator=(const ScratchPair&) = delete;
  const fs::path& path() const { return m_copy; }

 private:
  fs::path m_folder;
  fs::path m_copy;
};

// Every table's rows as the library's SELECT * shows them, each row as text,
// sorted, read from a scratch copy of the pair.
std::vector<std::string> libraryRows(const fs::path& database, const std::string& table) {
  const ScratchPair scratch(database);
  const fs::path& copy = scratch.path();
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<ColumnValue> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(LibraryColumnValue(stmt, i));
        rows.push_back(describe(row));
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> libraryTables(const fs::path& database) {
  std::vector<std::string> tables;
  const ScratchPair scratch(database);
  const fs::path& copy = scratch.path();
  sqlite3* db = nullptr;
  if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // Virtual tables are left out: the phone's own tokenizers are not in this library.
    const char* sql = "SELECT name FROM sqlite_master WHERE type='table' AND sql NOT LIKE 'CREATE VIRTUAL%'";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return tables;
}

std::vector<std::string> readerLiveRows(SqliteFileReader& reader, const std::string& table) {
  std::vector<std::string> rows;
  ReadGenericRows(reader, schemaOf(reader, table), [&rows](const GenericRow& row) {
    if (row.deleted == 0) rows.push_back(describe(row.values));
  });
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The rows of `table` as the library shows them through the program's own
// read-only connection, which reads the pair where it lies.
std::vector<std::string> readOnlyRows(const fs::path& database, const std::string& table) {
  std::vector<std::string> rows;
  const ReadOnlyDatabase db(database);
  if (!db.ok()) return rows;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT * FROM \"" + table + "\"";
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<ColumnValue> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(LibraryColumnValue(stmt, i));
      rows.push_back(describe(row));
    }
  }
  sqlite3_finalize(stmt);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The database's file and every file named after it (its log, an index or journal).
std::vector<fs::path> filesBeside(const fs::path& database) {
  std::vector<fs::path> files;
  const std::string name = database.filename().string();
  for (const auto& entry : fs::directory_iterator(database.parent_path())) {
    if (entry.path().filename().string().starts_with(name)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every table of the pair, read by the reader, by the program's read-only
// connection and by the library on a copy, equal row for row; and nothing
// is written beside the pair.
void expectSameLiveRows(const fs::path& database, const std::string& context) {
  const std::vector<fs::path> before = filesBeside(database);
  SqliteFileReader reader;
  ASSERT_EQ(reader.open(database), 0) << context;
  const std::vector<std::string> tables = libraryTables(database);
  for (const std::string& table : tables) {
    const std::vector<std::string> expected = libraryRows(database, table);
    const std::vector<std::string> read = readerLiveRows(reader, table);
    EXPECT_EQ(read.size(), expected.size()) << context << ": table " << table;
    EXPECT_TRUE(read == expected) << context << ": table " << table << " differs from the library's rows";
    EXPECT_TRUE(readOnlyRows(database, table) == expected)
        << context << ": table " << table << " differs through the read-only connection";
  }
  EXPECT_EQ(filesBeside(database), before) << context;
}

void insertRows(TestDatabase& db, int from, int count, size_t textBytes = 40) {
  db.exec("BEGIN");
  for (int i = from; i < from + count; ++i) {
    db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + " " +
            std::string(textBytes, static_cast<char>('a' + i % 26)) + "', " + std::to_string(i * 7) + ")");
  }
  db.exec("COMMIT");
}

void overwrite(const fs::path& file, std::streamoff at, const std::string& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct WalCase {
  const char* name;
  int pageSize;
  std::function<void(TestDatabase&)> write;
  // What happens to the log after it is written (nothing when empty).
  std::function<void(const fs::path& log, uint32_t pageSize)> damage;
  const char* damageSays;  // a part of the check's damage text, "" for none
};

constexpr std::streamoff kFrameStart = 32;
std::streamoff frameAt(uint32_t number, uint32_t pageSize) {
  return kFrameStart + static_cast<std::streamoff>(number - 1) * (24 + pageSize);
}

const WalCase kWalCases[] = {
    {"every_row_in_the_log", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 300);
     },
     nullptr, ""},
    {"rows_the_log_removes_and_rewrites", 1024,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 400);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
       db.exec("DELETE FROM t WHERE id % 3 = 0");
       db.exec("UPDATE t SET txt = 'changed ' || id WHERE id % 5 = 0");
       db.exec("CREATE TABLE added (a TEXT, b BLOB)");
       db.exec("INSERT INTO added VALUES ('a table the log adds', x'00ff')");
     },
     nullptr, ""},
    {"two_generations", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 2000, 100);
       db.exec("PRAGMA wal_checkpoint(PASSIVE)");
       // The next writer starts the log again from its first frame, with new salts.
       db.exec("DELETE FROM t WHERE id BETWEEN 10 AND 20");
     },
     nullptr, ""},
    {"uncommitted_pages_after_the_last_commit_are_not_read", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 50);
     },
     [](const fs::path& log, uint32_t pageSize) {
       // The last frame loses its commit mark: its transaction never finished.
       const auto frames = static_cast<uint32_t>((fs::file_size(log) - kFrameStart) / (24 + pageSize));
       overwrite(log, frameAt(frames, pageSize) + 4, std::string(4, '\0'));
     },
     ""},
    {"cut_inside_a_frame", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 100);
       insertRows(db, 101, 100);
     },
     [](const fs::path& log, uint32_t) { fs::resize_file(log, fs::file_size(log) - 1000); },
     "write-ahead log cut at frame"},
    {"broken_checksum_before_later_commits", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 100);
       insertRows(db, 101, 100);
       insertRows(db, 201, 100);
     },
     [](const fs::path& log, uint32_t pageSize) { overwrite(log, frameAt(3, pageSize) + 24 + 200, "XY"); },
     "checksum does not match"},
    {"wrong_magic", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 20);
     },
     [](const fs::path& log, uint32_t) { overwrite(log, 0, "\x12"); }, "header is not valid"},
    {"empty_log", 4096,
     [](TestDatabase& db) {
       db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
       insertRows(db, 1, 20);
       db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
     },
     nullptr, ""},
};

class WalCases : public ::testing::TestWithParam<WalCase> {};

TEST_P(WalCases, LiveRowsEqualTheLibrarysReadingOfThePair) {
  const WalCase& c = GetParam();
  WalDatabase wal(c.name, c.pageSize);
  c.write(wal.db());
  wal.finish();
  const fs::path database = wal.db().path();
  ASSERT_TRUE(fs::exists(logOf(database)));
  if (c.damage) c.damage(logOf(database), static_cast<uint32_t>(c.pageSize));

  expectSameLiveRows(database, c.name);
  const DatabaseCheck check = CheckDatabaseFile(database);
  EXPECT_EQ(check.openResult, 0);
  if (std::string(c.damageSays).empty()) {
    EXPECT_EQ(check.damage, "");
  } else {
    EXPECT_NE(check.damage.find(c.damageSays), std::string::npos) << check.damage;
  }
  // Read without its log, the file shows only what was checkpointed.
  SqliteFileReader alone;
  ASSERT_EQ(alone.open(DatabaseFile(database, {})), 0);
  EXPECT_FALSE(alone.log().changesDatabase());
}

INSTANTIATE_TEST_SUITE_P(Logs, WalCases, ::testing::ValuesIn(kWalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteAheadLog, AFileOfOnePageIsTheWholeDatabaseWithItsLog) {
  WalDatabase wal("one_page");
  wal.db().exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)");
  insertRows(wal.db(), 1, 500);
  wal.finish();
  ASSERT_EQ(fs::file_size(wal.db().path()), 4096u);
  SqliteFileReader reader;
  ASSERT_EQ(reader.open(wal.db().path()), 0);
  EXPECT_GT(reader.pageCount(), 1u);
  EXPECT_EQ(readerLiveRows(reader, "t").size(), 500u);
  SqliteFileReader alone;
  ASSERT_EQ(alone.open(DatabaseFile(wal.db().path(), {})), 0);
  EXPECT_TRUE(readerLiveRows(alone, "t").empty());
}

TEST(WriteAheadLog, ChecksumOfBothByteOrders) {
  // Two words of each order, summed as SQLite sums them.
  const uint8_t bytes[8] = {0, 0, 0, 1, 0, 0, 0, 2};
  EXPECT_EQ(WriteAheadLog::checksum(bytes, true, {0, 0}), (std::pair<uint32_t, uint32_t>{1, 3}));
  EXPECT_EQ(WriteAheadLog::checksum(bytes, false, {0, 0}),
            (std::pair<uint32_t, uint32_t>{0x01000000u, 0x03000000u}));
}

// Logs of real phones, as the phone left them beside their databases.
TEST(WriteAheadLog, RealPhonesPairsReadAsTheLibraryReadsThem) {
  const fs::path real = fs::path(FERNQUILL_SHARED_DIR) / "corpora" / "ios-real" / "wal";
  if (!fs::exists(real)) GTEST_SKIP() << "no real phone data at " << real;
  int pairs = 0;
  for (const auto& folder : fs::directory_iterator(real)) {
    for (const auto& file : fs::directory_iterator(folder.path())) {
      const fs::path path = file.path();
      if (path.string().ends_with("-wal") || !fs::exists(logOf(path))) continue;
      ++pairs;
      expectSameLiveRows(path, path.string());
      EXPECT_EQ(CheckDatabaseFile(path).damage, "") << path;
    }
  }
  EXPECT_GE(pairs, 3);
}

}  // namespace
}  // namespace fq::test
