#pragma once
// The camera roll's second step: the phone's photo library read and joined
// into the files the manifest walk listed (see CameraRollJoin.h).
#include <vector>

#include "engine/media/ManifestScans.h"
#include "engine/records/FileRecords.h"
#include "engine/session/CategoryStatus.h"

namespace fq {

// Reads the photo library of the backup `ctx` walks and joins it into
// `cameraRoll`. The camera roll's status: read when the library was read, or
// when the backup has none (older systems keep none: the list is then the
// walk's alone, and the status's note says so); else why the library could
// not be read, or was read in part.
CategoryStatus MarkCameraRoll(const ManifestScanContext& ctx, std::vector<MediaFileRecord>& cameraRoll);

}  // namespace fq
