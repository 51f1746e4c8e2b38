#pragma once
// A database as SQLite reads it: its file and the write-ahead log that goes
// with it. A plain file's log lies beside it (FILE-wal); a backup stores the
// log as a file of its own, which the backup's reader names.
#include <filesystem>
#include <utility>

namespace fq {

struct DatabaseFile {
  // The file with its log beside it, where there is one. Implicit, so that
  // every caller that names a file names the database as SQLite would open it.
  DatabaseFile(std::filesystem::path file)  // NOLINT(google-explicit-constructor)
      : path(std::move(file)),
        log(path.empty() ? std::filesystem::path() : std::filesystem::path(path.string() + "-wal")) {}
  DatabaseFile(std::filesystem::path file, std::filesystem::path logFile)
      : path(std::move(file)), log(std::move(logFile)) {}

  std::filesystem::path path;
  std::filesystem::path log;  // empty: read the file alone
};

}  // namespace fq
