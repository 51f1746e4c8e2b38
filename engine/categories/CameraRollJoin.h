#pragma once
// The camera roll marked with what the photo library knows: each file the
// library has an asset for gets its capture date, kind, original name and
// flags; a file in Recently Deleted, or whose asset row survives only in
// free space, is a deleted item; an asset row found in free space whose file
// is not in the backup is listed as a deleted picture without content (with
// a thumbnail of it when the backup holds one).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/ManifestEntry.h"
#include "engine/backup/StoredFilePath.h"
#include "engine/categories/PhotoLibraryReader.h"
#include "engine/records/FileRecords.h"

namespace fq {

// Where the camera roll's stored files lie: the files are found by the file
// ids of their keys, the thumbnails through the manifest.
struct CameraRollFiles {
  const std::vector<ManifestEntry>& entries;
  std::filesystem::path folder;
  StorageLayout layout;
};

// The key of an asset's file: "CameraRollDomain-Media/" + directory + "/" + name.
std::string CameraRollKeyOf(std::string_view directory, std::string_view fileName);

// Joins `library` into `cameraRoll` (sorted by name again when rows were added).
void JoinPhotoLibrary(const PhotoLibrary& library, const CameraRollFiles& files,
                      std::vector<MediaFileRecord>& cameraRoll);

// The name a purged picture's thumbnail is copied under: "IMG_0007-thumbnail.jpg".
std::string ThumbnailCopyName(std::string_view name);

}  // namespace fq
