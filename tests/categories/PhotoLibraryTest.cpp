// The photo library: its asset and attribute tables read by column name in
// every layout the builder writes and in the real schemas of iOS 13.3 and 14,
// and the join that marks the camera roll with what the library knows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/ResultCodes.h"
#include "engine/backup/FileId.h"
#include "engine/categories/CameraRollJoin.h"
#include "engine/categories/PhotoLibraryReader.h"
#include "tests/categories/PhoneFixture.h"
#include "tools/backupbuilder/PhotoLibraryDatabase.h"

namespace fq::test {
namespace {

namespace fs = std::filesystem;
using builder::PhoneSystem;

const fs::path kSchemas = fs::path(FERNQUILL_SHARED_DIR) / "corpora" / "ios-schemas";

const PhotoAssetRecord* FindAsset(const PhotoLibrary& library, std::string_view name, int32_t deleted) {
  const auto found =
      std::find_if(library.assets.begin(), library.assets.end(),
                   [&](const PhotoAssetRecord& a) { return a.fileName == name && a.deleted == deleted; });
  return found == library.assets.end() ? nullptr : &*found;
}

class PhotoLibraryLayoutTest : public PhoneFixture, public ::testing::WithParamInterface<PhoneSystem> {};

// Every row of the demo's library comes back: live ones with their flags,
// the purged ones from free space and from the log's older frame, and never
// the untrashed copy the move to Recently Deleted left behind.
TEST_P(PhotoLibraryLayoutTest, ReadsLiveAndPurgedAssetsByColumnName) {
  const auto recipe = builder::PhotoLibraryRecipe(GetParam(), builder::DemoPhotoLibrary());
  ASSERT_TRUE(recipe);
  const fs::path path = writeDatabase("Photos.sqlite", *recipe);
  ASSERT_TRUE(fs::exists(path.string() + "-wal"));
  PhotoLibrary library;
  ASSERT_EQ(ReadPhotoLibrary(path, library), kOk);

  const auto live = std::count_if(library.assets.begin(), library.assets.end(),
                                  [](const PhotoAssetRecord& a) { return a.deleted == 0; });
  EXPECT_EQ(live, 6);
  const PhotoAssetRecord* trashed = FindAsset(library, "IMG_0002.JPG", 0);
  ASSERT_NE(trashed, nullptr);
  EXPECT_TRUE(trashed->trashed);
  ASSERT_TRUE(trashed->trashedDate);
  EXPECT_DOUBLE_EQ(*trashed->trashedDate, 707304600.0 + 40 * 86400.0);
  EXPECT_EQ(FindAsset(library, "IMG_0002.JPG", 1), nullptr);  // its earlier copy is no deletion

  const PhotoAssetRecord* first = FindAsset(library, "IMG_0001.JPG", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->directory, "DCIM/100APPLE");
  EXPECT_EQ(first->rowId, 1);
  EXPECT_EQ(first->attributes, 1);
  ASSERT_TRUE(first->created);
  EXPECT_DOUBLE_EQ(*first->created, 707304600.25);
  EXPECT_FALSE(first->trashed);

  const PhotoAssetRecord* hidden = FindAsset(library, "IMG_0003.PNG", 0);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->hidden);
  const PhotoAssetRecord* video = FindAsset(library, "IMG_0004.MOV", 0);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->kind, 1);
  EXPECT_TRUE(video->favorite);

  for (const char* purged : {"IMG_0007.JPG", "IMG_0008.HEIC", "IMG_0009.MOV"}) {
    EXPECT_NE(FindAsset(library, purged, 1), nullptr) << purged;
    EXPECT_EQ(FindAsset(library, purged, 0), nullptr) << purged;
  }
  const PhotoAssetRecord* purgedFromTrash = FindAsset(library, "IMG_0007.JPG", 1);
  ASSERT_NE(purgedFromTrash, nullptr);
  EXPECT_TRUE(purgedFromTrash->trashed);
  EXPECT_TRUE(purgedFromTrash->trashedDate);

  std::map<int64_t, std::string> names;
  for (const auto& a : library.attributes)
    if (a.deleted == 0) names[a.asset] = a.originalName;
  EXPECT_EQ(names[3], "harbour at dusk.png");
  EXPECT_EQ(names[6], "DSC_0042.JPG");
}

INSTANTIATE_TEST_SUITE_P(Systems, PhotoLibraryLayoutTest,
                         ::testing::Values(PhoneSystem::Ios13, PhoneSystem::Ios14, PhoneSystem::Ios17));

