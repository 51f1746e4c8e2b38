// What iOS 16 and later keep of messages a person deleted or changed: the
// Recently Deleted links, the guids of messages deleted for good, and the
// edit history (message_summary_info) of edited and unsent messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/backup/PlistOwner.h"
#include "engine/categories/MessageSummaryInfo.h"
#include "engine/categories/MessagesReader.h"
#include "tests/categories/PhoneFixture.h"
#include "tools/backupbuilder/AttributedBodyArchive.h"
#include "tools/backupbuilder/MessageSummaryArchive.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"
#include "tools/backupbuilder/SqlLiterals.h"

namespace fq::test {
namespace {

using builder::EditedVersion;
using builder::MessageEdits;
using builder::MessageRow;
using builder::PhoneSystem;

constexpr auto kSystem = PhoneSystem::Ios17;
constexpr int64_t kBase = 700000000;  // 2023-03-07 20:26:40 UTC
constexpr int64_t kNanoseconds = 1000000000;

std::string guidOf(int64_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "AAAAAAAA-BBBB-4CCC-8DDD-%012llX", static_cast<unsigned long long>(n));
  return text;
}

MessageRow row(int64_t rowId, std::optional<std::string> text, int64_t seconds = kBase) {
  MessageRow m;
  m.rowId = rowId;
  m.guid = guidOf(rowId);
  m.text = std::move(text);
  m.handleRowId = 1;
  m.accountGuid = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
  m.appleSeconds = seconds + rowId;
  return m;
}

// The plist bytes of `root`, freed with it.
std::vector<uint8_t> binaryPlist(plist_t root) {
  const PlistOwner owner(root);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::vector<uint8_t> out(bytes, bytes + length);
  plist_to_bin_free(bytes);
  return out;
}

plist_t version(plist_t date, const std::string& text) {
  plist_t v = plist_new_dict();
  if (date != nullptr) plist_dict_set_item(v, "d", date);
  const auto archive = builder::AttributedBodyArchive(text);
  plist_dict_set_item(v, "t", plist_new_data(reinterpret_cast<const char*>(archive.data()), archive.size()));
  return v;
}

class RecentlyDeletedTest : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    m_book = writeDatabase(
        "AddressBook.sqlitedb",
        std::vector<std::string>{builder::CreateContactTable(builder::ContactLayout::Columns26)});
  }

  // The messages of an iOS 17 sms.db with one handle, `statements` after its tables.
  std::vector<MessageRecord> read(const std::vector<std::string>& statements,
                                  const std::vector<std::string>& deletions = {},
                                  MessagesFindings* findings = nullptr) {
    auto all = builder::RealMessageTables(kSystem);
    all.push_back(builder::RealInsertHandle(kSystem, 1, "+15550104477"));
    all.insert(all.end(), statements.begin(), statements.end());
    ConversationMap conversations;
    int64_t highest = 0;
    MessagesFindings found;
    EXPECT_EQ(readMessages(writeDatabase("sms.db", all, deletions), m_book, true, ProgressState{},
                           conversations, highest, found),
              0);
    if (findings) *findings = found;
    std::vector<MessageRecord> messages;
    for (const auto& [handle, list] : conversations)
      messages.insert(messages.end(), list.begin(), list.end());
    return messages;
  }

  static const MessageRecord* find(const std::vector<MessageRecord>& messages, std::string_view text) {
    for (const MessageRecord& m : messages) {
      if (m.text == text) return &m;
    }
    return nullptr;
  }

  ScopedTimeZone m_zone{"UTC"};
  std::filesystem::path m_book;
};

TEST_F(RecentlyDeletedTest, ALinkInRecentlyDeletedMarksTheKeptRowDeletedWithItsDate) {
  struct Case {
    const char* name;
    std::string deleteDate;  // the column's SQL literal
    std::string expected;
  };
  const Case cases[] = {
      {"nanoseconds", builder::SqlInteger((kBase + 3600) * kNanoseconds),
       LocalDateOfAppleSeconds(kBase + 3600)},
      {"seconds", builder::SqlInteger(kBase + 7200), LocalDateOfAppleSeconds(kBase + 7200)},
      {"real nanoseconds", "7.000036e17", LocalDateOfAppleSeconds(kBase + 3600)},
      {"no date", "NULL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto messages =
        read({builder::RealInsertMessage(kSystem, row(1, "kept")),
              builder::RealInsertMessage(kSystem, row(2, "gone")),
              builder::RealInsertChatLink(1, 1, kBase * kNanoseconds),
              "INSERT INTO chat_recoverable_message_join (chat_id, message_id, delete_date) VALUES (1, 2, " +
                  c.deleteDate + ")"});
    ASSERT_EQ(messages.size(), 2u);
    const MessageRecord* kept = find(messages, "kept");
    const MessageRecord* gone = find(messages, "gone");
    ASSERT_TRUE(kept && gone);
    EXPECT_EQ(kept->deleted, 0);
    EXPECT_EQ(kept->deletedDate, "");
    // Still in its conversation, with its row id: only its state changed.
    EXPECT_EQ(gone->deleted, 1);
    EXPECT_EQ(gone->rowId, 2);
    EXPECT_EQ(gone->handleRowId, 1);
    EXPECT_EQ(gone->deletedDate, c.expected);
  }
}

TEST_F(RecentlyDeletedTest, ALinkTakenOutOfRecentlyDeletedLeavesTheMessageLive) {
  // Restored: the link row went to free space, the message is back in its chat.
  const auto messages = read({builder::RealInsertMessage(kSystem, row(1, "restored")),
                              builder::RealInsertRecoverableMessage(1, 1, (kBase + 60) * kNanoseconds)},
                             {"DELETE FROM chat_recoverable_message_join"});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].deleted, 0);
  EXPECT_EQ(messages[0].deletedDate, "");
}

