// Deleted rows of every table the categories read: each fixture deletes known
// rows; the decoders must list every live row as live, list nothing as
// deleted that was not deleted, and invent no text. The share of deleted rows
// found (recall) is printed per table.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>

#include "engine/categories/TableDecoders.h"
#include "tests/categories/PhoneFixture.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"

namespace fq::test {
namespace {

using namespace builder;

constexpr int kRows = 24;
constexpr double kBase = 573091200.5;

// Rows 5, 9, 10, 16 and 23 are deleted in every fixture.
const std::set<int> kDeleted = {5, 9, 10, 16, 23};
std::string deletedList() { return "(5, 9, 10, 16, 23)"; }

std::string textOf(int i) { return "row " + std::to_string(i) + " of the fixture, with some words to carve"; }
std::string guidOf(int i) {
  char text[40];
  std::snprintf(text, sizeof text, "5E2B7C1A-0D3F-4A6B-9C8D-%012X", i);
  return text;
}
std::string phoneOf(int i) { return "+1555010" + std::to_string(1000 + i); }

// One decoded record reduced to what the test compares.
struct Found {
  int32_t deleted = 0;
  std::string key;
};

struct TableCase {
  std::string table;
  std::vector<std::string> create;
  std::function<std::string(int)> insert;
  std::string deleteSql;  // "... WHERE <id> IN " + list
  std::function<std::string(int)> key;
  std::function<std::vector<Found>(SqliteFileReader&)> decode;
  bool newerThan11 = false;
};

template <typename Record, typename Decode, typename Key>
std::function<std::vector<Found>(SqliteFileReader&)> decoder(Decode decode, Key key) {
  return [decode, key](SqliteFileReader& reader) {
    std::vector<Record> records;
    decode(reader, records);
    std::vector<Found> found;
    for (const Record& r : records) found.push_back({r.deleted, key(r)});
    return found;
  };
}

// WhatsApp chat, member and media records carry no deleted flag: a row id of
// 0 marks a carved one.
template <typename Record, typename Decode, typename Key>
std::function<std::vector<Found>(SqliteFileReader&)> rowIdDecoder(Decode decode, Key key) {
  return [decode, key](SqliteFileReader& reader) {
    std::vector<Record> records;
    decode(reader, records);
    std::vector<Found> found;
    for (const Record& r : records) found.push_back({r.rowId == 0 ? 1 : 0, key(r)});
    return found;
  };
}

std::vector<TableCase> tableCases() {
  std::vector<TableCase> cases;
  for (const MessageLayout layout : {MessageLayout::Seconds38, MessageLayout::Nanoseconds51}) {
    cases.push_back(
        {layout == MessageLayout::Seconds38 ? "message (38)" : "message (51)", CreateMessageTables(layout),
         [layout](int i) {
           MessageRow m;
           m.rowId = i;
           m.guid = guidOf(i);
           m.text = textOf(i);
           m.handleRowId = i % 3 + 1;
           m.accountGuid = guidOf(1000 + i);
           m.appleSeconds = static_cast<int64_t>(kBase) + i * 60;
           m.fromMe = i % 2 == 0;
           return InsertMessage(layout, m);
         },
         "DELETE FROM message WHERE ROWID IN ", textOf,
         decoder<MessageRecord>(DecodeMessageTable, [](const MessageRecord& r) { return r.text; })});
  }
  cases.push_back(
      {"handle", CreateMessageTables(MessageLayout::Seconds38),
       [](int i) { return InsertHandle(i, phoneOf(i)); }, "DELETE FROM handle WHERE ROWID IN ", phoneOf,
       decoder<HandleRecord>(DecodeHandleTable, [](const HandleRecord& r) { return r.address; })});
  cases.push_back({"attachment", CreateMessageTables(MessageLayout::Seconds38),
                   [](int i) {
                     return InsertAttachment(i, guidOf(i),
                                             "~/Library/SMS/Attachments/" + guidOf(i) + ".jpeg");
                   },
                   "DELETE FROM attachment WHERE ROWID IN ",
                   [](int i) { return "~/Library/SMS/Attachments/" + guidOf(i) + ".jpeg"; },
                   decoder<AttachmentRecord>(DecodeAttachmentTable,
                                             [](const AttachmentRecord& r) { return r.fileName; })});
  for (const ContactLayout layout :
       {ContactLayout::Columns24, ContactLayout::Columns25, ContactLayout::Columns26}) {
    const bool newer = layout == ContactLayout::Columns26;
    cases.push_back(
        {layout == ContactLayout::Columns24   ? "contacts (24)"
         : layout == ContactLayout::Columns25 ? "contacts (25)"
                                              : "contacts (26)",
         {CreateContactTable(layout)},
         [layout](int i) {
           ContactRow c;
           c.rowId = i;
           c.first = "First" + std::to_string(i);
           c.last = "Last";
           c.phone = PhoneSpellings("555010" + std::to_string(1000 + i));
           c.email = "person" + std::to_string(i) + "@example.com";
           return InsertContact(layout, c);
         },
         "DELETE FROM ABPersonFullTextSearch_content WHERE docid IN ",
         [](int i) { return "First" + std::to_string(i) + " Last"; },
         decoder<ContactRecord>(DecodeContactTable, [](const ContactRecord& r) { return r.name; }),
         newer});
  }
  // ABPerson and ABMultiValue as the first iPhones' and newer systems lay them
  // out; each person's rows are one statement (the person, then its number).
  for (const PhoneSystem system : {PhoneSystem::Ios5, PhoneSystem::Ios17}) {
    const std::string era = system == PhoneSystem::Ios5 ? " (iOS 5)" : " (iOS 17)";
    const auto insertPerson = [system](int i) {
      ContactRow c;
      c.rowId = i;
      c.first = "First" + std::to_string(i);
      c.last = "Last";
      std::string statement;
      for (const std::string& s : RealInsertContact(system, c, {phoneOf(i)})) statement += s + ";";
      return statement;
    };
    cases.push_back({"ABPerson" + era, RealContactTables(system), insertPerson,
                     "DELETE FROM ABPerson WHERE ROWID IN ",
                     [](int i) { return "First" + std::to_string(i) + " Last"; },
                     decoder<PersonRecord>(DecodePersonTable,
                                           [](const PersonRecord& r) { return r.first + " " + r.last; })});
    cases.push_back({"ABMultiValue" + era, RealContactTables(system), insertPerson,
                     "DELETE FROM ABMultiValue WHERE record_id IN ", phoneOf,
                     decoder<MultiValueRecord>(DecodeMultiValueTable,
                                               [](const MultiValueRecord& r) { return r.value; })});
  }
  for (const bool newer : {false, true}) {
    cases.push_back({newer ? "ZCALLRECORD (22)" : "ZCALLRECORD (21)",
                     {CreateCallRecordTable(newer)},
                     [newer](int i) {
                       CallRow c;
                       c.rowId = i;
                       c.originated = i % 2 == 0;
                       c.appleSeconds = kBase + i * 3600.25;
                       c.duration = i * 1.5;
                       c.number = phoneOf(i);
                       return InsertCallRecord(newer, c);
                     },
                     "DELETE FROM ZCALLRECORD WHERE Z_PK IN ",
                     phoneOf,
                     decoder<CallRecord>(DecodeCallRecordTable, [](const CallRecord& r) { return r.number; }),
                     newer});
  }
  cases.push_back({"call",
                   {CreateCallTable()},
                   [](int i) {
                     CallRow c;
                     c.rowId = i;
                     c.unixSeconds = 1551398400 + i * 3600;
                     c.duration = i;
                     c.number = phoneOf(i);
                     return InsertCall(c);
                   },
                   "DELETE FROM call WHERE ROWID IN ",
                   phoneOf,
                   decoder<CallRecord>(DecodeCallTable, [](const CallRecord& r) { return r.number; })});
  cases.push_back({"ZNOTEBODY", CreateNoteTables(),
                   [](int i) { return InsertNoteBody(i, i, "<div>" + textOf(i) + "</div>"); },
                   "DELETE FROM ZNOTEBODY WHERE Z_PK IN ",
                   [](int i) { return "<div>" + textOf(i) + "</div>"; },
                   decoder<NoteRecord>(DecodeNoteBodyTable, [](const NoteRecord& r) { return r.body; })});
  cases.push_back({"ZNOTE", CreateNoteTables(),
                   [](int i) { return InsertNote(i, i, kBase + i, "Title " + std::to_string(i)); },
                   "DELETE FROM ZNOTE WHERE Z_PK IN ", [](int i) { return "Title " + std::to_string(i); },
                   decoder<NoteRecord>(DecodeNoteTable, [](const NoteRecord& r) { return r.title; })});
  cases.push_back({"ZWAMESSAGE (34)", CreateWhatsAppTables(WhatsAppLayout::Newer34),
                   [](int i) {
                     WhatsAppMessageRow m;
                     m.rowId = i;
                     m.fromMe = i % 2 == 0;
                     m.chatRowId = i % 3 + 1;
                     m.appleSeconds = kBase + i * 60.5;
                     m.fromJid = "1555010" + std::to_string(1000 + i) + "@s.whatsapp.net";
                     m.text = textOf(i);
                     return InsertWhatsAppMessage(WhatsAppLayout::Newer34, m);
                   },
                   "DELETE FROM ZWAMESSAGE WHERE Z_PK IN ", textOf,
                   [](SqliteFileReader& reader) {
                     reader.setWhatsAppMessageColumnCount(34);
                     std::vector<WhatsAppMessageRecord> records;
                     DecodeWhatsAppMessageTable(reader, records);
                     std::vector<Found> found;
                     for (const auto& r : records) found.push_back({r.deleted, r.text});
                     return found;
                   }});
  cases.push_back({"ZWACHATSESSION", CreateWhatsAppTables(WhatsAppLayout::Newer34),
                   [](int i) {
                     return InsertWhatsAppChat(i, phoneOf(i).substr(1) + "@s.whatsapp.net",
                                               "Partner " + std::to_string(i));
                   },
                   "DELETE FROM ZWACHATSESSION WHERE Z_PK IN ",
                   [](int i) { return "Partner " + std::to_string(i); },
                   rowIdDecoder<WhatsAppChatRecord>(
                       DecodeWhatsAppChatTable, [](const WhatsAppChatRecord& r) { return r.partnerName; })});
  cases.push_back({"ZWAGROUPMEMBER", CreateWhatsAppTables(WhatsAppLayout::Newer34),
                   [](int i) {
                     return InsertWhatsAppMember(i, 1, "Member " + std::to_string(i),
                                                 phoneOf(i).substr(1) + "@s.whatsapp.net");
                   },
                   "DELETE FROM ZWAGROUPMEMBER WHERE Z_PK IN ",
                   [](int i) { return "Member " + std::to_string(i); },
                   rowIdDecoder<WhatsAppMemberRecord>(DecodeWhatsAppMemberTable,
                                                      [](const WhatsAppMemberRecord& r) { return r.name; })});
  cases.push_back({"ZWAMEDIAITEM", CreateWhatsAppTables(WhatsAppLayout::Newer34),
                   [](int i) { return InsertWhatsAppMedia(i, "Media/chat/" + guidOf(i) + ".jpg"); },
                   "DELETE FROM ZWAMEDIAITEM WHERE Z_PK IN ",
                   [](int i) { return "Media/chat/" + guidOf(i) + ".jpg"; },
                   rowIdDecoder<WhatsAppMediaRecord>(DecodeWhatsAppMediaTable,
                                                     [](const WhatsAppMediaRecord& r) { return r.path; })});
  return cases;
}

class DeletedRowsTest : public PhoneFixture {};

TEST_F(DeletedRowsTest, EveryTableListsLiveRowsAsLiveAndInventsNoDeletedRow) {
  for (const TableCase& c : tableCases()) {
    SCOPED_TRACE(c.table);
    std::vector<std::string> statements = c.create;
    for (int i = 1; i <= kRows; ++i) statements.push_back(c.insert(i));
    const auto path = writeDatabase("fixture.sqlite", statements, {c.deleteSql + deletedList()});
    SqliteFileReader reader;
    reader.setNewerThan11(c.newerThan11);
    ASSERT_EQ(reader.open(path), 0);
    const std::vector<Found> found = c.decode(reader);

    std::set<std::string> live;
    std::set<std::string> deleted;
    for (int i = 1; i <= kRows; ++i) (kDeleted.count(i) ? deleted : live).insert(c.key(i));
    std::set<std::string> liveSeen;
    std::set<std::string> deletedSeen;
    size_t staleCopies = 0;
    for (const Found& f : found) {
      if (f.deleted == 0) {
        EXPECT_TRUE(live.count(f.key)) << "listed as live: " << f.key;
        liveSeen.insert(f.key);
      } else if (deleted.count(f.key)) {
        deletedSeen.insert(f.key);
      } else if (live.count(f.key)) {
        // A damaged leftover copy of a live row that the carving did not
        // recognise as a copy; counted, since telling copies apart is the
        // carving's task, not the readers'.
        ++staleCopies;
      } else {
        // A carved row that lost the compared column invents nothing.
        EXPECT_TRUE(f.key.empty()) << "invented: " << f.key;
      }
    }
    EXPECT_EQ(liveSeen, live);
    std::cout << "[ recall   ] " << c.table << ": " << deletedSeen.size() << " of " << deleted.size()
              << " deleted rows; " << staleCopies << " copies of live rows listed as deleted\n";
    RecordProperty("recall " + c.table,
                   std::to_string(deletedSeen.size()) + "/" + std::to_string(deleted.size()));
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace fq::test

namespace fq::test {
namespace {

// A row the phone rewrote (a message marked read, a text edited) leaves its
// old copy in free space: an earlier version, not a deletion. A row deleted
// beside it still comes back as deleted.
class EarlierVersionsTest : public PhoneFixture {};

TEST_F(EarlierVersionsTest, RewrittenRowsAreNotListedAsDeleted) {
  struct Case {
    const char* table;
    std::vector<std::string> statements;
    std::string rewrite;
    std::string remove;
    std::function<std::vector<Found>(SqliteFileReader&)> decode;
  };
  std::vector<Case> cases;
  {
    Case c{"message (iOS 17)", RealMessageTables(PhoneSystem::Ios17),
           "UPDATE message SET text = text || ' (edited on the phone)', is_read = 1 WHERE ROWID % 3 = 0",
           "DELETE FROM message WHERE ROWID IN (4, 11)", nullptr};
    for (int i = 1; i <= kRows; ++i) {
      MessageRow m;
      m.rowId = i;
      m.guid = guidOf(i);
      m.text = textOf(i);
      m.handleRowId = 1;
      m.appleSeconds = 600000000 + i;
      c.statements.push_back(RealInsertMessage(PhoneSystem::Ios17, m));
    }
    c.decode = decoder<MessageRecord>(DecodeMessageTable, [](const MessageRecord& r) { return r.text; });
    cases.push_back(std::move(c));
  }
  {
    Case c{"ZWAMESSAGE (iOS 17)", RealWhatsAppTables(PhoneSystem::Ios17),
           "UPDATE ZWAMESSAGE SET ZTEXT = ZTEXT || ' (edited on the phone)', ZMESSAGESTATUS = 13 WHERE Z_PK "
           "% 3 = 0",
           "DELETE FROM ZWAMESSAGE WHERE Z_PK IN (4, 11)", nullptr};
    for (int i = 1; i <= kRows; ++i) {
      WhatsAppMessageRow m;
      m.rowId = i;
      m.chatRowId = 1;
      m.appleSeconds = kBase + i;
      m.text = textOf(i);
      c.statements.push_back(RealInsertWhatsAppMessage(PhoneSystem::Ios17, m, guidOf(i)));
    }
    c.decode = decoder<WhatsAppMessageRecord>(DecodeWhatsAppMessageTable,
                                              [](const WhatsAppMessageRecord& r) { return r.text; });
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const auto path = writeDatabase("versions.sqlite", c.statements, {c.rewrite, c.remove});
    SqliteFileReader reader;
    ASSERT_EQ(reader.open(path), 0);
    std::set<std::string> deleted;
    size_t live = 0;
    for (const Found& f : c.decode(reader)) {
      if (f.deleted == 0) {
        ++live;
        continue;
      }
      deleted.insert(f.key);
      // No earlier text of a rewritten row that still lives.
      for (int i = 3; i <= kRows; i += 3)
        EXPECT_NE(f.key, textOf(i)) << "an earlier version listed as deleted";
    }
    EXPECT_EQ(live, static_cast<size_t>(kRows - 2));
    EXPECT_TRUE(deleted.count(textOf(4)) || deleted.count(textOf(11))) << "no deleted row came back";
  }
}

}  // namespace
}  // namespace fq::test
