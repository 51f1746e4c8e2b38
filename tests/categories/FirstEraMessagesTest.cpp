// The first iPhones' messages (iOS 3 to 5): the row's own address, dates
// from 1970 for texts and from 2001 for iOS 5's iMessages, direction from
// flags or madrid_flags, conversations by group, picture messages' parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ProgressState.h"
#include "engine/categories/MessagesReader.h"
#include "tests/categories/PhoneFixture.h"
#include "tools/backupbuilder/RealPhoneLayouts.h"

namespace fq::test {
namespace {

using builder::PhoneSystem;

// 2012-06-01 12:00:00 UTC.
constexpr int64_t kUnix = 1338552000;
constexpr int64_t kApple = kUnix - 978307200;

class FirstEraMessagesTest : public PhoneFixture {
 protected:
  // Every message of an iOS 5 (or 4) database of `rows` (and `deletions`), in conversation order.
  std::vector<std::pair<int32_t, MessageRecord>> read(PhoneSystem system, std::vector<std::string> rows,
                                                      std::vector<std::string> deletions = {}) {
    std::vector<std::string> statements = builder::RealMessageTables(system);
    statements.insert(statements.end(), rows.begin(), rows.end());
    const auto path = writeDatabase("sms.db", statements, deletions);
    ConversationMap conversations;
    int64_t highest = 0;
    readMessages(path, folder() / "AddressBook.sqlitedb", false, ProgressState{}, conversations, highest);
    std::vector<std::pair<int32_t, MessageRecord>> all;
    for (const auto& [key, messages] : conversations) {
      for (const MessageRecord& m : messages) all.emplace_back(key, m);
    }
    return all;
  }
  ScopedTimeZone m_utc{"UTC"};
};

std::string text(int64_t rowId, const std::string& columns, const std::string& values) {
  return "INSERT INTO message (ROWID, " + columns + ") VALUES (" + std::to_string(rowId) + ", " + values +
         ")";
}

TEST_F(FirstEraMessagesTest, DirectionAndDateOfEveryFlagsVariant) {
  struct Case {
    const char* what;
    std::string columns;
    std::string values;
    int32_t fromMe;
    const char* date;
  };
  const std::string unix = std::to_string(kUnix);
  const std::string apple = std::to_string(kApple);
  const std::vector<Case> cases = {
      {"text received", "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'a', 2, 1", 0,
       "2012-06-01 12:00:00"},
      {"text sent", "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'b', 3, 1", 1,
       "2012-06-01 12:00:00"},
      {"send failed", "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'c', 33, 1", 1,
       "2012-06-01 12:00:00"},
      {"send retried", "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'd', 35, 1", 1,
       "2012-06-01 12:00:00"},
      {"invalid recipient", "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'e', 131, 1",
       1, "2012-06-01 12:00:00"},
      {"iMessage received", "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
       apple + ", 'f', 0, 0, 1, '+15550001', 12289", 0, "2012-06-01 12:00:00"},
      {"iMessage sent", "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
       apple + ", 'g', 0, 0, 1, '+15550001', 36869", 1, "2012-06-01 12:00:00"},
      {"iMessage sent with data", "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
       apple + ", 'h', 0, 0, 1, '+15550001', 102405", 1, "2012-06-01 12:00:00"},
      {"iMessage received with data", "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
       apple + ", 'i', 0, 0, 1, '+15550001', 77825", 0, "2012-06-01 12:00:00"},
      // is_madrid lost: the value itself tells the epoch.
      {"iMessage without its flag", "address, date, text, flags, group_id",
       "'+15550001', " + apple + ", 'j', 3, 1", 1, "2012-06-01 12:00:00"},
  };
  std::vector<std::string> rows;
  for (size_t i = 0; i < cases.size(); ++i)
    rows.push_back(text(int64_t(i) + 1, cases[i].columns, cases[i].values));
  const auto messages = read(PhoneSystem::Ios5, rows);
  ASSERT_EQ(messages.size(), cases.size());
  for (const auto& [key, m] : messages) {
    const Case& c = cases[static_cast<size_t>(m.rowId - 1)];
    EXPECT_EQ(m.fromMe, c.fromMe) << c.what;
    EXPECT_EQ(m.date, c.date) << c.what;
    EXPECT_EQ(m.address, "+15550001") << c.what;
    // The iMessages join the text messages' group of the same number.
    EXPECT_EQ(key, 1) << c.what;
  }
}

TEST_F(FirstEraMessagesTest, ConversationsByGroupAndIMessagesOfTheirOwnAfterTheGroups) {
  const std::string unix = std::to_string(kUnix);
  const std::string apple = std::to_string(kApple);
  const auto messages =
      read(PhoneSystem::Ios5,
           {text(1, "address, date, text, flags, group_id", "'+15550001', " + unix + ", 'one', 2, 7"),
            text(2, "address, date, text, flags, group_id", "'+15550002', " + unix + ", 'two', 3, 3"),
            text(3, "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
                 apple + ", 'mail', 0, 0, 1, 'pat@example.com', 12289"),
            text(4, "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
                 apple + ", 'mail again', 0, 0, 1, 'pat@example.com', 36869")});
  std::vector<std::pair<int32_t, std::string>> seen;
  for (const auto& [key, m] : messages) seen.emplace_back(key, m.text);
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {3, "two"}, {7, "one"}, {8, "mail"}, {8, "mail again"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(FirstEraMessagesTest, PictureMessagesTakeTheirPartsAsTextAndAttachment) {
  const std::string unix = std::to_string(kUnix);
  for (const PhoneSystem system : {PhoneSystem::Ios4, PhoneSystem::Ios5}) {
    SCOPED_TRACE(builder::ProductVersionOf(system));
    const auto messages = read(
        system,
        {text(5, "address, date, text, flags, group_id", "'+15550001', " + unix + ", NULL, 2, 1"),
         text(6, "address, date, text, flags, group_id", "'+15550001', " + unix + " + 60, NULL, 3, 1"),
         text(7, "address, date, text, flags, group_id", "'+15550001', " + unix + " + 120, NULL, 2, 1"),
         builder::RealInsertMessagePiece(1, 5, 0, "application/smil", std::string("smil.xml"), std::nullopt),
         builder::RealInsertMessagePiece(2, 5, 1, "text/plain", std::string("text_0001.txt"),
                                         std::string("Look at this")),
         builder::RealInsertMessagePiece(3, 5, 2, "image/jpeg", std::string("IMG_0042.JPG"), std::nullopt),
         // Only a picture, its name without an extension: the type gives it.
         builder::RealInsertMessagePiece(4, 6, 1, "image/png", std::string("image"), std::nullopt),
         // Nothing a person can see: the message is not listed.
         builder::RealInsertMessagePiece(5, 7, 0, "application/smil", std::string("smil.xml"), std::nullopt)},
        {"DELETE FROM msg_pieces WHERE ROWID = 5"});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].second.text, "Look at this");
    EXPECT_EQ(messages[0].second.attachment, "~/Library/SMS/Parts/5-2.JPG");
    EXPECT_EQ(messages[1].second.text, "\xEF\xBF\xBC");
    EXPECT_EQ(messages[1].second.attachment, "~/Library/SMS/Parts/6-1.png");
    EXPECT_EQ(messages[1].second.fromMe, 1);
  }
}

TEST_F(FirstEraMessagesTest, IMessagesTakeTheirFilesFromTheirOwnTable) {
  const std::string apple = std::to_string(kApple);
  const std::string file = "~/Library/SMS/Attachments/5b/0b/GUID/parcel.jpg";
  const auto messages =
      read(PhoneSystem::Ios5, {text(4, "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
                                    apple + ", NULL, 0, 0, 1, 'pat@example.com', 12289"),
                               text(5, "date, text, flags, group_id, is_madrid, madrid_handle, madrid_flags",
                                    apple + " + 5, 'see it?', 0, 0, 1, 'pat@example.com', 36869"),
                               builder::RealInsertMadridAttachment(1, 4, "G1", file)});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].second.text, "\xEF\xBF\xBC");
  EXPECT_EQ(messages[0].second.attachment, file);
  EXPECT_EQ(messages[1].second.attachment, "");
}

