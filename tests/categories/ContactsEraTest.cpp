// Contacts of every era of the address book: from the full-text table where
// it has the person, from ABPerson where it does not or is not there at all
// (iOS 5 and earlier), each number as the phone spelled it in ABMultiValue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ProgressState.h"
#include "engine/backup/WellKnownDatabases.h"
#include "engine/categories/CallHistoryReader.h"
#include "engine/categories/ContactsReader.h"
#include "engine/categories/MessagesReader.h"
#include "tests/categories/PhoneFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/backupbuilder/DemoBackup.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"

namespace fq::test {
namespace {

using builder::ContactRow;
using builder::PhoneSystem;
using Lines = std::vector<std::string>;

// A number as a phone of its country spells it, and the digits the full-text
// table adds after it (international, then national).
struct Spelling {
  const char* shown;
  const char* international;
  const char* national;
};

// Each with and without its country prefix; the spaces of the shown spelling
// are what the full-text table cannot tell from its own separators.
const Spelling kSpellings[] = {
    {"07 56 17 92 07", "33756179207", "0756179207"},    {"+33 7 56 17 92 07", "33756179207", "0756179207"},
    {"0151 23456789", "4915123456789", "015123456789"}, {"+49 151 23456789", "4915123456789", "015123456789"},
    {"07700 900123", "447700900123", "07700900123"},    {"+44 7700 900123", "447700900123", "07700900123"},
    {"(919) 888-7386", "19198887386", "9198887386"},    {"+1 (919) 888-7386", "19198887386", "9198887386"},
};

// The full-text table's phone text of the numbers: each in several spellings,
// the shown one first, every spelling followed by a space.
std::string indexText(const std::vector<Spelling>& numbers) {
  std::string text;
  for (const Spelling& s : numbers) {
    text += std::string(s.shown) + " +" + s.international + " " + s.international + " " + s.national + " ";
  }
  return text;
}

ContactRow person(int64_t id, const std::string& first, const std::string& last,
                  const std::vector<Spelling>& numbers) {
  ContactRow c;
  c.rowId = id;
  c.first = first;
  c.last = last;
  if (!numbers.empty()) c.phone = indexText(numbers);
  return c;
}

std::vector<std::string> shownOf(const std::vector<Spelling>& numbers) {
  std::vector<std::string> shown;
  for (const Spelling& s : numbers) shown.emplace_back(s.shown);
  return shown;
}

std::string line(const ContactRecord& c) {
  return std::to_string(c.deleted) + "|" + c.name + "|" + c.phone + "|" + c.email;
}

Lines sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct EraCase {
  const char* name;
  PhoneSystem system;
};

class ContactsEraTest : public PhoneFixture, public ::testing::WithParamInterface<EraCase> {
 protected:
  PhoneSystem system() const { return GetParam().system; }
  bool newerThan11() const { return system() > PhoneSystem::Ios8; }

  void add(const ContactRow& row, const std::vector<Spelling>& numbers) {
    for (std::string& s : builder::RealInsertContact(system(), row, shownOf(numbers))) {
      m_statements.push_back(std::move(s));
    }
  }

  std::filesystem::path write(std::vector<std::string> deletions = {}) {
    std::vector<std::string> statements = builder::RealContactTables(system());
    statements.insert(statements.end(), m_statements.begin(), m_statements.end());
    return writeDatabase("AddressBook.sqlitedb", statements, std::move(deletions));
  }

  Lines readLines(const std::filesystem::path& book) {
    std::vector<ContactRecord> contacts;
    int64_t highest = 0;
    EXPECT_EQ(readContacts(book, newerThan11(), contacts, highest), 0);
    Lines lines;
    for (const ContactRecord& c : contacts) lines.push_back(line(c));
    return sorted(lines);
  }

  // The deletions of a person: its rows in every table the era has.
  std::vector<std::string> deletionsOf(int64_t id) const {
    const std::string rowId = std::to_string(id);
    std::vector<std::string> deletions = {"DELETE FROM ABPerson WHERE ROWID = " + rowId,
                                          "DELETE FROM ABMultiValue WHERE record_id = " + rowId};
    if (!builder::IsFirstEra(system())) {
      deletions.push_back("DELETE FROM ABPersonFullTextSearch_content WHERE docid = " + rowId);
    }
    return deletions;
  }

