#include "engine/categories/FirstEraConversations.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "engine/categories/ContactNames.h"
#include "engine/categories/DateOrder.h"
#include "engine/categories/RowIdIndex.h"
#include "engine/sqlite/TableSchema.h"

namespace fq {
namespace {

// A picture message's own character for an attachment, as later phones store
// the text of a message that is only a picture.
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

std::string extensionOfType(std::string_view contentType) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"image/jpeg", ".jpg"}, {"image/jpg", ".jpg"},   {"image/png", ".png"},       {"image/gif", ".gif"},
      {"video/3gpp", ".3gp"}, {"video/mp4", ".mp4"},   {"video/quicktime", ".mov"}, {"audio/amr", ".amr"},
      {"text/vcard", ".vcf"}, {"text/x-vcard", ".vcf"}};
  for (const auto& [type, extension] : kTypes) {
    if (contentType == type) return std::string(extension);
  }
  return {};
}

bool isFilePart(const MessagePieceRecord& piece) {
  return !piece.contentType.starts_with("text/plain") && piece.contentType != "application/smil";
}

}  // namespace

bool IsFirstEraMessageTable(const SqliteFileReader& reader) {
  const TableSchema message = FindTable(reader, "message");
  return message.columnCount > 0 && message.columnIndex("address") >= 0 &&
         message.columnIndex("handle_id") < 0;
}

std::string MessagePartPath(const MessagePieceRecord& piece) {
  if (!isFilePart(piece) || piece.messageRowId <= 0) return {};
  std::string extension;
  const std::string_view name = piece.contentLoc;
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos && dot + 1 < name.size() &&
                                          name.size() - dot <= 6 &&
                                          name.find('/') == std::string_view::npos) {
    extension = name.substr(dot);
  } else {
    extension = extensionOfType(piece.contentType);
  }
  return "~/Library/SMS/Parts/" + std::to_string(piece.messageRowId) + "-" + std::to_string(piece.partId) +
         extension;
}

void FileFirstEraMessages(std::vector<MessageRecord>& messages, const std::vector<MessagePieceRecord>& pieces,
                          const std::vector<AttachmentRecord>& attachments,
                          const std::vector<ContactRecord>& contacts, ConversationMap& conversations) {
  const auto attachmentOf =
      FirstByRowId(attachments, [](const AttachmentRecord& a) { return a.messageRowId; });
  // The parts of each message in part order, live ones before carved ones.
  std::unordered_map<int32_t, std::vector<const MessagePieceRecord*>> partsOf;
  for (const MessagePieceRecord& piece : pieces) partsOf[piece.messageRowId].push_back(&piece);
  for (auto& [message, parts] : partsOf) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const MessagePieceRecord* a, const MessagePieceRecord* b) {
                       return std::tie(a->deleted, a->partId) < std::tie(b->deleted, b->partId);
                     });
  }
  // A carved row equal to a live one is the old copy of a row the phone
  // rewrote (marked read), not a deleted message.
  std::set<std::tuple<std::string, std::string, std::string>> live;
  for (const MessageRecord& m : messages) {
    if (m.deleted == 0) live.emplace(m.date, m.address, m.text);
  }
  // The group each address talks in, for the iMessages that have none.
  std::map<std::string, int32_t> groupOfAddress;
  int32_t highestGroup = 0;
  for (const MessageRecord& m : messages) {
    if (m.handleRowId <= 0) continue;
    highestGroup = std::max(highestGroup, m.handleRowId);
    if (!m.address.empty()) groupOfAddress.emplace(m.address, m.handleRowId);
  }
  std::map<std::string, int32_t> ownConversation;
  for (const MessageRecord& m : messages) {
    if (m.handleRowId <= 0 && !m.address.empty() && !groupOfAddress.contains(m.address)) {
      ownConversation.emplace(m.address, 0);
    }
  }
  for (auto& [address, key] : ownConversation) key = ++highestGroup;

  ContactNameLookup names(contacts);
  std::vector<MessageRecord> kept;
  kept.reserve(messages.size());
  for (MessageRecord& m : messages) {
    if (m.deleted != 0 && live.contains({m.date, m.address, m.text})) continue;
    if (const auto parts = partsOf.find(m.rowId); m.rowId != 0 && parts != partsOf.end()) {
      const bool ownText = !m.text.empty();
      for (const MessagePieceRecord* piece : parts->second) {
        if (!ownText && !piece->text.empty()) {
          if (!m.text.empty()) m.text.push_back('\n');
          m.text += piece->text;
        }
        if (m.attachment.empty()) m.attachment = MessagePartPath(*piece);
      }
    }
    if (const auto file = attachmentOf.find(m.rowId); m.attachment.empty() && file != attachmentOf.end()) {
      m.attachment = attachments[file->second].fileName;
    }
    if (m.text.empty() && !m.attachment.empty()) m.text = kObjectReplacement;
    if (m.text.empty()) continue;
    if (m.handleRowId <= 0 && !m.address.empty()) {
      const auto group = groupOfAddress.find(m.address);
      m.handleRowId = group != groupOfAddress.end() ? group->second : ownConversation[m.address];
    }
    m.contactName = names.nameFor(m.address);
    kept.push_back(std::move(m));
  }
  FileByDateText(
      kept, conversations, [](const MessageRecord& m) { return m.handleRowId; },
      [](const MessageRecord&) { return true; });
}

}  // namespace fq
