#pragma once
// The first iPhones' conversations (iOS 3 to 5): messages that name their
// own address, grouped by msg_group, with the parts of picture messages.
#include <string>
#include <vector>

#include "engine/records/ContactRecord.h"
#include "engine/records/MessageRecords.h"
#include "engine/sqlite/SqliteFileReader.h"

namespace fq {

// Whether the reader's message table is of the first iPhones: it names the
// address in the row and has no handle column.
bool IsFirstEraMessageTable(const SqliteFileReader& reader);

// The path a part's file is listed under, "~/Library/SMS/Parts/<message>-<part>.<ext>":
// the phone's own name of the file without its two hashed folders, which the
// database does not keep. Empty for a text or layout part.
std::string MessagePartPath(const MessagePieceRecord& piece);

// Gives each message its parts (the text of a picture message, its first
// picture or other file as the attachment; an iMessage its first file of
// `attachments`, iOS 5's madrid_attachment) and contact name, drops what is
// left without text and the old copies of live rows, and files the rest by
// conversation: the row's group; an iMessage, which has none, joins the
// group of its address, else a conversation of its own numbered after the
// groups.
void FileFirstEraMessages(std::vector<MessageRecord>& messages, const std::vector<MessagePieceRecord>& pieces,
                          const std::vector<AttachmentRecord>& attachments,
                          const std::vector<ContactRecord>& contacts, ConversationMap& conversations);

}  // namespace fq
