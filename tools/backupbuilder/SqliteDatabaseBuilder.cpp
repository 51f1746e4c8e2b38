#include "tools/backupbuilder/SqliteDatabaseBuilder.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace fq::builder {
namespace {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = std::string(message ? message : "unknown error") + " in: " + sql.substr(0, 200);
  sqlite3_free(message);
  return false;
}

bool RunAll(sqlite3* db, const std::vector<std::string>& statements, std::string* error) {
  if (statements.empty()) return true;
  if (!Exec(db, "BEGIN", error)) return false;
  for (const auto& sql : statements) {
    if (!Exec(db, sql, error)) {
      Exec(db, "ROLLBACK", nullptr);
      return false;
    }
  }
  return Exec(db, "COMMIT", error);
}

// A folder of our own under the system's temporary folder, removed on scope exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fq-sqlite-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// SQLite draws a new log's salts from its random numbers; while one of these
// lives they repeat from a fixed seed, afterwards they come from the system
// again. The seed is process-wide: another connection writing a log at the
// same time would only draw different salts.
class FixedLogSalts {
 public:
  FixedLogSalts() { sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, kSeed, static_cast<sqlite3*>(nullptr)); }
  ~FixedLogSalts() { sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, 0, static_cast<sqlite3*>(nullptr)); }
  FixedLogSalts(const FixedLogSalts&) = delete;
  FixedLogSalts& operator=(const FixedLogSalts&) = delete;

 private:
  static constexpr int kSeed = 0x5741;
};

std::filesystem::path Beside(const std::filesystem::path& path, const char* suffix) {
  return path.string() + suffix;
}

bool OpenNew(const std::filesystem::path& path, std::unique_ptr<sqlite3, DatabaseCloser>& db,
             std::string* error) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db.reset(raw);
  if (rc != SQLITE_OK) {
    if (error) *error = "cannot create " + path.string() + ": " + sqlite3_errstr(rc);
    return false;
  }
  return true;
}

// WAL mode as a phone keeps it: no automatic checkpoint, none when the
// connection closes, so every committed page stays in the log.
bool KeepEverythingInTheLog(sqlite3* db, std::string* error) {
  if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", error)) return false;
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK) return true;
  if (error) *error = "cannot turn off the checkpoint on close";
  return false;
}

bool WriteSqliteDatabaseWithLog(const std::filesystem::path& path, const SqliteRecipe& recipe,
                                std::string* error) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Beside(path, suffix), ec);
  const FixedLogSalts salts;
  std::unique_ptr<sqlite3, DatabaseCloser> db;
  if (!OpenNew(path, db, error)) return false;
  const std::string setup = "PRAGMA page_size=" + std::to_string(recipe.pageSize) +
                            "; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF;";
  if (!Exec(db.get(), setup, error)) return false;
  // A database created in WAL mode gets only its first page in the file; the
  // switch after the first transactions leaves their pages there.
  if (recipe.neverCheckpointed && !KeepEverythingInTheLog(db.get(), error)) return false;
  if (!RunAll(db.get(), recipe.statements, error) || !RunAll(db.get(), recipe.deletions, error)) return false;
  if (!recipe.neverCheckpointed && !KeepEverythingInTheLog(db.get(), error)) return false;
  if (!RunAll(db.get(), recipe.loggedStatements, error) || !RunAll(db.get(), recipe.loggedDeletions, error))
    return false;
  db.reset();
  // The shared-memory index is rebuilt from the log by every reader; a
  // backup does not keep it.
  std::filesystem::remove(Beside(path, "-shm"), ec);
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.is_open();
}

}  // namespace

bool WriteSqliteDatabase(const std::filesystem::path& path, const SqliteRecipe& recipe, std::string* error) {
  if (recipe.keepLog) return WriteSqliteDatabaseWithLog(path, recipe, error);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::unique_ptr<sqlite3, DatabaseCloser> db;
  if (!OpenNew(path, db, error)) return false;
  // The page size only takes effect before the first table is written.
  const std::string setup =
      "PRAGMA page_size=" + std::to_string(recipe.pageSize) +
      "; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE;";
  if (!Exec(db.get(), setup, error) || !RunAll(db.get(), recipe.statements, error) ||
      !RunAll(db.get(), recipe.deletions, error)) {
    return false;
  }
  // Switching to WAL at the end keeps the deleted rows where they lie in the
  // main file; closing checkpoints and removes the -wal file.
  return !recipe.walMode || Exec(db.get(), "PRAGMA journal_mode=WAL;", error);
}

bool BuildSqliteDatabase(const SqliteRecipe& recipe, std::vector<uint8_t>& bytes, std::string* error) {
  std::vector<uint8_t> log;
  return BuildSqliteDatabase(recipe, bytes, log, error);
}

bool BuildSqliteDatabase(const SqliteRecipe& recipe, std::vector<uint8_t>& bytes, std::vector<uint8_t>& log,
                         std::string* error) {
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    if (error) *error = "cannot create a temporary folder";
    return false;
  }
  const auto path = scratch.path() / "database.sqlite";
  if (!WriteSqliteDatabase(path, recipe, error)) return false;
  ReadWholeFile(path, bytes);
  log.clear();
  // A log that commits nothing may be gone after the close: an empty log.
  if (recipe.keepLog) ReadWholeFile(Beside(path, "-wal"), log);
  return true;
}

}  // namespace fq::builder