TEST_F(PhoneFixture, APhotoLibraryWithoutAnAssetTableIsAFailedQuery) {
  const fs::path path = writeDatabase("Photos.sqlite", {"CREATE TABLE ZMOMENT (Z_PK INTEGER PRIMARY KEY);"});
  PhotoLibrary library;
  EXPECT_EQ(ReadPhotoLibrary(path, library), kQueryFailed);
  EXPECT_TRUE(library.assets.empty());
}

TEST_F(PhoneFixture, ADamagedOrMissingPhotoLibraryIsNotRead) {
  const fs::path junk = folder() / "junk.sqlite";
  std::ofstream(junk, std::ios::binary) << std::string(5000, 'x');
  PhotoLibrary library;
  EXPECT_NE(ReadPhotoLibrary(junk, library), kOk);
  EXPECT_NE(ReadPhotoLibrary(folder() / "absent.sqlite", library), kOk);
  EXPECT_TRUE(library.assets.empty());
}

// The real libraries' statements, replayed without their triggers (they call
// the phone's own functions) and the R-tree's shadow tables: the tables are
// found and read by name.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> StatementsWithoutTriggers(const std::string& schema) {
  std::vector<std::string> statements;
  std::istringstream lines(schema);
  std::string line;
  bool inTrigger = false;
  for (std::string current; std::getline(lines, line);) {
    // The shadow tables of an R-tree: its CREATE VIRTUAL TABLE makes them itself.
    if (line.starts_with("CREATE TABLE IF NOT EXISTS \"Z_RT_")) continue;
    if (line.starts_with("CREATE TRIGGER")) inTrigger = true;
    if (!inTrigger) current += line + "\n";
    // A trigger's body holds statements of its own: it ends at "END;".
    if (inTrigger) {
      if (line.ends_with("END;")) inTrigger = false;
      continue;
    }
    if (line.ends_with(";")) {
      statements.push_back(current);
      current.clear();
    }
  }
  return statements;
}

// The CREATE TABLE statement of `table` in a real schema file.
std::string RealTable(const std::string& schema, std::string_view table) {
  const std::string head = "CREATE TABLE " + std::string(table) + " (";
  std::istringstream lines(schema);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(head)) return line.substr(0, line.rfind(';'));
  }
  return {};
}

struct RealSchema {
  const char* file;
  PhoneSystem system;
};

class RealPhotoSchemaTest : public PhoneFixture, public ::testing::WithParamInterface<RealSchema> {};

TEST_P(RealPhotoSchemaTest, TheRealLibraryReplayedIsReadAndTheBuilderMatchesIt) {
  const fs::path file = kSchemas / GetParam().file;
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  const std::string schema = ReadText(file);
  const auto tables = builder::PhotoLibraryTablesOf(GetParam().system);
  ASSERT_TRUE(tables);
  // The builder writes these tables exactly as the phone declares them.
  EXPECT_EQ(RealTable(schema, tables->assetTable), tables->assetSql);
  EXPECT_EQ(RealTable(schema, "ZADDITIONALASSETATTRIBUTES"), tables->attributesSql);

  std::vector<std::string> statements = StatementsWithoutTriggers(schema);
  ASSERT_GT(statements.size(), 60u);
  const std::string assets(tables->assetTable);
  statements.push_back(
      "INSERT INTO " + assets +
      " (Z_PK, ZDIRECTORY, ZFILENAME, ZDATECREATED, ZTRASHEDSTATE, ZTRASHEDDATE, ZHIDDEN, "
      "ZADDITIONALATTRIBUTES, ZUUID) VALUES (1, 'DCIM/100APPLE', 'IMG_0100.HEIC', 600000000.5, "
      "1, 610000000, 0, 1, 'A'), (2, 'DCIM/100APPLE', 'IMG_0101.JPG', 600000100, 0, NULL, 1, "
      "2, 'B'), (3, 'DCIM/101APPLE', 'IMG_0102.JPG', 600000200, 0, NULL, 0, 3, 'C');");
  statements.push_back(
      "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, ZASSET, ZORIGINALFILENAME, ZORIGINALFILESIZE) VALUES "
      "(1, 1, 'holiday.heic', 123456), (2, 2, 'IMG_0101.JPG', 2000), (3, 3, 'gone.jpg', 777);");
  const fs::path path =
      writeDatabase("Photos.sqlite", statements, {"DELETE FROM " + assets + " WHERE Z_PK = 3;"});

  PhotoLibrary library;
  ASSERT_EQ(ReadPhotoLibrary(path, library), kOk);
  const PhotoAssetRecord* trashed = FindAsset(library, "IMG_0100.HEIC", 0);
  ASSERT_NE(trashed, nullptr);
  EXPECT_TRUE(trashed->trashed);
  EXPECT_DOUBLE_EQ(trashed->created.value_or(0), 600000000.5);
  EXPECT_DOUBLE_EQ(trashed->trashedDate.value_or(0), 610000000.0);  // a whole number, stored as an integer
  const PhotoAssetRecord* hidden = FindAsset(library, "IMG_0101.JPG", 0);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->hidden);
  const PhotoAssetRecord* purged = FindAsset(library, "IMG_0102.JPG", 1);
  ASSERT_NE(purged, nullptr);
  EXPECT_EQ(purged->directory, "DCIM/101APPLE");
  const auto holiday = std::find_if(library.attributes.begin(), library.attributes.end(),
                                    [](const AssetAttributesRecord& a) { return a.asset == 1; });
  ASSERT_NE(holiday, library.attributes.end());
  EXPECT_EQ(holiday->originalName, "holiday.heic");
  EXPECT_EQ(holiday->originalSize, 123456u);
}

