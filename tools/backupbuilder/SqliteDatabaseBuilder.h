#pragma once
// Builds an SQLite database file from SQL, the way a phone's database looks
// after use: rows inserted, then some deleted with secure_delete off, so their
// bytes stay behind in free blocks and free-list pages.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fq::builder {

// What goes into one database, in the order it is run.
struct SqliteRecipe {
  int pageSize = 4096;                  // a power of two from 512 to 65536
  std::vector<std::string> statements;  // CREATE and INSERT, run in one transaction
  std::vector<std::string> deletions;   // run afterwards, in a second transaction
  // Leave the file in WAL mode, as the phone keeps most of its databases: a
  // reader that is not immutable would then create -wal and -shm files.
  bool walMode = false;
  // Leave the write-ahead log a phone leaves between checkpoints (WAL mode,
  // automatic checkpoints off, none on close). The statements and deletions
  // are checkpointed into the file; the logged statements, then the logged
  // deletions, are two more transactions that only the log holds. A row the
  // logged deletions remove after the logged statements wrote it survives
  // only in the older frame of its page.
  bool keepLog = false;
  // With keepLog: created in WAL mode and never checkpointed, so the file is
  // its first page alone and every transaction lies in the log.
  bool neverCheckpointed = false;
  std::vector<std::string> loggedStatements;
  std::vector<std::string> loggedDeletions;
};

// Writes the database to `path` (replacing it; no journal is left beside it,
// only the log PATH-wal when the recipe keeps one). The log's salts come from
// a fixed seed, so the same recipe gives the same bytes. False with a message
// in `error` when a statement fails.
bool WriteSqliteDatabase(const std::filesystem::path& path, const SqliteRecipe& recipe, std::string* error);

// The same, returning the file's bytes (built in a private temporary folder).
bool BuildSqliteDatabase(const SqliteRecipe& recipe, std::vector<uint8_t>& bytes, std::string* error);
// The same with the log's bytes (empty when the recipe keeps no log).
bool BuildSqliteDatabase(const SqliteRecipe& recipe, std::vector<uint8_t>& bytes, std::vector<uint8_t>& log,
                         std::string* error);

}  // namespace fq::builder
