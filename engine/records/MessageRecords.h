#pragma once
// Records of the messages database: messages, the handles they belong to and
// their attachments. Texts are UTF-8 accepted by IsAcceptedText; dates are
// local-time texts "YYYY-MM-DD HH:MM:SS".
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fq {

// An earlier text of an edited message and when it was written.
struct MessageVersion {
  std::string date;
  std::string text;
  bool operator==(const MessageVersion&) const = default;
};

struct MessageRecord {
  int32_t deleted = 0;  // 0 live, 1 carved or in the phone's Recently Deleted
  int32_t fromMe = 0;   // 1: sent from the phone
  int32_t rowId = 0;    // 0 when carved
  int32_t handleRowId = 0;
  std::string date;
  std::string address;      // of the handle, empty when there is none
  std::string contactName;  // first contact whose phone contains the address
  std::string text;         // never empty in a kept record but an unsent one
  std::string attachment;   // file name of the first linked attachment
  // When the message went to Recently Deleted (iOS 16+); empty otherwise.
  std::string deletedDate;
  int32_t unsent = 0;  // 1: the sender unsent it, or a part of it; `text` is what remains
  // The texts an edited message had before its current one, oldest first.
  std::vector<MessageVersion> earlierTexts;
  bool operator==(const MessageRecord&) const = default;
};

struct HandleRecord {
  int32_t deleted = 0;
  int32_t rowId = 0;
  std::string address;
  bool operator==(const HandleRecord&) const = default;
};

struct AttachmentRecord {
  int32_t deleted = 0;
  int32_t rowId = 0;
  int32_t messageRowId = 0;  // 0 until the link table fills it
  std::string fileName;
  bool operator==(const AttachmentRecord&) const = default;
};

// A part of a picture message of the first iPhones (msg_pieces): a text, or
// a file the phone keeps as Library/SMS/Parts/xx/yy/<message>-<part>.<ext>.
struct MessagePieceRecord {
  int32_t deleted = 0;
  int32_t messageRowId = 0;
  int32_t partId = 0;
  std::string contentType;  // "text/plain", "image/jpeg", "application/smil" ...
  std::string contentLoc;   // the part's own name ("IMG_0300.jpeg")
  std::string text;         // of a text part
  bool operator==(const MessagePieceRecord&) const = default;
};

struct AttachmentLink {
  int32_t deleted = 0;
  int32_t attachmentRowId = 0;
  int32_t messageRowId = 0;
  bool operator==(const AttachmentLink&) const = default;
};

// A message in Recently Deleted (chat_recoverable_message_join, iOS 16+).
struct RecoverableMessageLink {
  int32_t deleted = 0;
  int32_t messageRowId = 0;
  std::string deleteDate;  // empty when the row keeps none
  bool operator==(const RecoverableMessageLink&) const = default;
};

// Handle row id (ascending) -> messages of that handle in ascending date order.
using ConversationMap = std::map<int32_t, std::vector<MessageRecord>>;

}  // namespace fq