  std::vector<std::string> m_statements;
};

// Every contact with a phone listed with its number as spelled, the deleted
// one found in free space with its number.
TEST_P(ContactsEraTest, ListsEveryNumberAsSpelledAndTheDeletedPerson) {
  Lines expected;
  int64_t id = 1;
  for (const Spelling& s : kSpellings) {
    const std::string first = "Person" + std::to_string(id);
    add(person(id, first, "Spelled", {s}), {s});
    expected.push_back("0|" + first + " Spelled|" + s.shown + "|");
    ++id;
  }
  // Two numbers, listed in the order of their identifiers.
  add(person(20, "Two", "Numbers", {kSpellings[0], kSpellings[2]}), {kSpellings[0], kSpellings[2]});
  expected.emplace_back(std::string("0|Two Numbers|") + kSpellings[0].shown + "\n" + kSpellings[2].shown +
                        "|");
  // Only an e-mail address.
  ContactRow mailOnly = person(21, "Mail", "Only", {});
  mailOnly.email = "mail.only@example.com";
  add(mailOnly, {});
  expected.emplace_back("0|Mail Only||mail.only@example.com");
  // Deleted: found in free space (the full-text row, where there is one,
  // without its row id, so its number is the full-text table's shown one).
  const Spelling gone = {"(555) 010-7711", "15550107711", "5550107711"};
  add(person(30, "Jordan", "Blake", {gone}), {gone});
  expected.emplace_back("1|Jordan Blake|(555) 010-7711|");

  // Deleted with a spelling the full-text table's own text cannot give back
  // (the digits of "(0)" are in no other spelling): from ABMultiValue's
  // deleted rows in every era.
  const Spelling trunk = {"+33 (0)7 56 17 92 07", "33756179207", "0756179207"};
  add(person(31, "Jeanne", "Gone", {trunk}), {trunk});
  expected.emplace_back("1|Jeanne Gone|+33 (0)7 56 17 92 07|");

  std::vector<std::string> deletions = deletionsOf(30);
  for (std::string& d : deletionsOf(31)) deletions.push_back(std::move(d));
  EXPECT_EQ(readLines(write(deletions)), sorted(expected));
}

// A person's numbers in the order of their identifiers, not of their rows,
// each once.
TEST_P(ContactsEraTest, NumbersFollowTheirIdentifiersEachOnce) {
  add(person(1, "Ada", "Lovelace", {kSpellings[4], kSpellings[6]}), {});
  m_statements.push_back(
      "INSERT INTO ABMultiValue (record_id, property, identifier, value) VALUES (1, 3, 2, '(919) 888-7386')");
  m_statements.push_back(
      "INSERT INTO ABMultiValue (record_id, property, identifier, value) VALUES (1, 3, 0, '07700 900123')");
  m_statements.push_back(
      "INSERT INTO ABMultiValue (record_id, property, identifier, value) VALUES (1, 3, 1, '(919) 888-7386')");
  EXPECT_EQ(readLines(write()), (Lines{"0|Ada Lovelace|07700 900123\n(919) 888-7386|"}));
}

// Several people deleted at once each keep their own number (found without
// their row ids, people and numbers are paired by the order free space gives).
TEST_P(ContactsEraTest, ManyDeletedPeopleKeepTheirOwnNumbers) {
  Lines expected;
  std::vector<std::string> deletions;
  for (int i = 1; i <= 24; ++i) {
    const std::string digits = std::to_string(1000 + i);
    const std::string national = "5550" + digits.substr(1) + "00";
    const std::string international = "1" + national;
    const std::string shown = "+1 555 0" + digits.substr(1) + " 00";
    const Spelling s = {shown.c_str(), international.c_str(), national.c_str()};
    const std::string first = "Person" + std::to_string(i);
    add(person(i, first, "Many", {s}), {s});
    const bool gone = i % 5 == 0 || i == 9;
    expected.push_back(std::string(gone ? "1" : "0") + "|" + first + " Many|" + shown + "|");
    if (gone) {
      for (std::string& d : deletionsOf(i)) deletions.push_back(std::move(d));
    }
  }
  EXPECT_EQ(readLines(write(deletions)), sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Eras, ContactsEraTest,
                         ::testing::Values(EraCase{"ios4", PhoneSystem::Ios4},
                                           EraCase{"ios5", PhoneSystem::Ios5},
                                           EraCase{"ios8", PhoneSystem::Ios8},
                                           EraCase{"ios17", PhoneSystem::Ios17}),
                         [](const ::testing::TestParamInfo<EraCase>& info) { return info.param.name; });

// From iOS 6 on, a person the full-text table lacks is read from ABPerson.
class ContactsMissingFromIndexTest : public PhoneFixture {};

TEST_F(ContactsMissingFromIndexTest, PersonWithoutAFullTextRowIsListed) {
  std::vector<std::string> statements = builder::RealContactTables(PhoneSystem::Ios17);
  const auto add = [&](const ContactRow& row, const std::vector<std::string>& numbers, bool indexed) {
    std::vector<std::string> rows = builder::RealInsertContact(PhoneSystem::Ios17, row, numbers);
    // The first statement is the full-text row.
    if (!indexed) rows.erase(rows.begin());
    statements.insert(statements.end(), rows.begin(), rows.end());
  };
  add(person(1, "In", "Index", {kSpellings[6]}), {kSpellings[6].shown}, true);
  add(person(2, "Not", "Indexed", {kSpellings[0]}), {kSpellings[0].shown}, false);
  ContactRow mailOnly = person(3, "Mail", "Unindexed", {});
  mailOnly.email = "unindexed@example.com";
  add(mailOnly, {}, false);
  add(person(4, "No", "Means", {}), {}, false);  // no number, no mail: not listed

  std::vector<ContactRecord> contacts;
  int64_t highest = 0;
  ASSERT_EQ(readContacts(writeDatabase("AddressBook.sqlitedb", statements), true, contacts, highest), 0);
  Lines lines;
  for (const ContactRecord& c : contacts) lines.push_back(line(c));
  EXPECT_EQ(lines, (Lines{"0|In Index|(919) 888-7386|", "0|Mail Unindexed||unindexed@example.com",
                          "0|Not Indexed|07 56 17 92 07|"}));
}

// The call history names callers from the same contacts, so a first-era book
// names them too: by the number as spelled, its digits and, for a number of
// the North American shape, with its country code.
TEST_F(ContactsMissingFromIndexTest, CallsAreNamedFromAFirstEraBook) {
  std::vector<std::string> book = builder::RealContactTables(PhoneSystem::Ios5);
  for (const auto& [id, first, number] :
       {std::tuple{1, "Mia", "(555) 010-4477"}, std::tuple{2, "Sam", "+33 7 56 17 92 07"}}) {
    ContactRow row = person(id, first, "Caller", {});
    for (std::string& s : builder::RealInsertContact(PhoneSystem::Ios5, row, {number})) book.push_back(s);
  }
  const auto addressBook = writeDatabase("AddressBook.sqlitedb", book);
  std::vector<std::string> history = {builder::RealCallTable(PhoneSystem::Ios8)};
  const char* numbers[] = {"+15550104477", "5550104477", "+33756179207", "+15550000000"};
  int64_t rowId = 1;
  for (const char* number : numbers) {
    builder::CallRow call;
    call.rowId = rowId;
    call.number = number;
    call.unixSeconds = 1551430800 + 60 * rowId++;
    history.push_back(builder::RealInsertCall(PhoneSystem::Ios8, call));
  }
  std::vector<CallRecord> calls;
  ASSERT_EQ(readCalls(writeDatabase("call_history.db", history), addressBook, false, calls), 0);
  std::map<std::string, std::string> names;
  for (const CallRecord& c : calls) names[c.number] = c.name;
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"+15550104477", "Mia Caller"},
                                                       {"5550104477", "Mia Caller"},
                                                       {"+33756179207", "Sam Caller"},
                                                       {"+15550000000", ""}}));
}

