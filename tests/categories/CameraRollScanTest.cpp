// The camera roll scanned through the store on builder-made backups: with
// the photo library of each system the builder writes, without one, and with
// one that cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "engine/ResultCodes.h"
#include "engine/backup/WellKnownDatabases.h"
#include "engine/session/BackupStore.h"
#include "tests/categories/PhoneFixture.h"
#include "tools/backupbuilder/DemoBackup.h"

namespace fq::test {
namespace {

namespace fs = std::filesystem;
using builder::PhoneSystem;

DriveSource RoomyDrive() {
  DriveSource drives;
  drives.freeBytesOf = [](const fs::path&) { return std::optional<uint64_t>(uint64_t{1} << 40); };
  drives.listVolumes = [] { return std::optional<std::vector<Volume>>(std::vector<Volume>{}); };
  return drives;
}

class CameraRollScanTest : public PhoneFixture {
 protected:
  // Writes the demo (of `system` when given) and scans its camera roll;
  // `damage` runs on the written backup first.
  void scan(std::optional<PhoneSystem> system, const std::function<void(const fs::path&)>& damage = {}) {
    const fs::path backup = folder() / "backup";
    std::string error;
    ASSERT_TRUE(builder::WriteDemoBackup(backup, builder::ManifestFormat::Db, &error, system)) << error;
    if (damage) damage(backup);
    WorkFolders folders(folder() / "appdata", RoomyDrive());
    BackupStore store(folders, folder() / "root");
    BackupInfo info;
    info.folder = backup;
    store.SelectBackup(info);
    ASSERT_EQ(store.Open(""), kOk) << store.openFailure();
    std::vector<MediaFileRecord> photoStream;
    ASSERT_EQ(store.ScanPhotos(roll, photoStream), kOk);
    status = store.DatabaseStatus(ScanCategory::CameraRoll);
    for (const auto& r : roll) byName[r.name] = &r;
  }

  std::vector<MediaFileRecord> roll;
  std::map<std::string, const MediaFileRecord*> byName;
  CategoryStatus status;
  ScopedTimeZone m_zone{"UTC"};
};

const char* const kDemoFiles[] = {"IMG_0001.JPG", "IMG_0002.JPG",  "IMG_0003.PNG",
                                  "IMG_0004.MOV", "IMG_0005.HEIC", "IMG_0006.JPG"};

class CameraRollLibraryScanTest : public CameraRollScanTest,
                                  public ::testing::WithParamInterface<PhoneSystem> {};

TEST_P(CameraRollLibraryScanTest, EveryPictureIsMarkedAsTheLibraryKnowsIt) {
  ASSERT_NO_FATAL_FAILURE(scan(GetParam()));
  EXPECT_EQ(status, CategoryStatus{});
  struct Case {
    const char* name;
    int32_t deleted;
    bool contentMissing;
    bool thumbnail;
    const char* date;
    const char* trashDate;
    bool hidden;
    const char* originalName;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", 0, false, false, "2023-06-01 09:30:00", "", false, "IMG_0001.JPG"},
      {"IMG_0002.JPG", 1, false, false, "2023-06-02 09:30:00", "2023-07-11 09:30:00", false, "IMG_0002.JPG"},
      {"IMG_0003.PNG", 0, false, false, "2023-06-03 09:30:00", "", true, "harbour at dusk.png"},
      {"IMG_0006.JPG", 0, false, false, "2023-06-06 09:30:00", "", false, "DSC_0042.JPG"},
      // Purged: the first from Recently Deleted, its thumbnail still in the backup.
      {"IMG_0007.JPG", 1, true, true, "2023-06-07 09:30:00", "2023-07-01 09:30:00", false, "IMG_0007.JPG"},
      {"IMG_0008.HEIC", 1, true, false, "2023-06-08 09:30:00", "", false, "IMG_0008.HEIC"},
      // Purged while the log held it: only an older frame keeps its row.
      {"IMG_0009.MOV", 1, true, false, "2023-06-09 09:30:00", "", false, "IMG_0009.MOV"},
  };
  ASSERT_EQ(roll.size(), 9u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(byName.count(c.name));
    const MediaFileRecord& r = *byName[c.name];
    EXPECT_EQ(r.deleted, c.deleted);
    ASSERT_TRUE(r.library);
    EXPECT_EQ(r.library->contentMissing, c.contentMissing);
    EXPECT_EQ(r.library->thumbnail, c.thumbnail);
    EXPECT_EQ(r.library->date, c.date);
    EXPECT_EQ(r.library->trashDate, c.trashDate);
    EXPECT_EQ(r.library->hidden, c.hidden);
    EXPECT_EQ(r.library->originalName, c.originalName);
    EXPECT_EQ(r.path.empty(), c.contentMissing && !c.thumbnail);
  }
  EXPECT_EQ(byName["IMG_0004.MOV"]->library->kind, 1);
  EXPECT_EQ(byName["IMG_0008.HEIC"]->library->originalSize, 1843200u);
}

INSTANTIATE_TEST_SUITE_P(Systems, CameraRollLibraryScanTest,
                         ::testing::Values(PhoneSystem::Ios13, PhoneSystem::Ios14, PhoneSystem::Ios17));

// Without a library the list is the walk's alone, every file live and
// undated; the category's status says the library is missing or could not
// be read.
TEST_F(CameraRollScanTest, WithoutALibraryTheListIsTheFilesAlone) {
  struct Case {
    const char* what;
    std::optional<PhoneSystem> system;
    std::function<void(const fs::path&)> damage;
    CategoryState state;
  };
  const auto overwrite = [](const fs::path& backup) {
    const fs::path library = backup / wellknown::kPhotos.substr(0, 2) / wellknown::kPhotos;
    ASSERT_TRUE(fs::exists(library));
    std::ofstream(library, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
  };
  const Case cases[] = {
      {"no library", std::nullopt, {}, CategoryState::Read},
      {"damaged library", PhoneSystem::Ios14, overwrite, CategoryState::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roll.clear();
    byName.clear();
    fs::remove_all(folder() / "backup");
    fs::remove_all(folder() / "appdata");
    ASSERT_NO_FATAL_FAILURE(scan(c.system, c.damage));
    ASSERT_EQ(roll.size(), std::size(kDemoFiles));
    for (const char* name : kDemoFiles) {
      ASSERT_TRUE(byName.count(name)) << name;
      EXPECT_EQ(byName[name]->deleted, 0);
      EXPECT_FALSE(byName[name]->library);
    }
    EXPECT_EQ(status.state, c.state);
    // Read or not, the status says the files come without the library's dates and deletions.
    EXPECT_NE(status.reason.find("Photos.sqlite"), std::string::npos) << status.reason;
  }
}

// A library cut short in the middle of its pages: read in part or not at
// all, never a crash, and the files are all listed still.
TEST_F(CameraRollScanTest, ALibraryCutShortLeavesEveryFileListed) {
  const auto cut = [](const fs::path& backup) {
    const fs::path library = backup / wellknown::kPhotos.substr(0, 2) / wellknown::kPhotos;
    ASSERT_TRUE(fs::exists(library));
    fs::resize_file(library, fs::file_size(library) / 2 + 100);
  };
  ASSERT_NO_FATAL_FAILURE(scan(PhoneSystem::Ios14, cut));
  for (const char* name : kDemoFiles) EXPECT_TRUE(byName.count(name)) << name;
  EXPECT_NE(status.state, CategoryState::Read);
  EXPECT_NE(status.reason.find("Photos.sqlite"), std::string::npos) << status.reason;
}

}  // namespace
}  // namespace fq::test
