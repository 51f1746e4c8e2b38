// The manifest rows every backup writer of the tools lays down as a phone
// does: one row for every folder above a file, split into domain and path at
// the right place; Files.file filled for every Manifest.db row; Status.plist.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/backupbuilder/BackupBuilder.h"
#include "tools/decrypt/EncryptedBackupWriter.h"
#include "tools/decrypt/ManifestFolders.h"
#include "tools/decrypt/MbFile.h"
#include "tools/decrypt/PlistHandle.h"

namespace fq {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string domain;
  std::string relativePath;
  bool folder = false;
  std::optional<std::vector<uint8_t>> file;  // Files.file; none in Manifest.mbdb
};

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Row> ManifestDbRows(const fs::path& path) {
  std::vector<Row> rows;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) return rows;
  sqlite3_stmt* rawStmt = nullptr;
  if (sqlite3_prepare_v2(raw, "SELECT domain, relativePath, flags, file FROM Files ORDER BY rowid", -1,
                         &rawStmt, nullptr) != SQLITE_OK)
    return rows;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(rawStmt, sqlite3_finalize);
  while (sqlite3_step(rawStmt) == SQLITE_ROW) {
    Row row;
    row.domain = reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, 0));
    row.relativePath = reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, 1));
    row.folder = sqlite3_column_int(rawStmt, 2) == 2;
    if (sqlite3_column_type(rawStmt, 3) == SQLITE_BLOB) {
      const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(rawStmt, 3));
      row.file = std::vector<uint8_t>(blob, blob + sqlite3_column_bytes(rawStmt, 3));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Every record of Manifest.mbdb, folders included (the engine's reader
// leaves them out, so it cannot show them).
std::vector<Row> MbdbRows(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  std::vector<Row> rows;
  size_t at = 6;
  const auto take = [&](size_t n) {
    const bool fits = n <= bytes.size() - std::min(at, bytes.size());
    at += n;
    return fits;
  };
  const auto number = [&](size_t n) -> std::optional<uint64_t> {
    if (!take(n)) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = at - n; i < at; ++i) v = (v << 8) | bytes[i];
    return v;
  };
  const auto string = [&]() -> std::optional<std::string> {
    const auto length = number(2);
    if (!length) return std::nullopt;
    if (*length == 0xFFFF) return std::string();
    if (!take(*length)) return std::nullopt;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at - *length),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  while (at < bytes.size()) {
    Row row;
    const auto domain = string();
    const auto relativePath = string();
    if (!domain || !relativePath || !string() || !string() || !string()) break;
    const auto mode = number(2);
    if (!mode || !take(8 + 4 * 5 + 8 + 1)) break;
    const auto properties = number(1);
    if (!properties) break;
    for (uint64_t p = 0; p < *properties * 2; ++p) string();
    rows.push_back({*domain, *relativePath, (*mode & 0xF000) == 0x4000, std::nullopt});
  }
  return rows;
}

// The files each writer is handed; the AppDomain families hold a dash in
// the domain itself.
struct FileCase {
  const char* domain;
  const char* relativePath;
};
const FileCase kFiles[] = {
    {"AppDomain-com.example.app", "Library/Caches/web/a.dat"},
    {"AppDomain-com.example.app", "Library/Caches/b.dat"},
    {"AppDomainGroup-group.com.example.shared", "Documents/x.txt"},
    {"AppDomainPlugin-com.example.app.widget", "Library/Preferences/p.plist"},
    {"MediaDomain", "Library/SMS/Attachments/ab/01/x.jpg"},
    {"MediaDomain", "Library/SMS/Attachments/ab/02/y.jpg"},
    {"HomeDomain", "root.txt"},
};

// The folder rows a phone lists for kFiles, by domain.
const std::map<std::string, std::vector<std::string>> kFolders = {
    {"AppDomain-com.example.app", {"Library", "Library/Caches", "Library/Caches/web"}},
    {"AppDomainGroup-group.com.example.shared", {"Documents"}},
    {"AppDomainPlugin-com.example.app.widget", {"Library", "Library/Preferences"}},
    {"MediaDomain",
     {"Library", "Library/SMS", "Library/SMS/Attachments", "Library/SMS/Attachments/ab",
      "Library/SMS/Attachments/ab/01", "Library/SMS/Attachments/ab/02"}},
};