INSTANTIATE_TEST_SUITE_P(Schemas, RealPhotoSchemaTest,
                         ::testing::Values(RealSchema{"photos-ios13.3.sql", PhoneSystem::Ios13},
                                           RealSchema{"photos-ios14.sql", PhoneSystem::Ios14}));

// The join, case by case: each asset row against the files the walk listed.
class CameraRollJoinTest : public PhoneFixture {
 protected:
  fs::path stored(std::string_view key) { return folder() / "backup" / FileIdOf(key); }
  // A camera-roll file the walk listed, with content on disk.
  MediaFileRecord file(const std::string& directory, const std::string& name) {
    const fs::path path = stored(CameraRollKeyOf(directory, name));
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(100, 'p');
    return {100, name, path};
  }
  ManifestEntry thumbnail(const std::string& shown, const std::string& name, size_t size) {
    const std::string key = "CameraRollDomain-Media/PhotoData/Thumbnails/V2/" + shown + "/" + name;
    const fs::path path = stored(key);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 't');
    ManifestEntry entry;
    entry.key = key;
    entry.fileId = FileIdOf(key);
    return entry;
  }
  static PhotoAssetRecord asset(int64_t pk, std::string name, int32_t deleted) {
    PhotoAssetRecord a;
    a.rowId = deleted ? 0 : pk;
    a.deleted = deleted;
    a.directory = "DCIM/100APPLE";
    a.fileName = std::move(name);
    a.created = 700000000.0 + static_cast<double>(pk);
    a.attributes = pk;
    return a;
  }
  ScopedTimeZone m_zone{"UTC"};
};

