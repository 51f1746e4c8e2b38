#pragma once
// Whether a category's database was read: read, absent from the backup,
// unreadable (with the system's reason) or damaged (read in part). A category
// that shows 0 items for any reason but "read" says so.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/sqlite/DatabaseFile.h"

namespace fq {

enum class CategoryState { Read, Absent, Unreadable, Damaged };

struct CategoryStatus {
  CategoryState state = CategoryState::Read;
  std::string reason;  // empty when read, unless a note on what was read
  bool operator==(const CategoryStatus&) const = default;
};

// "read", "absent", "unreadable", "damaged": the words of the scan's JSON.
std::string_view CategoryStateName(CategoryState state);

// The status of a category read from `database` with its log (empty when
// the backup has none) by a reader that answered `result`; `what` names the file for a person.
CategoryStatus StatusOfDatabaseRead(const DatabaseFile& database, std::string_view what, int32_t result);

// Notes on the message database that `count` messages were deleted for good
// with nothing of them left (their guids alone are listed); nothing for 0.
void AddPurgedMessages(CategoryStatus& status, int64_t count);

// Notes live in NoteStore.sqlite since iOS 9 and in notes.sqlite before: the
// status is that of the store the phone uses, NoteStore when it is there.
CategoryStatus NotesStatus(const DatabaseFile& legacy, const DatabaseFile& noteStore, int32_t result);

}  // namespace fq
