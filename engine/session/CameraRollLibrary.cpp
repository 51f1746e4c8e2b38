#include "engine/session/CameraRollLibrary.h"

#include <system_error>

#include "engine/backup/WellKnownDatabases.h"
#include "engine/categories/CameraRollJoin.h"
#include "engine/categories/PhotoLibraryReader.h"

namespace fq {

CategoryStatus MarkCameraRoll(const ManifestScanContext& ctx, std::vector<MediaFileRecord>& cameraRoll) {
  const DatabaseFile database(StoredFilePath(ctx.folder, wellknown::kPhotos, ctx.layout),
                              StoredFilePath(ctx.folder, wellknown::kPhotosLog, ctx.layout));
  std::error_code ec;
  if (database.path.empty() || !std::filesystem::is_regular_file(database.path, ec)) {
    // The files are still listed, as before; the status says what they lack.
    if (cameraRoll.empty()) return {};
    return {CategoryState::Read,
            "the backup holds no photo library (Photos.sqlite): the camera roll lists its files without "
            "the library's dates and deletions"};
  }
  PhotoLibrary library;
  const int32_t result = ReadPhotoLibrary(database, library);
  JoinPhotoLibrary(library, CameraRollFiles{ctx.entries, ctx.folder, ctx.layout}, cameraRoll);
  CategoryStatus status = StatusOfDatabaseRead(database, "photo library (Photos.sqlite)", result);
  if (status.state != CategoryState::Read && library.assets.empty()) {
    status.reason += "; the camera roll lists its files without the library's dates and deletions";
  }
  return status;
}

}  // namespace fq
