// A message table in WAL mode with most of its rows still in the log: the
// page reader's live rows of the table read through the log, beside the
// SQLite library's SELECT * of the same pair. WAL_ROWS sets the rows
// (default 40,000): a quarter checkpointed into the file, the rest committed
// to the log in transactions of 500, then every seventh row updated and every
// eleventh deleted, all in the log.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ScratchPath.h"
#include "engine/sqlite/DatabaseFile.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "engine/sqlite/TableReader.h"
#include "engine/sqlite/TableSchema.h"

namespace {

namespace fs = std::filesystem;

int64_t Rows() {
  const char* text = std::getenv("WAL_ROWS");
  return text ? std::atoll(text) : 40000;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    std::exit(2);
  }
}

// The folder holding pair/sms.db with pair/sms.db-wal (what the page reader
// reads) and library/ with a copy of both (where the library may write its
// -shm). The log is copied while the writing connection is open: closing it
// would checkpoint the log into the file.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path f = fq::bench::ScratchPath("fernquill-wal-bench-");
    fs::remove_all(f);
    fs::create_directories(f / "write");
    fs::create_directories(f / "pair");
    fs::create_directories(f / "library");
    const fs::path written = f / "write" / "sms.db";
    sqlite3* db = nullptr;
    if (sqlite3_open(written.c_str(), &db) != SQLITE_OK) std::exit(2);
    // As the phone writes: deleted rows stay in the pages' free space (Debian's
    // library overwrites them by default).
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA secure_delete=OFF;");
    Exec(
        db,
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT,"
        " handle_id INTEGER DEFAULT 0, service TEXT, date INTEGER, date_read INTEGER, is_from_me INTEGER,"
        " is_read INTEGER, cache_roomnames TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO message (guid, text, handle_id, service, date, date_read, is_from_me, is_read,"
        " cache_roomnames) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    const int64_t rows = Rows();
    const int64_t checkpointed = rows / 4;
    for (int64_t i = 0; i < rows; ++i) {
      if (i % 500 == 0) Exec(db, "BEGIN");
      const std::string guid = "F1E2D3C4-" + std::to_string(1000000 + i);
      std::string text = "Message " + std::to_string(i) + ": see you at the station around";
      for (int64_t w = 0; w < i % 7; ++w) text += " half past " + std::to_string(w + 1);
      sqlite3_bind_text(insert, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 3, 1 + i % 40);
      sqlite3_bind_text(insert, 4, i % 3 == 0 ? "SMS" : "iMessage", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 5, 600000000000000000 + i * 61000000000);
      sqlite3_bind_int64(insert, 6, i % 2 == 0 ? 0 : 600000000000000000 + i * 61000000000 + 5000000000);
      sqlite3_bind_int64(insert, 7, i % 2);
      sqlite3_bind_int64(insert, 8, 1);
      if (i % 9 == 0) {
        sqlite3_bind_text(insert, 9, "chat123456789", -1, SQLITE_STATIC);
      } else {
        sqlite3_bind_null(insert, 9);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
      if (i % 500 == 499 || i + 1 == rows) Exec(db, "COMMIT");
      if (i + 1 == checkpointed) Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    sqlite3_finalize(insert);
    Exec(db, "UPDATE message SET is_read = 0, text = text || ' (edited)' WHERE ROWID % 7 = 0");
    Exec(db, "DELETE FROM message WHERE ROWID % 11 = 0");
    for (const char* to : {"pair", "library"}) {
      fs::copy_file(written, f / to / "sms.db");
      fs::copy_file(written.string() + "-wal", f / to / "sms.db-wal");
    }
    sqlite3_close(db);
    std::atexit([] { fs::remove_all(Folder()); });
    return f;
  }();
  return folder;
}

void Describe(benchmark::State& state) {
  const fs::path log = Folder() / "pair" / "sms.db-wal";
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(Folder() / "pair" / "sms.db"));
  state.counters["log_bytes"] = static_cast<double>(fs::file_size(log));
}

// Every column of every live row of the table, through the log.
void BM_WalPageReaderLiveRows(benchmark::State& state) {
  const fs::path database = Folder() / "pair" / "sms.db";
  size_t frameEntryBytes = 0;
  for (auto _ : state) {
    fq::SqliteFileReader reader;
    if (reader.open(fq::DatabaseFile(database, database.string() + "-wal")) != 0) {
      state.SkipWithError("cannot open the pair");
      return;
    }
    const fq::TableSchema schema = fq::FindTable(reader, "message");
    if (schema.rootPage == 0) {
      state.SkipWithError("no message table");
      return;
    }
    size_t rows = 0;
    size_t bytes = 0;
    fq::ReadLiveRows(reader, schema.rootPage - 1, [&](const fq::TableRow& row) {
      ++rows;
      for (const fq::RowColumn& column : row.columns) bytes += column.bytes.size();
    });
    benchmark::DoNotOptimize(rows + bytes);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["frames"] = static_cast<double>(reader.log().frames().size());
    frameEntryBytes = reader.log().frames().capacity() * sizeof(fq::WalFrame);
  }
  state.counters["frame_entry_bytes"] = static_cast<double>(frameEntryBytes);
  Describe(state);
}
BENCHMARK(BM_WalPageReaderLiveRows)->Unit(benchmark::kMillisecond);

// The table reader's whole sequence: live rows, then the deleted ones carved
// from free space and free pages (more work than the library does).
void BM_WalPageReaderTableRows(benchmark::State& state) {
  const fs::path database = Folder() / "pair" / "sms.db";
  for (auto _ : state) {
    fq::SqliteFileReader reader;
    if (reader.open(fq::DatabaseFile(database, database.string() + "-wal")) != 0) {
      state.SkipWithError("cannot open the pair");
      return;
    }
    size_t live = 0;
    size_t deleted = 0;
    fq::ReadTableRows(reader, "message", 10,
                      [&](const fq::TableRow& row) { ++(row.deleted ? deleted : live); });
    benchmark::DoNotOptimize(live + deleted);
    state.counters["rows"] = static_cast<double>(live);
    state.counters["deleted_rows"] = static_cast<double>(deleted);
  }
  Describe(state);
}
BENCHMARK(BM_WalPageReaderTableRows)->Unit(benchmark::kMillisecond);

// The library's SELECT * over a copy of the pair, every column read as text.
// Opened read-only, so that closing never checkpoints the log away.
void BM_WalLibrarySelectAll(benchmark::State& state) {
  const fs::path database = Folder() / "library" / "sms.db";
  const auto logBytes = fs::file_size(database.string() + "-wal");
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      state.SkipWithError("the library cannot open the pair");
      return;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM message", -1, &stmt, nullptr);
    size_t rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
      }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows);
  }
  if (fs::file_size(database.string() + "-wal") != logBytes)
    state.SkipWithError("the library changed the log");
  Describe(state);
}
BENCHMARK(BM_WalLibrarySelectAll)->Unit(benchmark::kMillisecond);

}  // namespace
