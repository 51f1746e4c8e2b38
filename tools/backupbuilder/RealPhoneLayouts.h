#pragma once
// The phone's databases in the layouts real phones of a given system version
// write: the column names and positions of each table as seen on iOS 8, 13,
// 14 and 17, every row written by column name. Rows take the same values as
// the demo's layouts (PhoneDatabases.h); columns the rows do not name are NULL.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/backupbuilder/PhoneDatabases.h"

namespace fq::builder {

// In age order: the first iPhones' systems (4 for iOS 3 and 4, 5), then 8, 13, 14, 17.
enum class PhoneSystem { Ios4, Ios5, Ios8, Ios13, Ios14, Ios17 };

// 3 and 4 (one layout), 5, 8, 13, 14 or 17; none for any other major version.
std::optional<PhoneSystem> PhoneSystemOf(int majorVersion);
// "4.3.5", "5.1.1", "8.4.1", "13.7", "14.8", "17.3" as Info.plist states it.
std::string ProductVersionOf(PhoneSystem system);
// iOS 3 to 5: messages without handles, dates since 1970, no full-text address index.
bool IsFirstEra(PhoneSystem system);

// --- sms.db: message, handle, attachment and their joins
std::vector<std::string> RealMessageTables(PhoneSystem system);
std::string RealInsertMessage(PhoneSystem system, const MessageRow& row);
std::string RealInsertHandle(PhoneSystem system, int64_t rowId, const std::string& address);
std::string RealInsertAttachment(PhoneSystem system, int64_t rowId, const std::string& guid,
                                 const std::string& fileName);
std::string RealInsertAttachmentLink(int64_t messageRowId, int64_t attachmentRowId);
std::string RealInsertChatLink(int64_t chatRowId, int64_t messageRowId, int64_t messageDate);
// The first iPhones' conversations (msg_group) and message parts (msg_pieces):
// an MMS keeps its text and each picture as a part; the picture's file is
// Library/SMS/Parts/xx/yy/<message>-<part>.<extension> in the media domain.
std::string RealInsertMessageGroup(int64_t groupId, int64_t newestMessage);
// iOS 5's file of an iMessage (madrid_attachment), "~/Library/SMS/Attachments/...".
std::string RealInsertMadridAttachment(int64_t rowId, int64_t messageRowId, const std::string& guid,
                                       const std::string& fileName);
std::string RealInsertMessagePiece(int64_t rowId, int64_t messageRowId, int64_t partId,
                                   const std::string& contentType,
                                   const std::optional<std::string>& contentLoc,
                                   const std::optional<std::string>& text);

// --- sms.db since iOS 16 (17 here): Recently Deleted (chat_recoverable_message_join),
// recoverable_message_part, deleted_messages and sync_deleted_messages, part of
// RealMessageTables; the message columns of edited and unsent messages.
bool HasRecentlyDeleted(PhoneSystem system);
struct MessageEdits {
  int64_t editedSeconds = 0;         // date_edited, seconds since 2001; 0: never edited
  int64_t retractedSeconds = 0;      // date_retracted; 0: not unsent
  std::vector<uint8_t> summaryInfo;  // message_summary_info; empty: NULL
};
std::string RealInsertEditedMessage(PhoneSystem system, const MessageRow& row, const MessageEdits& edits);
std::string RealInsertRecoverableMessage(int64_t chatRowId, int64_t messageRowId, int64_t deleteNanoseconds);
// Into sync_deleted_messages when `synced`, else deleted_messages.
std::string RealInsertDeletedMessageGuid(bool synced, int64_t rowId, const std::string& guid);

// --- AddressBook.sqlitedb: the full-text content table, ABPerson and ABMultiValue
std::vector<std::string> RealContactTables(PhoneSystem system);
// The person's rows: content, person and one multi-value row for each number
// given in `numbers` (as the phone shows them).
std::vector<std::string> RealInsertContact(PhoneSystem system, const ContactRow& row,
                                           const std::vector<std::string>& numbers);

// --- call history: `call` in call_history.db (iOS 8), ZCALLRECORD in
// CallHistory.storedata (later systems)
bool UsesOlderCallTable(PhoneSystem system);
std::string RealCallTable(PhoneSystem system);
// ZCALLRECORD rows with an even row id keep the number as a blob of its UTF-8
// bytes, as newer systems do for some calls.
std::string RealInsertCall(PhoneSystem system, const CallRow& row);

// --- notes.sqlite (iOS 8 only; later systems keep notes elsewhere)
bool HasLegacyNotes(PhoneSystem system);
std::vector<std::string> RealNoteTables();
std::string RealInsertNote(int64_t rowId, int64_t bodyRowId, double appleSeconds,
                           const std::optional<std::string>& title);
std::string RealInsertNoteBody(int64_t rowId, int64_t noteRowId, const std::optional<std::string>& content);

// --- ChatStorage.sqlite
std::vector<std::string> RealWhatsAppTables(PhoneSystem system);
// `stanzaId` identifies the message across its versions.
std::string RealInsertWhatsAppMessage(PhoneSystem system, const WhatsAppMessageRow& row,
                                      const std::string& stanzaId);
std::string RealInsertWhatsAppChat(int64_t rowId, const std::optional<std::string>& contactJid,
                                   const std::optional<std::string>& partnerName);
std::string RealInsertWhatsAppMember(int64_t rowId, int64_t chatRowId, const std::optional<std::string>& name,
                                     const std::optional<std::string>& memberJid);
std::string RealInsertWhatsAppMedia(int64_t rowId, int64_t messageRowId,
                                    const std::optional<std::string>& path);

}  // namespace fq::builder