// The demo backup of the first iPhones' systems: its contacts come from
// ABPerson, Jordan (deleted) from free space with his number, and the
// messages name their senders from the same contacts.
class FirstEraDemoTest : public ::testing::TestWithParam<EraCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(
        builder::WriteDemoBackup(m_dir.path(), builder::ManifestFormat::Db, &error, GetParam().system))
        << error;
  }
  std::filesystem::path stored(std::string_view fileId) const {
    return m_dir.path() / std::string(fileId.substr(0, 2)) / std::string(fileId);
  }

  testsupport::TempFolder m_dir;
};

TEST_P(FirstEraDemoTest, ContactsAndMessageSendersAreNamed) {
  std::vector<ContactRecord> contacts;
  int64_t highest = 0;
  ASSERT_EQ(readContacts(stored(wellknown::kAddressBook), false, contacts, highest), 0);
  Lines lines;
  for (const ContactRecord& c : contacts) lines.push_back(line(c));
  EXPECT_EQ(sorted(lines),
            sorted({"0|Alex Rivers||alex.rivers@example.com",
                    "0|Dr. Priya Natarajan|(555) 016-3300|priya@clinic.example.com",
                    "0|Mia Chen|(555) 010-4477|mia.chen@example.com", "0|No Name|(555) 014-2200|",
                    "0|Sam Ortiz|(555) 010-9876|", "1|Jordan Blake|(555) 010-7711|"}));

  ConversationMap conversations;
  ASSERT_EQ(readMessages(stored(wellknown::kSms), stored(wellknown::kAddressBook), false, ProgressState{},
                         conversations, highest),
            0);
  std::set<std::pair<std::string, std::string>> senders;
  for (const auto& [handle, messages] : conversations) {
    for (const MessageRecord& m : messages) senders.emplace(m.address, m.contactName);
  }
  EXPECT_EQ(senders, (std::set<std::pair<std::string, std::string>>{{"+15550104477", "Mia Chen"},
                                                                    {"+15550107711", "Jordan Blake"},
                                                                    {"+15550109876", "Sam Ortiz"},
                                                                    {"alex.rivers@example.com", ""}}));
}

INSTANTIATE_TEST_SUITE_P(Eras, FirstEraDemoTest,
                         ::testing::Values(EraCase{"ios4", PhoneSystem::Ios4},
                                           EraCase{"ios5", PhoneSystem::Ios5}),
                         [](const ::testing::TestParamInfo<EraCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fq::test
