#pragma once
// The contacts of the address book, live and deleted, each number as the
// phone spelled it; and the raw dump of its full-text content table
// (Contacts.csv).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/ContactRecord.h"
#include "engine/sqlite/DatabaseFile.h"

namespace fq {

// Reads the address book into `contacts` (see AddressBook.h; sorted by name,
// contacts with neither a phone nor an e-mail address dropped) and stores the highest
// contact row id seen into `highestRowId`. 0 or the open error.
int32_t readContacts(const DatabaseFile& addressBookPath, bool newerThan11,
                     std::vector<ContactRecord>& contacts, int64_t& highestRowId);

// One line per number of the space-separated phone text the index holds
// ("(919) 888-7386 +19198887386 9198887386 "): each number once, whole, as
// the phone spells it first; the index's other spellings of it and numbers of
// fewer than seven digits are left out. Only text followed by a space counts.
std::string CleanPhoneSpellings(std::string_view phoneText);

// The digits a spelling dials: letters count as their keypad digit
// ("1-800-MY-APPLE" is 18006927753).
std::string DialedDigits(std::string_view spelling);

// Appends one line per decodable content-table row to `csvPath` (ABPerson's
// rows where the address book has no content table); rows without a row id
// continue from `highestRowId`. 0 or an open error.
int32_t writeContactsCsv(const DatabaseFile& addressBookPath, const std::filesystem::path& csvPath,
                         int64_t highestRowId);

}  // namespace fq