TEST_F(CameraRollJoinTest, MarksEachFileAsTheLibraryKnowsIt) {
  PhotoLibrary library;
  library.assets.push_back(asset(1, "IMG_0001.JPG", 0));  // live
  auto trashed = asset(2, "IMG_0002.JPG", 0);
  trashed.trashed = true;
  trashed.trashedDate = 700086400.0;
  library.assets.push_back(trashed);
  auto hidden = asset(3, "IMG_0003.JPG", 0);
  hidden.hidden = true;
  hidden.kind = 1;
  library.assets.push_back(hidden);
  library.assets.push_back(asset(4, "IMG_0004.JPG", 1));  // purged, its thumbnail kept
  library.assets.push_back(asset(5, "IMG_0005.JPG", 1));  // purged, nothing kept
  library.assets.push_back(asset(6, "IMG_0006.JPG", 1));  // purged, yet its file is in the backup
  library.assets.push_back(asset(7, "IMG_0007.JPG", 0));  // live, its file not in the backup
  auto olderCopy = asset(1, "IMG_0001.JPG", 1);           // an older copy of a live row
  library.assets.push_back(olderCopy);
  library.attributes.push_back({0, 1, 1, "beach.jpg", 5000});
  library.attributes.push_back({1, 0, 4, "kept.jpg", 2400000});  // carved: joined by its asset

  std::vector<MediaFileRecord> roll = {
      file("DCIM/100APPLE", "IMG_0001.JPG"), file("DCIM/100APPLE", "IMG_0002.JPG"),
      file("DCIM/100APPLE", "IMG_0003.JPG"), file("DCIM/100APPLE", "IMG_0006.JPG"),
      file("DCIM/100APPLE", "IMG_0099.JPG")};  // unknown to the library
  const std::vector<ManifestEntry> entries = {thumbnail("DCIM/100APPLE/IMG_0004.JPG", "5003.JPG", 300),
                                              thumbnail("DCIM/100APPLE/IMG_0004.JPG", "5005.JPG", 900),
                                              thumbnail("DCIM/100APPLE/IMG_0001.JPG", "5005.JPG", 900)};
  JoinPhotoLibrary(library, CameraRollFiles{entries, folder() / "backup", StorageLayout::Flat}, roll);

  std::map<std::string, const MediaFileRecord*> byName;
  for (const auto& r : roll) byName[r.name] = &r;
  ASSERT_EQ(roll.size(), 7u);
  EXPECT_FALSE(byName.count("IMG_0007.JPG"));

  struct Case {
    const char* name;
    int32_t deleted;
    bool library;
    bool contentMissing;
    bool thumbnail;
    const char* trashDate;
    bool hidden;
    const char* originalName;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", 0, true, false, false, "", false, "beach.jpg"},
      {"IMG_0002.JPG", 1, true, false, false, "2023-03-09 20:26:40", false, ""},
      {"IMG_0003.JPG", 0, true, false, false, "", true, ""},
      {"IMG_0004.JPG", 1, true, true, true, "", false, "kept.jpg"},
      {"IMG_0005.JPG", 1, true, true, false, "", false, ""},
      {"IMG_0006.JPG", 1, true, false, false, "", false, ""},
      {"IMG_0099.JPG", 0, false, false, false, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(byName.count(c.name));
    const MediaFileRecord& r = *byName[c.name];
    EXPECT_EQ(r.deleted, c.deleted);
    ASSERT_EQ(r.library.has_value(), c.library);
    if (!c.library) continue;
    EXPECT_EQ(r.library->contentMissing, c.contentMissing);
    EXPECT_EQ(r.library->thumbnail, c.thumbnail);
    EXPECT_EQ(r.library->trashDate, c.trashDate);
    EXPECT_EQ(r.library->hidden, c.hidden);
    EXPECT_EQ(r.library->originalName, c.originalName);
    EXPECT_FALSE(r.library->date.empty());
  }
  // The largest thumbnail stands for a purged picture; none is passed off as content elsewhere.
  EXPECT_EQ(byName["IMG_0004.JPG"]->size, 900u);
  EXPECT_EQ(byName["IMG_0004.JPG"]->path, stored("CameraRollDomain-Media/PhotoData/Thumbnails/V2/"
                                                 "DCIM/100APPLE/IMG_0004.JPG/5005.JPG"));
  EXPECT_EQ(byName["IMG_0004.JPG"]->library->originalSize, 2400000u);
  EXPECT_TRUE(byName["IMG_0005.JPG"]->path.empty());
  EXPECT_EQ(byName["IMG_0005.JPG"]->size, 0u);
  EXPECT_EQ(byName["IMG_0003.JPG"]->library->kind, 1);
  EXPECT_EQ(byName["IMG_0001.JPG"]->library->date, "2023-03-08 20:26:41");
  EXPECT_EQ(byName["IMG_0001.JPG"]->library->dateUnix, 978307200 + 700000001);
  EXPECT_TRUE(
      std::is_sorted(roll.begin(), roll.end(), [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST_F(CameraRollJoinTest, AnEmptyLibraryLeavesTheListAsTheWalkMadeIt) {
  std::vector<MediaFileRecord> roll = {file("DCIM/100APPLE", "IMG_0001.JPG")};
  const auto before = roll;
  const std::vector<ManifestEntry> entries;
  JoinPhotoLibrary(PhotoLibrary{}, CameraRollFiles{entries, folder() / "backup", StorageLayout::Flat}, roll);
  EXPECT_EQ(roll, before);
}

TEST(ThumbnailCopyName, NamesTheCopyAfterThePicture) {
  EXPECT_EQ(ThumbnailCopyName("IMG_0007.JPG"), "IMG_0007-thumbnail.jpg");
  EXPECT_EQ(ThumbnailCopyName("IMG_0007"), "IMG_0007-thumbnail.jpg");
  EXPECT_EQ(ThumbnailCopyName(".hidden"), ".hidden-thumbnail.jpg");
}

}  // namespace
}  // namespace fq::test
