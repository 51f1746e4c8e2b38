#pragma once
// An SQLite VFS that serves a database to the library as the page reader sees
// it: the file with its write-ahead log applied, read-only. The library reads
// the log's pages without its shared-memory index, so no -shm file is ever
// made or needed beside a backup's files.
#include <string>

#include "engine/sqlite/DatabaseFile.h"

namespace fq {

// A file: URI that opens `database` through the VFS, immutable (no locks, no
// journal looked for). The VFS is registered on first use.
std::string LoggedDatabaseUri(const DatabaseFile& database);

}  // namespace fq