TEST_F(RecentlyDeletedTest, GuidsDeletedForGoodCountOnlyWhenNoRowIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::vector<std::string> deletions;
    int64_t purged;
  };
  const std::string rowTwo = builder::RealInsertMessage(kSystem, row(2, "carved away but still readable"));
  const Case cases[] = {
      {"none listed", {}, {}, 0},
      {"one purged", {builder::RealInsertDeletedMessageGuid(false, 1, guidOf(50))}, {}, 1},
      {"listed in both tables, counted once",
       {builder::RealInsertDeletedMessageGuid(false, 1, guidOf(50)),
        builder::RealInsertDeletedMessageGuid(true, 1, guidOf(50)),
        builder::RealInsertDeletedMessageGuid(true, 2, guidOf(51))},
       {},
       2},
      // The row is in free space: deleted, and confirmed by the list, not counted.
      {"row carved",
       {rowTwo, builder::RealInsertDeletedMessageGuid(false, 1, guidOf(2))},
       {"DELETE FROM message WHERE ROWID = 2"},
       0},
      // A live row's guid on the list: the row is there, nothing is lost.
      {"row live", {rowTwo, builder::RealInsertDeletedMessageGuid(true, 1, guidOf(2))}, {}, 0},
      // A guid taken back off the list is no deletion.
      {"list row deleted",
       {builder::RealInsertDeletedMessageGuid(false, 1, guidOf(50))},
       {"DELETE FROM deleted_messages"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> statements = {builder::RealInsertMessage(kSystem, row(1, "live"))};
    statements.insert(statements.end(), c.statements.begin(), c.statements.end());
    MessagesFindings findings;
    const auto messages = read(statements, c.deletions, &findings);
    EXPECT_EQ(findings.purgedMessages, c.purged);
    const MessageRecord* carved = find(messages, "carved away but still readable");
    if (!c.deletions.empty() && c.deletions[0].find("message WHERE") != std::string::npos) {
      ASSERT_NE(carved, nullptr);
      EXPECT_EQ(carved->deleted, 1);
    }
  }
}

TEST_F(RecentlyDeletedTest, EditedAndUnsentMessagesKeepTheirHistory) {
  const std::vector<EditedVersion> twice = {
      {kBase + 10, "first"}, {kBase + 70, "second"}, {kBase + 130, "third, current"}};
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::vector<uint8_t> body;  // attributedBody
    MessageEdits edits;
    std::string shown;
    int32_t unsent;
    std::vector<MessageVersion> earlier;
  };
  const auto edits = [](int64_t edited, int64_t retracted, std::vector<uint8_t> summary) {
    MessageEdits e;
    e.editedSeconds = edited;
    e.retractedSeconds = retracted;
    e.summaryInfo = std::move(summary);
    return e;
  };
  const std::vector<Case> cases = {
      {"edited twice",
       std::nullopt,
       builder::AttributedBodyArchive("third, current"),
       edits(kBase + 130, 0, builder::MessageSummaryPlist(twice, false, 14)),
       "third, current",
       0,
       {{LocalDateOfAppleSeconds(kBase + 10), "first"}, {LocalDateOfAppleSeconds(kBase + 70), "second"}}},
      {"unsent, nothing left",
       std::nullopt,
       {},
       edits(0, kBase + 40, builder::MessageSummaryPlist({}, true, 0)),
       "",
       1,
       {}},
      {"unsent by its date alone", std::nullopt, {}, edits(0, kBase + 40, {}), "", 1, {}},
      {"a part unsent, the rest kept",
       "still here",
       {},
       edits(0, 0, builder::MessageSummaryPlist({}, true, 10)),
       "still here",
       1,
       {}},
      {"neither", "plain", {}, edits(0, 0, {}), "plain", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRow m = row(1, c.text);
    m.fromMe = true;
    m.attributedBody = c.body;
    const auto messages = read({builder::RealInsertEditedMessage(kSystem, m, c.edits)});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.shown);
    EXPECT_EQ(messages[0].unsent, c.unsent);
    EXPECT_EQ(messages[0].earlierTexts, c.earlier);
    EXPECT_EQ(messages[0].deleted, 0);
  }
}