std::vector<uint8_t> ContentOf(const FileCase& file) {
  const std::string text = std::string("content of ") + file.relativePath;
  return {text.begin(), text.end()};
}

enum class Writer { PlainDb, PlainMbdb, EncryptedDbClear, EncryptedDb, EncryptedMbdb };

struct WriterCase {
  const char* name;
  Writer writer;
};
const WriterCase kWriters[] = {
    {"plain Manifest.db", Writer::PlainDb},
    {"plain Manifest.mbdb", Writer::PlainMbdb},
    {"encrypted Manifest.db in the clear", Writer::EncryptedDbClear},
    {"encrypted Manifest.db", Writer::EncryptedDb},
    {"encrypted Manifest.mbdb", Writer::EncryptedMbdb},
};

bool WriteWith(Writer writer, const fs::path& folder) {
  if (writer == Writer::PlainDb || writer == Writer::PlainMbdb) {
    builder::BackupBuilder b(writer == Writer::PlainDb ? builder::ManifestFormat::Db
                                                       : builder::ManifestFormat::Mbdb);
    for (const auto& file : kFiles) b.addFile(file.domain, file.relativePath, ContentOf(file));
    return b.write(folder);
  }
  std::vector<decrypt::PlainFile> files;
  for (const auto& file : kFiles) files.push_back({file.domain, file.relativePath, ContentOf(file), 3, {}});
  decrypt::EncryptedBackupOptions options;
  options.password = "pw";
  options.era = writer == Writer::EncryptedMbdb      ? decrypt::BackupEra::ManifestMbdb
                : writer == Writer::EncryptedDbClear ? decrypt::BackupEra::ManifestDbClear
                                                     : decrypt::BackupEra::ManifestDb;
  return decrypt::WriteEncryptedBackup(folder, files, options) == 0;
}

TEST(PhoneManifestRows, FolderAboveAFileIsOneRowInItsOwnDomain) {
  for (const auto& c : kWriters) {
    // An encrypted Manifest.db is sealed; its rows are those of the clear era.
    if (c.writer == Writer::EncryptedDb) continue;
    testsupport::TempFolder dir;
    ASSERT_TRUE(WriteWith(c.writer, dir.path())) << c.name;
    const bool mbdb = c.writer == Writer::PlainMbdb || c.writer == Writer::EncryptedMbdb;
    const auto rows = mbdb ? MbdbRows(dir / "Manifest.mbdb") : ManifestDbRows(dir / "Manifest.db");

    std::map<std::string, std::vector<std::string>> folders;
    for (const auto& row : rows) {
      if (row.folder) folders[row.domain].push_back(row.relativePath);
    }
    for (auto& [domain, paths] : folders) std::sort(paths.begin(), paths.end());
    EXPECT_EQ(folders, kFolders) << c.name;
    EXPECT_EQ(rows.size(), std::size(kFiles) + 12) << c.name;

    // A folder comes before the first file inside it, so a reader walking
    // the rows in order meets the folder first.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].folder) continue;
      for (const auto& folder : decrypt::AncestorFolders(rows[i].relativePath)) {
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
          return r.folder && r.domain == rows[i].domain && r.relativePath == folder;
        });
        EXPECT_LT(at - rows.begin(), static_cast<std::ptrdiff_t>(i)) << c.name << ": " << folder;
      }
    }
  }
}

TEST(PhoneManifestRows, AncestorFoldersAreEachFolderAboveThePath) {
  struct Case {
    const char* path;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"file.txt", {}},
      {"", {}},
      {"Library/SMS/sms.db", {"Library", "Library/SMS"}},
      {"Library/SMS/", {"Library", "Library/SMS"}},
      {"/Library/x", {"/Library"}},
      {"a//b", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt::AncestorFolders(c.path), c.folders) << c.path;
}

