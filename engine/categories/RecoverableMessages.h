#pragma once
// What the messages database of iOS 16 and later keeps of deleted and edited
// messages: the links of Recently Deleted (chat_recoverable_message_join),
// the guids of messages deleted for good (deleted_messages,
// sync_deleted_messages) and the edit history of a message row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/MessageRecords.h"
#include "engine/sqlite/SqliteFileReader.h"
#include "engine/sqlite/TableRow.h"

namespace fq {

// chat_recoverable_message_join: one link per row, live or found in free space.
int32_t DecodeRecoverableMessageJoinTable(SqliteFileReader& reader, std::vector<RecoverableMessageLink>& out);

// The guid column of `table` (deleted_messages or sync_deleted_messages), live
// rows only: a row found in free space was taken back off the list.
int32_t DecodeDeletedMessageGuids(SqliteFileReader& reader, std::string_view table,
                                  std::vector<std::string>& out);

// Marks `m` unsent when `retracted` (date_retracted) holds a date or the
// summary names an unsent part, and gives it the earlier texts the summary
// (message_summary_info) keeps. A missing, damaged or foreign summary adds nothing.
void ApplyMessageEdits(const RowColumn* summary, const RowColumn* retracted, MessageRecord& m);

// The date text of an Apple date column: an 8-byte integer counts
// nanoseconds, a smaller one seconds, a real nanoseconds; empty for 0 or no date.
std::string DateOfAppleColumn(const RowColumn* column);

}  // namespace fq
