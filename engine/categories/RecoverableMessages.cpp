#include "engine/categories/RecoverableMessages.h"

#include "engine/categories/MessageSummaryInfo.h"
#include "engine/sqlite/AppleTime.h"
#include "engine/sqlite/KnownTableDecoder.h"

namespace fq {
namespace {

class RecoverableJoinDecoder final : public KnownTableDecoder {
 public:
  explicit RecoverableJoinDecoder(std::vector<RecoverableMessageLink>& out)
      : KnownTableDecoder("chat_recoverable_message_join"), m_out(out) {}
  void mapColumns() override {
    m_message = columnIndex("message_id", 1);
    m_deleteDate = columnIndex("delete_date", 2);
  }
  void visit(SqliteFileReader&, const TableRow& row) override {
    RecoverableMessageLink link;
    link.deleted = row.deleted;
    const auto message = columnInteger(row.column(m_message));
    if (!message || *message <= 0) return;
    link.messageRowId = low32(*message);
    link.deleteDate = DateOfAppleColumn(row.column(m_deleteDate));
    m_out.push_back(std::move(link));
  }

 private:
  std::vector<RecoverableMessageLink>& m_out;
  int32_t m_message = 1;
  int32_t m_deleteDate = 2;
};

class DeletedGuidDecoder final : public KnownTableDecoder {
 public:
  DeletedGuidDecoder(std::string_view table, std::vector<std::string>& out)
      : KnownTableDecoder(std::string(table)), m_out(out) {}
  void mapColumns() override { m_guid = columnIndex("guid", 1); }
  void visit(SqliteFileReader&, const TableRow& row) override {
    if (row.deleted != 0) return;
    const RowColumn* guid = row.column(m_guid);
    if (!isTextColumn(guid) || columnText(guid).empty()) return;
    m_out.emplace_back(columnText(guid));
  }

 private:
  std::vector<std::string>& m_out;
  int32_t m_guid = 1;
};

bool HoldsDate(const RowColumn* column) {
  if (const auto integer = columnInteger(column)) return *integer != 0;
  if (const auto real = columnReal(column)) return *real != 0;
  return false;
}

}  // namespace

int32_t DecodeRecoverableMessageJoinTable(SqliteFileReader& reader,
                                          std::vector<RecoverableMessageLink>& out) {
  return RunDecoder<RecoverableJoinDecoder>(reader, out);
}

int32_t DecodeDeletedMessageGuids(SqliteFileReader& reader, std::string_view table,
                                  std::vector<std::string>& out) {
  DeletedGuidDecoder decoder(table, out);
  decoder.readSchema(reader);
  return ReadTable(reader, decoder.tableName(), decoder);
}

void ApplyMessageEdits(const RowColumn* summary, const RowColumn* retracted, MessageRecord& m) {
  if (HoldsDate(retracted)) m.unsent = 1;
  // Only a blob can be a property list; anything else in the column is no summary.
  if (summary == nullptr || summary->serialType < 12 || summary->serialType % 2 != 0) return;
  const auto read = ReadMessageSummaryInfo(summary->bytes);
  if (!read) return;
  if (read->unsentPart) m.unsent = 1;
  m.earlierTexts = read->earlierTexts;
}

std::string DateOfAppleColumn(const RowColumn* column) {
  if (column == nullptr) return {};
  if (column->serialType == 6) {
    const int64_t nanoseconds = columnInteger(column).value_or(0);
    return nanoseconds == 0 ? std::string() : DateFromAppleNanoseconds(nanoseconds);
  }
  if (const auto real = columnReal(column))
    return *real == 0 ? std::string() : DateFromAppleSecondsReal(*real / 1e9);
  if (const auto seconds = columnInteger(column))
    return *seconds == 0 ? std::string() : DateFromAppleSeconds(*seconds);
  return {};
}

}  // namespace fq
