#pragma once
// Stored files found through the manifest: media, message attachments and
// application files. Names are UTF-8; size is the low 32 bits of the file size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace fq {

// What the phone's photo library (Photos.sqlite) says of a camera-roll item.
struct PhotoLibraryFacts {
  std::string date;          // capture date text; empty when the row has none
  int64_t dateUnix = 0;      // the same in seconds since 1970, for the copy's time; 0 unknown
  std::string trashDate;     // when it went to Recently Deleted; empty when it did not
  std::string originalName;  // the name it was imported under; empty when unknown
  int32_t kind = 0;          // 0 photo, 1 video
  bool hidden = false;
  bool favorite = false;
  // Purged: the library's row survives, the picture is not in the backup.
  // The record's path is then a thumbnail of it (`thumbnail`) or empty.
  bool contentMissing = false;
  bool thumbnail = false;
  uint64_t originalSize = 0;  // the picture's size as the library recorded it; 0 unknown
  bool operator==(const PhotoLibraryFacts&) const = default;
};

struct MediaFileRecord {  // camera roll, photo stream, WhatsApp attachments
  MediaFileRecord() = default;
  MediaFileRecord(uint32_t fileSize, std::string fileName, std::filesystem::path filePath)
      : size(fileSize), name(std::move(fileName)), path(std::move(filePath)) {}

  uint32_t size = 0;
  std::string name;
  std::filesystem::path path;
  // Camera roll only: 1 for a picture in Recently Deleted or already purged.
  int32_t deleted = 0;
  // Camera roll only, when the photo library knows the file; never set on the other lists.
  std::optional<PhotoLibraryFacts> library;
  bool operator==(const MediaFileRecord&) const = default;
};

struct AttachmentFileRecord {  // message attachments
  uint32_t reserved = 0;       // always 0
  uint32_t size = 0;
  std::string name;
  std::filesystem::path path;
  bool operator==(const AttachmentFileRecord&) const = default;
};

struct AppFileRecord {  // application photos and videos
  uint32_t size = 0;
  std::string appName;
  std::string name;
  std::filesystem::path path;
  bool operator==(const AppFileRecord&) const = default;
};

}  // namespace fq
