#pragma once
// One decoder per known table of the phone's databases. Each reads the table
// with the shared table-reading sequence (live rows, carved rows, attributed
// free pages) and appends a record for every row it accepts, live rows with
// deleted flag 0 and everything found in free space with 1. Returns 0, or the
// page-read error that ended the free-page step (records so far are kept).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/AddressBookRecords.h"
#include "engine/records/CallRecord.h"
#include "engine/records/ContactRecord.h"
#include "engine/records/MessageRecords.h"
#include "engine/records/NoteRecord.h"
#include "engine/records/PhotoAssetRecord.h"
#include "engine/records/WhatsAppRecords.h"
#include "engine/sqlite/SqliteFileReader.h"

namespace fq {

int32_t DecodeMessageTable(SqliteFileReader& reader, std::vector<MessageRecord>& out);
// The same; `guids` gets the guid of every message row read, kept or not.
int32_t DecodeMessageTableWithGuids(SqliteFileReader& reader, std::vector<MessageRecord>& out,
                                    std::vector<std::string>& guids);
int32_t DecodeHandleTable(SqliteFileReader& reader, std::vector<HandleRecord>& out);
int32_t DecodeAttachmentTable(SqliteFileReader& reader, std::vector<AttachmentRecord>& out);
int32_t DecodeAttachmentJoinTable(SqliteFileReader& reader, std::vector<AttachmentLink>& out);
// The first iPhones' message table (iOS 3 to 5): the row keeps its address
// and conversation (`handleRowId` holds the group id); dates from 1970, or
// 2001 for iOS 5's iMessages. Rows without text are kept for their parts.
int32_t DecodeFirstEraMessageTable(SqliteFileReader& reader, std::vector<MessageRecord>& out);
// msg_pieces: the parts of the first iPhones' picture messages.
int32_t DecodeMessagePieceTable(SqliteFileReader& reader, std::vector<MessagePieceRecord>& out);
// madrid_attachment: the files of iOS 5's iMessages, by message row id.
int32_t DecodeMadridAttachmentTable(SqliteFileReader& reader, std::vector<AttachmentRecord>& out);
// ABPersonFullTextSearch_content.
int32_t DecodeContactTable(SqliteFileReader& reader, std::vector<ContactRecord>& out);
// The same, with each contact's row id (the person's ABPerson row id; 0 when
// found in free space without it) appended to `rowIds`.
int32_t DecodeContactTableWithRowIds(SqliteFileReader& reader, std::vector<ContactRecord>& out,
                                     std::vector<int64_t>& rowIds);
// ABPerson.
int32_t DecodePersonTable(SqliteFileReader& reader, std::vector<PersonRecord>& out);
// ABMultiValue: phone numbers and e-mail addresses only.
int32_t DecodeMultiValueTable(SqliteFileReader& reader, std::vector<MultiValueRecord>& out);
// ZCALLRECORD (dates in seconds since 2001).
int32_t DecodeCallRecordTable(SqliteFileReader& reader, std::vector<CallRecord>& out);
// call (dates in seconds since 1970).
int32_t DecodeCallTable(SqliteFileReader& reader, std::vector<CallRecord>& out);
int32_t DecodeNoteBodyTable(SqliteFileReader& reader, std::vector<NoteRecord>& out);
int32_t DecodeNoteTable(SqliteFileReader& reader, std::vector<NoteRecord>& out);
// ZWAMESSAGE; the layout follows the reader's WhatsApp message column count.
int32_t DecodeWhatsAppMessageTable(SqliteFileReader& reader, std::vector<WhatsAppMessageRecord>& out);
int32_t DecodeWhatsAppChatTable(SqliteFileReader& reader, std::vector<WhatsAppChatRecord>& out);
int32_t DecodeWhatsAppMemberTable(SqliteFileReader& reader, std::vector<WhatsAppMemberRecord>& out);
int32_t DecodeWhatsAppMediaTable(SqliteFileReader& reader, std::vector<WhatsAppMediaRecord>& out);
// The photo library's assets: `table` is ZASSET (iOS 14 on) or ZGENERICASSET
// (before); rows without a file name are left out.
int32_t DecodePhotoAssetTable(SqliteFileReader& reader, const std::string& table,
                              std::vector<PhotoAssetRecord>& out);
// ZADDITIONALASSETATTRIBUTES: original names and sizes, by asset.
int32_t DecodeAssetAttributesTable(SqliteFileReader& reader, std::vector<AssetAttributesRecord>& out);

}  // namespace fq
