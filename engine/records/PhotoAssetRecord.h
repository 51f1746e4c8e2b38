#pragma once
// Rows of the phone's photo library (Photos.sqlite) as the decoders find
// them, live or in free space: assets (ZASSET, ZGENERICASSET before iOS 14)
// and their additional attributes (ZADDITIONALASSETATTRIBUTES).
#include <cstdint>
#include <optional>
#include <string>

namespace fq {

struct PhotoAssetRecord {
  int32_t deleted = 0;
  int64_t rowId = 0;                  // Z_PK; 0 for a row carved out of free space
  std::string directory;              // ZDIRECTORY, e.g. "DCIM/100APPLE"
  std::string fileName;               // ZFILENAME, e.g. "IMG_0001.JPG"
  std::optional<double> created;      // ZDATECREATED, seconds since 2001
  std::optional<double> trashedDate;  // ZTRASHEDDATE, seconds since 2001
  bool trashed = false;               // ZTRASHEDSTATE = 1
  int32_t kind = 0;                   // ZKIND: 0 photo, 1 video
  bool hidden = false;
  bool favorite = false;
  int64_t attributes = 0;  // ZADDITIONALATTRIBUTES: the attributes row's Z_PK; 0 none
  bool operator==(const PhotoAssetRecord&) const = default;
};

struct AssetAttributesRecord {
  int32_t deleted = 0;
  int64_t rowId = 0;          // Z_PK; 0 when carved
  int64_t asset = 0;          // ZASSET: the asset's Z_PK
  std::string originalName;   // ZORIGINALFILENAME
  uint64_t originalSize = 0;  // ZORIGINALFILESIZE
  bool operator==(const AssetAttributesRecord&) const = default;
};

}  // namespace fq
