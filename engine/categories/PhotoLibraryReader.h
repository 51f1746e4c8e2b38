#pragma once
// The phone's photo library (CameraRollDomain Media/PhotoData/Photos.sqlite,
// kept in WAL mode): its assets and their attributes, live and found in free
// space or in older frames of the log.
#include <cstdint>
#include <vector>

#include "engine/records/PhotoAssetRecord.h"
#include "engine/sqlite/DatabaseFile.h"

namespace fq {

struct PhotoLibrary {
  std::vector<PhotoAssetRecord> assets;
  std::vector<AssetAttributesRecord> attributes;
};

// Reads the assets (ZASSET from iOS 14 on, ZGENERICASSET before) and the
// additional attributes of `database`. 0; the open error of a file that
// cannot be read (ReaderOpenResult); kQueryFailed when it has neither asset
// table; or the page-read error that ended a table's free pages (rows so far are kept).
int32_t ReadPhotoLibrary(const DatabaseFile& database, PhotoLibrary& library);

}  // namespace fq