TEST_F(RecentlyDeletedTest, ADamagedSummaryLeavesTheMessageListedWithoutHistory) {
  const std::vector<uint8_t> good =
      builder::MessageSummaryPlist({{kBase, "was"}, {kBase + 60, "is"}}, false, 2);
  std::vector<std::vector<uint8_t>> damaged;
  for (const size_t keep : {size_t{0}, size_t{7}, size_t{8}, good.size() / 2, good.size() - 1}) {
    damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  std::vector<uint8_t> flipped = good;
  for (size_t i = 8; i < flipped.size(); i += 5) flipped[i] ^= 0xFF;
  damaged.push_back(flipped);
  damaged.push_back(std::vector<uint8_t>(64, 0xFF));
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    MessageRow m = row(1, "is");
    const auto messages = read({builder::RealInsertEditedMessage(kSystem, m, {kBase + 60, 0, damaged[i]})});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "is");
    EXPECT_EQ(messages[0].unsent, 0);
  }
}

TEST_F(RecentlyDeletedTest, TheTableDumpWritesTheSummaryAsHexadecimalDigitsOnTheRowsLine) {
  MessageRow edited = row(1, "now");
  const MessageEdits edits{
      kBase + 60, 0, builder::MessageSummaryPlist({{kBase, "was\nthen"}, {kBase + 60, "now"}}, false, 3)};
  auto all = builder::RealMessageTables(kSystem);
  all.push_back(builder::RealInsertEditedMessage(kSystem, edited, edits));
  all.push_back(builder::RealInsertMessage(kSystem, row(2, "plain")));
  const auto sms = writeDatabase("sms.db", all);
  ASSERT_EQ(writeMessagesCsv(sms, folder() / "sms.csv", 0), 0);
  std::ifstream in(folder() / "sms.csv", std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string hex;
  for (const uint8_t b : edits.summaryInfo) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  EXPECT_NE(csv.find(hex), std::string::npos);
  EXPECT_EQ(csv.find("bplist00"), std::string::npos);
  // One line per row: the archive's bytes hold no line break of their own any more.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
}

TEST(MessageSummaryInfo, ReadsEveryEditedPartInIndexOrderAndSkipsWhatItCannotRead) {
  const ScopedTimeZone zone("UTC");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<MessageSummary> expected;
  };
  const auto history = [](std::initializer_list<plist_t> versions) {
    plist_t array = plist_new_array();
    for (plist_t v : versions) plist_array_append_item(array, v);
    return array;
  };
  const auto summary = [](std::initializer_list<std::pair<const char*, plist_t>> parts, plist_t unsent) {
    plist_t root = plist_new_dict();
    plist_t edited = plist_new_dict();
    for (const auto& [key, versions] : parts) plist_dict_set_item(edited, key, versions);
    plist_dict_set_item(root, "ec", edited);
    if (unsent != nullptr) plist_dict_set_item(root, "rp", unsent);
    return binaryPlist(root);
  };
  const std::string at0 = LocalDateOfAppleSeconds(kBase);
  const std::string at1 = LocalDateOfAppleSeconds(kBase + 1);
  plist_t rp = plist_new_array();
  plist_array_append_item(rp, plist_new_uint(3));
  std::vector<Case> cases;
  cases.push_back({"parts out of key order, the last version of each is current",
                   summary({{"10", history({version(plist_new_uint(kBase), "ten was"),
                                            version(plist_new_uint(kBase + 1), "ten is")})},
                            {"2", history({version(plist_new_uint(kBase), "two a"),
                                           version(plist_new_uint(kBase + 1), "two b"),
                                           version(plist_new_uint(kBase + 2), "two c")})}},
                           rp),
                   MessageSummary{{{at0, "two a"}, {at1, "two b"}, {at0, "ten was"}}, true}});
  cases.push_back(
      {"dates as reals and nanoseconds; a version without a date keeps its text",
       summary(
           {{"0", history({version(plist_new_real(kBase + 0.5), "real"),
                           version(plist_new_uint(static_cast<uint64_t>(kBase + 1) * kNanoseconds), "nano"),
                           version(nullptr, "undated"), version(plist_new_uint(kBase), "now")})}},
           nullptr),
       MessageSummary{{{at0, "real"}, {at1, "nano"}, {"", "undated"}}, false}});
  cases.push_back(
      {"keys that are no index, values of other types",
       summary({{"x", history({version(plist_new_uint(kBase), "a"), version(plist_new_uint(kBase), "b")})},
                {"1", plist_new_string("no array")},
                {"2", history({plist_new_string("no dict"), version(plist_new_uint(kBase), "b")})}},
               plist_new_string("no array")),
       MessageSummary{{}, false}});
  cases.push_back({"root not a dictionary", binaryPlist(plist_new_array()), std::nullopt});
  cases.push_back({"no plist", {'n', 'o'}, std::nullopt});
  cases.push_back({"empty", {}, std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadMessageSummaryInfo(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace fq::test
