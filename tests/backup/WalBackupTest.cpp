// Backups whose databases keep write-ahead logs, as a phone leaves them
// between checkpoints: each log is a stored file of its own with its own
// manifest row, and read with its database it changes what is live.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/ResultCodes.h"
#include "engine/backup/FileId.h"
#include "engine/backup/ManifestOfFolder.h"
#include "engine/sqlite/GenericRows.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "engine/sqlite/TableSchema.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TempFolder.h"
#include "tools/backupbuilder/BackupBuilder.h"
#include "tools/backupbuilder/DemoBackup.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"
#include "tools/bigbackup/BigBackup.h"
#include "tools/decrypt/BackupDecryptor.h"

namespace fq {
namespace {

namespace fs = std::filesystem;
using builder::ManifestFormat;
using builder::PhoneSystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Row ids of the live rows of `table`; none when the table is not there.
std::set<int64_t> LiveRowIds(const DatabaseFile& database, const std::string& table) {
  SqliteFileReader reader;
  std::set<int64_t> ids;
  if (reader.open(database) != 0) return ids;
  for (const TableSchema& schema : ListTables(reader)) {
    if (schema.name != table) continue;
    ReadGenericRows(reader, schema, [&ids](const GenericRow& row) {
      if (row.deleted == 0 && row.source == RowSource::BTree) ids.insert(row.rowId);
    });
  }
  return ids;
}

// Whether a frame that no longer holds its page's current image keeps `text`.
bool OlderFrameHolds(const DatabaseFile& database, const std::string& text) {
  SqliteFileReader reader;
  if (reader.open(database) != 0) return false;
  std::vector<uint8_t> image;
  for (const WalFrame& frame : reader.log().frames()) {
    if (reader.log().frameOf(frame.pageIndex) == frame.number) continue;
    if (reader.readLogFrame(frame.number, image) == 0 && Contains(image, text)) return true;
  }
  return false;
}

// A database of the backup with the log stored beside it in the manifest.
struct StoredPair {
  fs::path file;
  fs::path log;
};

// Finds `domain`-`path` and its log in the backup's manifest, each under the
// file id of its own key.
std::optional<StoredPair> FindPair(const fs::path& backup, const std::string& domain,
                                   const std::string& path) {
  const auto layout = DetectStorageLayout(backup);
  std::vector<ManifestEntry> entries;
  if (!layout || ReadFolderManifest(backup, *layout, entries) != kOk) return std::nullopt;
  const auto find = [&](const std::string& key) -> std::optional<fs::path> {
    for (const ManifestEntry& e : entries) {
      if (e.key == key && e.fileId == FileIdOf(key)) return StoredFilePath(backup, e.fileId, *layout);
    }
    return std::nullopt;
  };
  const auto file = find(domain + "-" + path);
  const auto log = find(domain + "-" + path + "-wal");
  if (!file || !log) return std::nullopt;
  return StoredPair{*file, *log};
}

struct DemoCase {
  const char* name;
  ManifestFormat format;
  std::optional<PhoneSystem> system;
};

void PrintTo(const DemoCase& c, std::ostream* os) { *os << c.name; }

class WalDemoBackup : public ::testing::TestWithParam<DemoCase> {
 protected:
  void SetUp() override {
    builder::DemoOptions options;
    options.system = GetParam().system;
    options.wal = true;
    std::string error;
    ASSERT_TRUE(builder::WriteDemoBackup(m_dir / "backup", GetParam().format, &error, options)) << error;
  }
  fs::path backup() const { return m_dir / "backup"; }
  bool olderCalls() const { return GetParam().system == PhoneSystem::Ios8; }

