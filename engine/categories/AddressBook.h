#pragma once
// The contacts of an address book of any era: the people of the full-text
// content table (iOS 6 and later), and those of ABPerson the content table
// lacks or, on older phones, has no place for, with their numbers and e-mail
// addresses from ABMultiValue. The contacts list and the name lookup of the
// messages and call history both read it.
#include <cstdint>
#include <vector>

#include "engine/records/ContactRecord.h"
#include "engine/sqlite/SqliteFileReader.h"

namespace fq {

// What a contact's phone text holds.
enum class PhoneText {
  // One line per number, as the phone spelled it; contacts with neither a
  // number nor an e-mail address are left out.
  Listed,
  // Every spelling a number may be looked up by (the content table's own
  // text where it has the person); every contact kept.
  Searched,
};

// Appends the contacts of the address book open in `reader` to `out`, those
// of the content table first, in reading order. Live people are joined to
// their numbers by row id. A content row found in free space without its row
// id takes the deleted numbers its phone text spells first; a person of
// ABPerson found so (only where there is no content table) is joined to the
// deleted numbers whose person is nowhere else when the two counts agree. 0, or the first page-read
// error of the tables (contacts so far are kept).
int32_t DecodeAddressBook(SqliteFileReader& reader, PhoneText form, std::vector<ContactRecord>& out);

}  // namespace fq