TEST(PhoneManifestRows, FolderAddedByHandIsNotListedTwice) {
  builder::BackupBuilder b;
  b.addFile("AppDomain-com.example.app", "Library/Caches/a.dat", std::string_view("a"));
  // Added after the file inside it: still the only row of that folder.
  b.addDirectory("AppDomain-com.example.app", "Library/Caches");
  std::vector<std::string> keys;
  for (const auto& record : b.manifestRecords()) keys.push_back(record.key());
  const std::vector<std::string> expected = {"AppDomain-com.example.app-Library",
                                             "AppDomain-com.example.app-Library/Caches/a.dat",
                                             "AppDomain-com.example.app-Library/Caches"};
  EXPECT_EQ(keys, expected);
}

TEST(PhoneManifestRows, EveryPlainManifestDbRowCarriesItsMbFile) {
  testsupport::TempFolder dir;
  ASSERT_TRUE(WriteWith(Writer::PlainDb, dir.path()));
  std::map<std::string, size_t> sizes;
  for (const auto& file : kFiles)
    sizes[std::string(file.domain) + "-" + file.relativePath] = ContentOf(file).size();
  const auto rows = ManifestDbRows(dir / "Manifest.db");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const std::string key = row.domain + "-" + row.relativePath;
    ASSERT_TRUE(row.file) << key;
    ASSERT_GE(row.file->size(), 8u) << key;
    EXPECT_EQ(std::string(row.file->begin(), row.file->begin() + 8), "bplist00") << key;
    const auto file = decrypt::DecodeMbFile(*row.file);
    ASSERT_TRUE(file) << key;
    EXPECT_EQ(file->relativePath, row.relativePath) << key;
    EXPECT_EQ(file->size, row.folder ? 0 : sizes.at(key)) << key;
    EXPECT_EQ(file->mode & 0xF000, row.folder ? 0x4000u : 0x8000u) << key;
    EXPECT_NE(file->inode, 0u) << key;
    EXPECT_EQ(file->userId, 501u) << key;
    EXPECT_EQ(file->lastModified, builder::kFixedTime) << key;
    EXPECT_EQ(file->birth, builder::kFixedTime) << key;
    EXPECT_TRUE(file->encryptionKey.empty()) << key;
  }
}

TEST(PhoneManifestRows, StatusPlistSaysAFinishedNewBackup) {
  for (const auto& c : kWriters) {
    testsupport::TempFolder dir;
    ASSERT_TRUE(WriteWith(c.writer, dir.path())) << c.name;
    const auto root = decrypt::ParsePlist(ReadAll(dir / "Status.plist"));
    ASSERT_TRUE(root) << c.name;
    ASSERT_EQ(plist_get_node_type(root.get()), PLIST_DICT) << c.name;
    const auto text = [&](const char* key) {
      plist_t node = plist_dict_get_item(root.get(), key);
      if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::string("(none)");
      uint64_t length = 0;
      const char* value = plist_get_string_ptr(node, &length);
      return std::string(value, length);
    };
    const bool mbdb = c.writer == Writer::PlainMbdb || c.writer == Writer::EncryptedMbdb;
    EXPECT_EQ(text("Version"), mbdb ? "2.4" : "3.3") << c.name;
    EXPECT_EQ(text("BackupState"), "new") << c.name;
    EXPECT_EQ(text("SnapshotState"), "finished") << c.name;
    EXPECT_EQ(text("UUID").size(), 36u) << c.name;
    const plist_t full = plist_dict_get_item(root.get(), "IsFullBackup");
    EXPECT_TRUE(full != nullptr && plist_get_node_type(full) == PLIST_BOOLEAN) << c.name;
    const plist_t date = plist_dict_get_item(root.get(), "Date");
    EXPECT_TRUE(date != nullptr && plist_get_node_type(date) == PLIST_DATE) << c.name;
  }
}

}  // namespace
}  // namespace fq