  testsupport::TempFolder m_dir;
};

TEST_P(WalDemoBackup, StoresEachLogUnderItsOwnManifestRow) {
  const std::string calls =
      olderCalls() ? "Library/CallHistory/call_history.db" : "Library/CallHistoryDB/CallHistory.storedata";
  const std::string callDomain = olderCalls() ? "WirelessDomain" : "HomeDomain";
  for (const auto& [domain, path] : {std::pair<std::string, std::string>{"HomeDomain", "Library/SMS/sms.db"},
                                     {"HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"},
                                     {callDomain, calls}}) {
    const auto pair = FindPair(backup(), domain, path);
    ASSERT_TRUE(pair) << path;
    const std::vector<uint8_t> log = ReadAll(pair->log);
    ASSERT_GE(log.size(), 32u) << path;
    // The log's magic number, either byte order of its checksums.
    EXPECT_EQ(log[0], 0x37) << path;
    EXPECT_EQ(log[1], 0x7F) << path;
    EXPECT_EQ(log[2], 0x06) << path;
    SqliteFileReader reader;
    ASSERT_EQ(reader.open(DatabaseFile(pair->file, pair->log)), 0) << path;
    EXPECT_TRUE(reader.log().changesDatabase()) << path;
    EXPECT_TRUE(reader.log().damage().empty()) << path << ": " << reader.log().damage();
  }
  // The databases written without a log have none.
  EXPECT_FALSE(FindPair(backup(), "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite"));
}

TEST_P(WalDemoBackup, KeepsRowsThatOnlyTheLogHoldsOrDeletes) {
  const auto sms = FindPair(backup(), "HomeDomain", "Library/SMS/sms.db");
  ASSERT_TRUE(sms);
  const std::set<int64_t> withLog = LiveRowIds(DatabaseFile(sms->file, sms->log), "message");
  const std::set<int64_t> alone = LiveRowIds(DatabaseFile(sms->file, {}), "message");
  // 11 and 13 were written after the checkpoint; 10 was deleted after it, 12
  // written and deleted after it. Since iOS 16 the rows of a message in
  // Recently Deleted, an edited and an unsent one (101 to 103) are in the file.
  std::set<int64_t> expectedWithLog = {1, 2, 3, 5, 6, 9, 11, 13};
  std::set<int64_t> expectedAlone = {1, 2, 3, 5, 6, 9, 10};
  if (GetParam().system && builder::HasRecentlyDeleted(*GetParam().system)) {
    for (const int64_t rowId : {101, 102, 103}) {
      expectedWithLog.insert(rowId);
      expectedAlone.insert(rowId);
    }
  }
  EXPECT_EQ(withLog, expectedWithLog);
  EXPECT_EQ(alone, expectedAlone);
  const std::string doorCode = "New door code is 2580";
  EXPECT_FALSE(Contains(ReadAll(sms->file), doorCode));
  EXPECT_TRUE(OlderFrameHolds(DatabaseFile(sms->file, sms->log), doorCode));

  const std::string callPath =
      olderCalls() ? "Library/CallHistory/call_history.db" : "Library/CallHistoryDB/CallHistory.storedata";
  const auto calls = FindPair(backup(), olderCalls() ? "WirelessDomain" : "HomeDomain", callPath);
  ASSERT_TRUE(calls);
  const std::string callTable = olderCalls() ? "call" : "ZCALLRECORD";
  EXPECT_EQ(LiveRowIds(DatabaseFile(calls->file, calls->log), callTable), (std::set<int64_t>{1, 3, 4, 6, 7}));
  EXPECT_EQ(LiveRowIds(DatabaseFile(calls->file, {}), callTable), (std::set<int64_t>{1, 3, 4, 6}));
}

TEST_P(WalDemoBackup, LeavesTheAddressBookFileItsFirstPageAlone) {
  const auto contacts = FindPair(backup(), "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb");
  ASSERT_TRUE(contacts);
  const std::vector<uint8_t> file = ReadAll(contacts->file);
  ASSERT_GE(file.size(), 100u);
  const uint32_t pageSize = (file[16] << 8) | file[17];
  EXPECT_EQ(file.size(), pageSize);
  EXPECT_EQ(file[18], 2) << "the header says WAL mode";
  const std::string table = "ABPersonFullTextSearch_content";
  EXPECT_TRUE(LiveRowIds(DatabaseFile(contacts->file, {}), table).empty());
  EXPECT_EQ(LiveRowIds(DatabaseFile(contacts->file, contacts->log), table),
            (std::set<int64_t>{1, 2, 3, 4, 6}));
  // Jordan was deleted after an earlier frame of the same log held the row.
  EXPECT_TRUE(OlderFrameHolds(DatabaseFile(contacts->file, contacts->log), "Jordan"));
}

TEST_P(WalDemoBackup, WritesTheSameBytesEveryTime) {
  testsupport::TempFolder again;
  builder::DemoOptions options;
  options.system = GetParam().system;
  options.wal = true;
  ASSERT_TRUE(builder::WriteDemoBackup(again.path(), GetParam().format, nullptr, options));
  const auto a = testsupport::SnapshotFolder(backup());
  const auto b = testsupport::SnapshotFolder(again.path());
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, entry] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    EXPECT_EQ(entry.sha256, b.at(name).sha256) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WalDemoBackup,
                         ::testing::Values(DemoCase{"ManifestDb", ManifestFormat::Db, std::nullopt},
                                           DemoCase{"Mbdb", ManifestFormat::Mbdb, std::nullopt},
                                           DemoCase{"Ios8", ManifestFormat::Mbdb, PhoneSystem::Ios8},
                                           DemoCase{"Ios17", ManifestFormat::Db, PhoneSystem::Ios17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalOption, DemoWithoutItStoresNoLog) {
  const builder::BackupBuilder demo = builder::DemoBackup(ManifestFormat::Db);
  for (const builder::ManifestRecord& record : demo.records()) {
    const std::string key = record.key();
    EXPECT_FALSE(key.size() > 4 && key.ends_with("-wal")) << key;
  }
}

// The heavy user's backup, scaled down, plain and encrypted: its message and
// contact logs are stored files that change their databases.
TEST(WalBigBackup, StoresLogsPlainAndEncrypted) {
  builder::BigBackupScale scale;
  scale.messages = 1000;
  scale.wal = true;
  testsupport::TempFolder dir;
  std::string error;
  ASSERT_TRUE(builder::WriteBigBackup(dir / "plain", scale, "", false, &error)) << error;
  ASSERT_TRUE(builder::WriteBigBackup(dir / "encrypted", scale, "wal", false, &error)) << error;
  decrypt::DecryptOptions options;
  options.backupFolder = dir / "encrypted";
  options.outputFolder = dir / "decrypted";
  options.password = "wal";
  ASSERT_EQ(decrypt::DecryptBackup(options, [](const std::string&) {}), decrypt::DecryptStatus::Done);

  // The decrypted manifest lists each log under its own row.
  std::set<std::string> listed;
  sqlite3* db = nullptr;
  const fs::path manifest = dir / "decrypted" / decrypt::kDecryptedManifestName;
  ASSERT_EQ(sqlite3_open_v2(manifest.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT fileID, domain || '-' || relativePath FROM Files", -1, &stmt, nullptr),
      SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (key.ends_with("-wal") && id == FileIdOf(key)) listed.insert(key);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(listed, (std::set<std::string>{"HomeDomain-Library/SMS/sms.db-wal",
                                           "HomeDomain-Library/AddressBook/AddressBook.sqlitedb-wal"}));

  for (const char* path : {"Library/SMS/sms.db", "Library/AddressBook/AddressBook.sqlitedb"}) {
    const std::string key = std::string("HomeDomain-") + path;
    const auto plain = FindPair(dir / "plain", "HomeDomain", path);
    ASSERT_TRUE(plain) << path;
    const fs::path decryptedFile = dir / "decrypted" / FileIdOf(key);
    const fs::path decryptedLog = dir / "decrypted" / FileIdOf(key + "-wal");
    EXPECT_EQ(ReadAll(decryptedFile), ReadAll(plain->file)) << path;
    EXPECT_EQ(ReadAll(decryptedLog), ReadAll(plain->log)) << path;
    SqliteFileReader reader;
    ASSERT_EQ(reader.open(DatabaseFile(decryptedFile, decryptedLog)), 0) << path;
    EXPECT_TRUE(reader.log().changesDatabase()) << path;
  }
  // A hundredth more messages in the log (1001 to 1010), every fifth of them deleted there.
  const auto sms = FindPair(dir / "plain", "HomeDomain", "Library/SMS/sms.db");
  ASSERT_TRUE(sms);
  const std::set<int64_t> withLog = LiveRowIds(DatabaseFile(sms->file, sms->log), "message");
  const std::set<int64_t> alone = LiveRowIds(DatabaseFile(sms->file, {}), "message");
  EXPECT_EQ(withLog.size(), alone.size() + 8);
  EXPECT_TRUE(withLog.count(1001));
  EXPECT_FALSE(alone.count(1001));
  EXPECT_FALSE(withLog.count(1005));
  EXPECT_TRUE(OlderFrameHolds(DatabaseFile(sms->file, sms->log), "(1005)"));
}

}  // namespace
}  // namespace fq
