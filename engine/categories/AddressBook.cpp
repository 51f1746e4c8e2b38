#include "engine/categories/AddressBook.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/categories/ContactsReader.h"
#include "engine/categories/TableDecoders.h"
#include "engine/sqlite/TableSchema.h"

namespace fq {
namespace {

constexpr const char* kContentTable = "ABPersonFullTextSearch_content";

std::string fullName(const std::string& first, const std::string& last) {
  return first.empty() || last.empty() ? first + last : first + " " + last;
}

// The multi-values of one person: numbers in identifier order, each once,
// and e-mail addresses.
struct PersonValues {
  std::vector<std::string> phones;
  std::vector<std::string> emails;
};

// Multi-values grouped by (person row id, deleted).
using ValuesByPerson = std::map<std::pair<int64_t, int32_t>, PersonValues>;

ValuesByPerson groupValues(std::vector<MultiValueRecord> values) {
  std::stable_sort(values.begin(), values.end(), [](const MultiValueRecord& a, const MultiValueRecord& b) {
    return a.identifier < b.identifier;
  });
  ValuesByPerson grouped;
  for (MultiValueRecord& v : values) {
    PersonValues& person = grouped[{v.recordId, v.deleted}];
    std::vector<std::string>& list = v.property == kPhoneProperty ? person.phones : person.emails;
    // A value found more than once (a deleted row's copies in free space and
    // the log) is listed once.
    if (std::find(list.begin(), list.end(), v.value) == list.end()) list.push_back(std::move(v.value));
  }
  return grouped;
}

std::string joined(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text.push_back(separator);
    text += item;
  }
  return text;
}

// Whether ten digits have the shape of a North American number without its
// country code (an area code not starting with 0 or 1).
bool isNorthAmericanShape(std::string_view digits) { return digits.size() == 10 && digits[0] >= '2'; }

// The spellings a number is looked up by, each followed by a space as in the
// content table: as spelled, its digits, and with a leading plus when spelled
// with one ("+33 7 56 17 92 07 33756179207 +33756179207 "). A number of the
// North American shape also gets the country code the content table of such
// a phone adds ("+15550104477"), as messages and calls address it.
std::string searchedSpellings(const std::vector<std::string>& phones) {
  std::string text;
  for (const std::string& phone : phones) {
    text += phone + ' ';
    const std::string digits = DialedDigits(phone);
    if (digits.empty()) continue;
    text += digits + ' ';
    const size_t first = phone.find_first_not_of(' ');
    if (first != std::string::npos && phone[first] == '+') {
      text += '+' + digits + ' ';
    } else if (isNorthAmericanShape(digits)) {
      text.append("+1").append(digits).append(" 1").append(digits).push_back(' ');
    }
  }
  return text;
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// The deleted numbers of a person no live row names whose spellings the phone
// text of a deleted content row begins its entries with: the content table
// puts each number's shown spelling first, then its other spellings. A row
// found in free space has lost its row id, so this is how its person's own
// spellings are known. nullptr when no such group of numbers is there.
const PersonValues* deletedNumbersSpelledIn(const ValuesByPerson& values, const std::set<int64_t>& live,
                                            std::string_view phoneText) {
  if (phoneText.empty()) return nullptr;
  for (const auto& [key, group] : values) {
    if (key.second == 0 || group.phones.empty() || live.count(key.first) != 0) continue;
    if (!startsWith(phoneText, group.phones.front() + ' ')) continue;
    const std::string text = ' ' + std::string(phoneText);
    const bool all = std::all_of(group.phones.begin(), group.phones.end(), [&](const std::string& phone) {
      return text.find(' ' + phone + ' ') != std::string::npos;
    });
    if (all) return &group;
  }
  return nullptr;
}

class Assembler {
 public:
  Assembler(PhoneText form, std::vector<ContactRecord>& out) : m_form(form), m_out(out) {}

  // A contact of the content table, with its numbers from ABMultiValue when
  // they are known (`own`).
  void addIndexed(ContactRecord contact, const PersonValues* own) {
    if (m_form == PhoneText::Listed) {
      if (contact.phone.empty() && contact.email.find('@') == std::string::npos) return;
      contact.phone = own != nullptr && !own->phones.empty() ? joined(own->phones, '\n')
                                                             : CleanPhoneSpellings(contact.phone);
    }
    m_out.push_back(std::move(contact));
  }

  // A person the content table lacks.
  void addPerson(const PersonRecord& person, const PersonValues* values) {
    ContactRecord contact;
    contact.deleted = person.deleted;
    contact.name = fullName(person.first, person.last);
    contact.company = person.organization;
    if (values != nullptr) {
      contact.phone =
          m_form == PhoneText::Listed ? joined(values->phones, '\n') : searchedSpellings(values->phones);
      contact.email = joined(values->emails, ' ');
    }
    if (m_form == PhoneText::Listed && contact.phone.empty() &&
        contact.email.find('@') == std::string::npos) {
      return;
    }
    m_out.push_back(std::move(contact));
  }

  static const PersonValues* find(const ValuesByPerson& values, int64_t rowId, int32_t deleted) {
    const auto found = values.find({rowId, deleted});
    return found == values.end() ? nullptr : &found->second;
  }

 private:
  PhoneText m_form;
  std::vector<ContactRecord>& m_out;
};

}  // namespace

int32_t DecodeAddressBook(SqliteFileReader& reader, PhoneText form, std::vector<ContactRecord>& out) {
  std::vector<ContactRecord> indexed;
  std::vector<int64_t> indexedIds;
  int32_t result = DecodeContactTableWithRowIds(reader, indexed, indexedIds);
  const bool hasContentTable = !FindTable(reader, kContentTable).sql.empty();
  std::vector<PersonRecord> people;
  if (const int32_t read = DecodePersonTable(reader, people); result == 0) result = read;
  std::vector<MultiValueRecord> rows;
  if (const int32_t read = DecodeMultiValueTable(reader, rows); result == 0) result = read;
  // The persons of deleted rows, in the order free space gave them.
  std::vector<int64_t> deletedOwners;
  std::set<int64_t> seenOwners;
  for (const MultiValueRecord& v : rows) {
    if (v.deleted != 0 && seenOwners.insert(v.recordId).second) deletedOwners.push_back(v.recordId);
  }
  const ValuesByPerson values = groupValues(std::move(rows));

  Assembler assembler(form, out);
  std::set<int64_t> liveIndexed;
  for (size_t i = 0; i < indexed.size(); ++i) {
    if (indexed[i].deleted == 0 && indexedIds[i] != 0) liveIndexed.insert(indexedIds[i]);
  }
  std::set<int64_t> livePersonIds = liveIndexed;
  for (const PersonRecord& p : people) {
    if (p.deleted == 0 && p.rowId != 0) livePersonIds.insert(p.rowId);
  }
  for (size_t i = 0; i < indexed.size(); ++i) {
    const int64_t rowId = indexedIds[i];
    const PersonValues* own = nullptr;
    if (rowId != 0) {
      own = Assembler::find(values, rowId, indexed[i].deleted);
    } else if (indexed[i].deleted != 0) {
      own = deletedNumbersSpelledIn(values, livePersonIds, indexed[i].phone);
    }
    assembler.addIndexed(std::move(indexed[i]), own);
  }

  // People by row id: live ones the content table lacks; without a content
  // table, deleted ones too, each once and never an earlier copy of one that
  // lives (the log and free space keep old versions of changed rows).
  std::set<int64_t> livePeople;
  std::set<std::tuple<std::string, std::string, std::string>> liveNames;
  for (const PersonRecord& p : people) {
    if (p.deleted == 0 && p.rowId != 0) {
      livePeople.insert(p.rowId);
      liveNames.emplace(p.first, p.last, p.organization);
    }
  }
  std::set<int64_t> knownPeople = livePeople;
  std::vector<const PersonRecord*> unnumbered;  // deleted, found without a row id
  for (const PersonRecord& p : people) {
    if (p.deleted == 0) {
      if (p.rowId != 0 && liveIndexed.count(p.rowId) == 0) {
        assembler.addPerson(p, Assembler::find(values, p.rowId, 0));
      }
      continue;
    }
    if (hasContentTable) continue;
    if (p.rowId == 0) {
      if (liveNames.count({p.first, p.last, p.organization}) == 0) unnumbered.push_back(&p);
      continue;
    }
    if (!knownPeople.insert(p.rowId).second) continue;
    assembler.addPerson(p, Assembler::find(values, p.rowId, 1));
  }
  if (hasContentTable) return result;

  // Deleted numbers whose person is nowhere by row id belong to people found
  // without one. Both tables' rows are written and freed person by person, so
  // free space gives the two in the same order: when there are as many such
  // people as such groups they pair up in that order; otherwise the numbers
  // are listed without a name.
  std::vector<const PersonValues*> orphans;
  for (const int64_t owner : deletedOwners) {
    if (knownPeople.count(owner) != 0) continue;
    if (const PersonValues* group = Assembler::find(values, owner, 1)) orphans.push_back(group);
  }
  if (orphans.size() == unnumbered.size()) {
    for (size_t i = 0; i < orphans.size(); ++i) assembler.addPerson(*unnumbered[i], orphans[i]);
    return result;
  }
  for (const PersonRecord* p : unnumbered) assembler.addPerson(*p, nullptr);
  for (const PersonValues* group : orphans) {
    PersonRecord nameless;
    nameless.deleted = 1;
    assembler.addPerson(nameless, group);
  }
  return result;
}

}  // namespace fq
