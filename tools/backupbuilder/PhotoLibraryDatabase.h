#pragma once
// The phone's photo library (CameraRollDomain Media/PhotoData/Photos.sqlite)
// as iOS 13, 14 and 17 lay out its asset and attribute tables: the tables'
// real column lists, rows written into them, and purged rows left in free
// space and in the older frames of the write-ahead log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/backupbuilder/BackupBuilder.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"
#include "tools/backupbuilder/SqliteDatabaseBuilder.h"

namespace fq::builder {

// The two tables of a system's library, as CREATE TABLE statements.
struct PhotoLibraryTables {
  std::string_view assetTable;  // "ZGENERICASSET" before iOS 14, "ZASSET" from it
  std::string_view assetSql;
  std::string_view attributesSql;  // ZADDITIONALASSETATTRIBUTES
};

// iOS 13, 14 and 17 only; none for the systems whose libraries the builder does not write.
std::optional<PhotoLibraryTables> PhotoLibraryTablesOf(PhoneSystem system);

// One asset with its attributes row (Z_PK `pk` in both tables).
struct PhotoAssetRow {
  int64_t pk = 0;
  std::string directory = "DCIM/100APPLE";
  std::string fileName;
  double created = 0;  // seconds since 2001
  bool trashed = false;
  std::optional<double> trashedDate;
  int32_t kind = 0;  // 0 photo, 1 video
  bool hidden = false;
  bool favorite = false;
  std::string originalName;
  int64_t originalSize = 0;
};

struct PhotoLibraryContent {
  // A trashed one is written untrashed, then moved to Recently Deleted.
  std::vector<PhotoAssetRow> live;
  // Written and deleted again: their bytes stay in the file's free space.
  std::vector<PhotoAssetRow> purged;
  // Written and deleted in the log only: they survive in an older frame.
  std::vector<PhotoAssetRow> purgedInLog;
};

// The library of `content` in the layout of `system` (see PhotoLibraryTablesOf),
// kept in WAL mode with its log.
std::optional<SqliteRecipe> PhotoLibraryRecipe(PhoneSystem system, const PhotoLibraryContent& content);

// The demo's library: an asset for each camera-roll file (one in Recently
// Deleted, one hidden, a video, imported ones with their original names), a
// purged picture whose thumbnail the backup still holds, and purged ones without.
PhotoLibraryContent DemoPhotoLibrary();

// Adds the demo's library, and the thumbnail of its purged picture, for a
// system that keeps one; nothing for the others. False with `error` when it cannot be built.
bool AddDemoPhotoLibrary(BackupBuilder& b, PhoneSystem system, std::string* error = nullptr);

}  // namespace fq::builder
