#include "engine/sqlite/LoggedDatabaseVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

#include "engine/ResultCodes.h"
#include "engine/sqlite/ReadOnlyDatabase.h"
#include "engine/sqlite/SqliteFileReader.h"

namespace fq {
namespace {

constexpr const char* kVfsName = "fernquill-logged";

// The database file the library holds open: a page reader over the file and
// its log. Built in the memory the library gives for it.
struct LoggedFile {
  sqlite3_file base;  // first, as the library expects
  // Owned: handed over by Open, taken back by Close (the library keeps the
  // struct in memory of its own, which runs no destructor).
  SqliteFileReader* reader;
};
static_assert(std::is_standard_layout_v<LoggedFile>);

SqliteFileReader& ReaderOf(sqlite3_file* file) { return *reinterpret_cast<LoggedFile*>(file)->reader; }

int Close(sqlite3_file* file) {
  auto* logged = reinterpret_cast<LoggedFile*>(file);
  const std::unique_ptr<SqliteFileReader> owned(logged->reader);
  logged->reader = nullptr;
  return SQLITE_OK;
}

uint64_t DatabaseBytes(const SqliteFileReader& reader) {
  return uint64_t{reader.pageCount()} * reader.pageSize();
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  const SqliteFileReader& reader = ReaderOf(file);
  if (amount < 0 || offset < 0) return SQLITE_IOERR_READ;
  auto* dest = static_cast<uint8_t*>(out);
  const uint32_t pageSize = reader.pageSize();
  auto position = static_cast<uint64_t>(offset);
  size_t left = static_cast<size_t>(amount);
  while (left > 0) {
    if (position >= DatabaseBytes(reader)) {
      // As a file ends: the rest reads as zeros and the read says it was short.
      std::memset(dest, 0, left);
      return SQLITE_IOERR_SHORT_READ;
    }
    const auto index = static_cast<uint32_t>(position / pageSize);
    const auto within = static_cast<size_t>(position % pageSize);
    std::span<const uint8_t> page;
    if (reader.viewPage(index, page) != kOk || page.size() != pageSize) return SQLITE_IOERR_READ;
    const size_t take = std::min(left, page.size() - within);
    std::memcpy(dest, page.data() + within, take);
    // Page 1 says the database is in WAL mode; the log is already applied
    // here, so the library is told to read the pages as they stand.
    if (index == 0) {
      for (size_t at = 18; at <= 19; ++at) {
        if (at >= within && at < within + take) dest[at - within] = 1;
      }
    }
    dest += take;
    left -= take;
    position += take;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int Sync(sqlite3_file*, int) { return SQLITE_OK; }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(DatabaseBytes(ReaderOf(file)));
  return SQLITE_OK;
}
int Lock(sqlite3_file*, int) { return SQLITE_OK; }
int Unlock(sqlite3_file*, int) { return SQLITE_OK; }
int CheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int SectorSize(sqlite3_file*) { return 512; }
int DeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

sqlite3_io_methods BuildFileMethods() {
  sqlite3_io_methods m{};
  m.iVersion = 1;
  m.xClose = Close;
  m.xRead = Read;
  m.xWrite = Write;
  m.xTruncate = Truncate;
  m.xSync = Sync;
  m.xFileSize = FileSize;
  m.xLock = Lock;
  m.xUnlock = Unlock;
  m.xCheckReservedLock = CheckReservedLock;
  m.xFileControl = FileControl;
  m.xSectorSize = SectorSize;
  m.xDeviceCharacteristics = DeviceCharacteristics;
  return m;
}

const sqlite3_io_methods kLoggedFileMethods = BuildFileMethods();

sqlite3_vfs* DefaultVfs() { return sqlite3_vfs_find(nullptr); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  // Only the main database is this VFS's own; the library's temporary files
  // (sorting, for one) go to the system's.
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
    if ((flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) != 0 && name != nullptr)
      return SQLITE_CANTOPEN;
    return DefaultVfs()->xOpen(DefaultVfs(), name, file, flags, outFlags);
  }
  file->pMethods = nullptr;
  if (name == nullptr) return SQLITE_CANTOPEN;
  const char* log = sqlite3_uri_parameter(name, "log");
  auto reader = std::make_unique<SqliteFileReader>();
  const int32_t opened = reader->open(DatabaseFile(name, log != nullptr ? log : ""));
  if (opened == kInvalid) return SQLITE_NOTADB;
  if (opened != kOk) return SQLITE_CANTOPEN;
  // Filled in only once the open succeeds: the library calls Close only then.
  auto* logged = reinterpret_cast<LoggedFile*>(file);
  logged->base.pMethods = &kLoggedFileMethods;
  logged->reader = reader.release();
  if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_READONLY; }
int Access(sqlite3_vfs*, const char*, int, int* result) {
  // No journal, log or shm is ever there to the library: the log is read by the reader.
  *result = 0;
  return SQLITE_OK;
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return DefaultVfs()->xFullPathname(DefaultVfs(), name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
  return DefaultVfs()->xRandomness(DefaultVfs(), size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) { return DefaultVfs()->xSleep(DefaultVfs(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return DefaultVfs()->xCurrentTime(DefaultVfs(), now); }
int LastError(sqlite3_vfs*, int, char*) { return 0; }

sqlite3_vfs BuildVfs() {
  sqlite3_vfs v{};
  v.iVersion = 1;
  v.szOsFile = std::max(static_cast<int>(sizeof(LoggedFile)), DefaultVfs()->szOsFile);
  v.mxPathname = DefaultVfs()->mxPathname;
  v.zName = kVfsName;
  v.xOpen = Open;
  v.xDelete = Delete;
  v.xAccess = Access;
  v.xFullPathname = FullPathname;
  v.xRandomness = Randomness;
  v.xSleep = Sleep;
  v.xCurrentTime = CurrentTime;
  v.xGetLastError = LastError;
  return v;
}

// The library keeps registered VFSes for the life of the process, by
// pointer: this one is built and registered once, on first use.
void RegisterOnce() {
  static sqlite3_vfs vfs = BuildVfs();
  static const int registered = sqlite3_vfs_register(&vfs, 0);
  (void)registered;
}

}  // namespace

std::string LoggedDatabaseUri(const DatabaseFile& database) {
  RegisterOnce();
  std::string uri = ReadOnlyDatabase::ImmutableUri(database.path);
  std::string log = ReadOnlyDatabase::ImmutableUri(database.log);
  // The log's path, percent-encoded the same way, without "file:" and the query.
  log = log.substr(5, log.size() - 5 - std::strlen("?immutable=1"));
  uri += "&log=" + log + "&vfs=" + kVfsName;
  return uri;
}

}  // namespace fq