TEST_F(FirstEraMessagesTest, DeletedMessagesComeBackAndOldCopiesDoNot) {
  const std::string unix = std::to_string(kUnix);
  std::vector<std::string> rows;
  for (int64_t i = 1; i <= 40; ++i) {
    rows.push_back(text(i, "address, date, text, flags, group_id, read",
                        "'+15550001', " + std::to_string(kUnix + i * 60) + ", 'message number " +
                            std::to_string(i) + " with some words to fill the page', 2, 1, 0"));
  }
  // The phone marks a message read by rewriting its row; then a person deletes two others.
  const auto messages = read(PhoneSystem::Ios4, rows,
                             {"UPDATE message SET read = 1, subject = 'seen' WHERE ROWID = 20",
                              "DELETE FROM message WHERE ROWID IN (10, 30)"});
  int deleted = 0;
  for (const auto& [key, m] : messages) {
    if (m.deleted == 0) continue;
    ++deleted;
    EXPECT_TRUE(m.text.starts_with("message number 10 ") || m.text.starts_with("message number 30 "))
        << m.text;
    EXPECT_EQ(m.address, "+15550001");
    EXPECT_EQ(key, 1);
  }
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(messages.size(), 40u);
}

TEST_F(FirstEraMessagesTest, DamagedPartsAreSkipped) {
  const std::string unix = std::to_string(kUnix);
  const auto messages =
      read(PhoneSystem::Ios4,
           {text(1, "address, date, text, flags, group_id", "'+15550001', " + unix + ", NULL, 2, 1"),
            "INSERT INTO msg_pieces (ROWID, message_id, part_id, content_type, data) VALUES (1, NULL, 0, "
            "'text/plain', CAST('lost' AS BLOB))",
            "INSERT INTO msg_pieces (ROWID, message_id, part_id, content_type, data) VALUES (2, 1, 1, "
            "'text/plain', X'C328')",
            "INSERT INTO msg_pieces (ROWID, message_id, part_id, content_type, content_loc) VALUES (3, 1, 2, "
            "'image/jpeg', 'a' || char(10) || 'b.jpg')"});
  // No readable part: the message has nothing to show.
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace fq::test
