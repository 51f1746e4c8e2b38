#include "engine/session/CategoryStatus.h"

#include <cstring>
#include <system_error>

#include "engine/ResultCodes.h"
#include "engine/sqlite/DatabaseCheck.h"

namespace fq {

std::string_view CategoryStateName(CategoryState state) {
  switch (state) {
    case CategoryState::Read:
      return "read";
    case CategoryState::Absent:
      return "absent";
    case CategoryState::Unreadable:
      return "unreadable";
    case CategoryState::Damaged:
      return "damaged";
  }
  return "unreadable";
}

CategoryStatus StatusOfDatabaseRead(const DatabaseFile& database, std::string_view what, int32_t result) {
  std::error_code ec;
  if (database.path.empty() || !std::filesystem::exists(database.path, ec)) {
    return {CategoryState::Absent, "the backup holds no " + std::string(what)};
  }
  const std::string name(what);
  // The database's own state: a reader's result may also speak of a second
  // database it joins (the address book that names senders).
  const DatabaseCheck check = CheckDatabaseFile(database);
  if (check.openResult == kInvalid || check.openResult == kShortRead) {
    return {CategoryState::Unreadable,
            name + " is not a database this program can read (damaged or not SQLite)"};
  }
  if (check.openResult > 0) return {CategoryState::Unreadable, name + ": " + std::strerror(check.openResult)};
  if (check.openResult != kOk) {
    return {CategoryState::Unreadable,
            name + " could not be read (code " + std::to_string(check.openResult) + ")"};
  }
  if (!check.damage.empty()) return {CategoryState::Damaged, name + " is damaged: " + check.damage};
  if (result == kQueryFailed) {
    return {CategoryState::Damaged, name + " lacks a table it needs, or the table cannot be read"};
  }
  return {};
}

void AddPurgedMessages(CategoryStatus& status, int64_t count) {
  if (count <= 0) return;
  const std::string note =
      std::to_string(count) + (count == 1 ? " message" : " messages") + " deleted for good: no text left";
  // A damaged or unreadable database keeps its reason first.
  status.reason = status.reason.empty() ? note : status.reason + "; " + note;
}

CategoryStatus NotesStatus(const DatabaseFile& legacy, const DatabaseFile& noteStore, int32_t result) {
  std::error_code ec;
  if (!noteStore.path.empty() && std::filesystem::exists(noteStore.path, ec)) {
    return StatusOfDatabaseRead(noteStore, "notes database (NoteStore.sqlite)", result);
  }
  if (!legacy.path.empty() && std::filesystem::exists(legacy.path, ec)) {
    return StatusOfDatabaseRead(legacy, "notes database (notes.sqlite)", result);
  }
  return {CategoryState::Absent, "the backup holds no notes database (NoteStore.sqlite or notes.sqlite)"};
}

}  // namespace fq
