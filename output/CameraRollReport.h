#pragma once
// The camera roll's report of a recovery, a CSV file and an HTML list: one
// line per picture the phone's photo library knows, purged ones included, so
// that what was deleted and when can be read even where no picture survives.
#include <string>
#include <string_view>

#include "engine/records/FileRecords.h"

namespace fq {

// "File Name,Original Name,Kind,Date,Status,Deleted On,Original Size,Copy", with its line feed.
std::string CameraRollCsvHeader();

// The line of `file` (which has library facts) with its line feed; `copy`
// is the name of the file written for it, empty when none was.
std::string CameraRollCsvLine(const MediaFileRecord& file, std::string_view copy);

// The HTML list's row of `file` (orange when deleted): the same cells, the
// copy as a link relative to the list, which lies beside the copies.
std::string CameraRollRow(const MediaFileRecord& file, std::string_view copy);

// "Normal", "Hidden", "Deleted", "Thumbnail only" or "Not in the backup".
std::string_view CameraRollStatusText(const MediaFileRecord& file);

}  // namespace fq
