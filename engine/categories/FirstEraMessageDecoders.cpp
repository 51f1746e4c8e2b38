// Decoders of the first iPhones' messages database (iOS 3 to 5): the message
// table of 17 columns (33 on iOS 5, with the iMessage columns) and msg_pieces.
#include "engine/categories/TableDecoders.h"
#include "engine/sqlite/AppleTime.h"
#include "engine/sqlite/KnownTableDecoder.h"

namespace fq {

namespace {

// iOS 5's iMessages mark a message sent from the phone with this bit of
// madrid_flags (36869 and 45061 sent, 32773 a send that failed; 12289 and
// 77825 received).
constexpr int64_t kMadridFromMe = 0x8000;

// Text messages count seconds from 1970 and iOS 5's iMessages from 2001. No
// message of these systems is older than 2001 or newer than 2032, so the
// value itself tells the two apart, also for a row that lost is_madrid.
std::string firstEraDate(int64_t seconds) {
  return seconds >= kAppleEpochOffset ? DateFromUnixSeconds(seconds) : DateFromAppleSeconds(seconds);
}

class FirstEraMessageDecoder final : public KnownTableDecoder {
 public:
  explicit FirstEraMessageDecoder(std::vector<MessageRecord>& out)
      : KnownTableDecoder("message"), m_out(out) {}

  void mapColumns() override {
    m_address = columnIndex("address", 1);
    m_date = columnIndex("date", 2);
    m_text = columnIndex("text", 3);
    m_flags = columnIndex("flags", 4);
    m_group = columnIndex("group_id", 7);
    m_madridHandle = columnIndex("madrid_handle", -1);
    m_madridRoom = columnIndex("madrid_roomname", -1);
    m_madridFlags = columnIndex("madrid_flags", -1);
    m_isMadrid = columnIndex("is_madrid", -1);
  }

  void visit(SqliteFileReader& reader, const TableRow& row) override {
    MessageRecord m;
    m.deleted = row.deleted;
    if (!row.carved) {
      m.rowId = low32(row.rowId);
      if (row.rowId > reader.highestMessageRowId()) reader.setHighestMessageRowId(row.rowId);
    }
    // Rows written before iOS 5 added its columns end before them.
    const bool iMessage = columnInteger(row.column(m_isMadrid)).value_or(0) == 1;
    if (iMessage) {
      if (!readText(row.column(m_madridHandle), m.address)) return;
      if (m.address.empty() && !readText(row.column(m_madridRoom), m.address)) return;
      m.fromMe = (columnInteger(row.column(m_madridFlags)).value_or(0) & kMadridFromMe) != 0 ? 1 : 0;
    } else {
      if (!readText(row.column(m_address), m.address)) return;
      m.fromMe = (columnInteger(row.column(m_flags)).value_or(0) & 1) != 0 ? 1 : 0;
    }
    if (hasControlCharacter(m.address)) return;
    if (const auto group = columnInteger(row.column(m_group)); group && *group > 0) {
      m.handleRowId = low32(*group);
    }
    if (const auto seconds = columnInteger(row.column(m_date))) m.date = firstEraDate(*seconds);
    if (!readText(row.column(m_text), m.text)) return;
    // A picture message keeps its text in its parts: a live row without text
    // waits for them; a carved one has nothing to join them by.
    if (m.text.empty() && m.rowId == 0) return;
    m_out.push_back(std::move(m));
  }

 private:
  std::vector<MessageRecord>& m_out;
  int32_t m_address = 1;
  int32_t m_date = 2;
  int32_t m_text = 3;
  int32_t m_flags = 4;
  int32_t m_group = 7;
  int32_t m_madridHandle = -1;
  int32_t m_madridRoom = -1;
  int32_t m_madridFlags = -1;
  int32_t m_isMadrid = -1;
};

class MessagePieceDecoder final : public KnownTableDecoder {
 public:
  explicit MessagePieceDecoder(std::vector<MessagePieceRecord>& out)
      : KnownTableDecoder("msg_pieces"), m_out(out) {}

  void mapColumns() override {
    m_message = columnIndex("message_id", 1);
    m_data = columnIndex("data", 2);
    m_part = columnIndex("part_id", 3);
    m_contentType = columnIndex("content_type", 5);
    m_contentLoc = columnIndex("content_loc", 10);
  }

  void visit(SqliteFileReader&, const TableRow& row) override {
    MessagePieceRecord p;
    p.deleted = row.deleted;
    const auto message = columnInteger(row.column(m_message));
    const auto part = columnInteger(row.column(m_part));
    if (!message || *message <= 0 || !part || *part < 0) return;
    p.messageRowId = low32(*message);
    p.partId = low32(*part);
    if (!readText(row.column(m_contentType), p.contentType) || p.contentType.empty() ||
        hasControlCharacter(p.contentType)) {
      return;
    }
    if (!readText(row.column(m_contentLoc), p.contentLoc) || hasControlCharacter(p.contentLoc)) return;
    // A text part keeps its text as the data blob.
    if (p.contentType.starts_with("text/plain")) {
      const RowColumn* data = row.column(m_data);
      if (data != nullptr && data->serialType >= 12) {
        const std::string_view text(reinterpret_cast<const char*>(data->bytes.data()), data->bytes.size());
        if (IsAcceptedText(text)) p.text.assign(text);
      }
    }
    m_out.push_back(std::move(p));
  }

 private:
  std::vector<MessagePieceRecord>& m_out;
  int32_t m_message = 1;
  int32_t m_data = 2;
  int32_t m_part = 3;
  int32_t m_contentType = 5;
  int32_t m_contentLoc = 10;
};

class MadridAttachmentDecoder final : public KnownTableDecoder {
 public:
  explicit MadridAttachmentDecoder(std::vector<AttachmentRecord>& out)
      : KnownTableDecoder("madrid_attachment"), m_out(out) {}

  void mapColumns() override {
    m_fileName = columnIndex("filename", 4);
    m_message = columnIndex("message_id", 9);
  }

  void visit(SqliteFileReader&, const TableRow& row) override {
    AttachmentRecord a;
    a.deleted = row.deleted;
    a.rowId = low32(row.rowId);
    const auto message = columnInteger(row.column(m_message));
    if (!message || *message <= 0) return;
    a.messageRowId = low32(*message);
    if (!readText(row.column(m_fileName), a.fileName) || a.fileName.empty() ||
        hasControlCharacter(a.fileName)) {
      return;
    }
    m_out.push_back(std::move(a));
  }

 private:
  std::vector<AttachmentRecord>& m_out;
  int32_t m_fileName = 4;
  int32_t m_message = 9;
};

}  // namespace

int32_t DecodeMadridAttachmentTable(SqliteFileReader& reader, std::vector<AttachmentRecord>& out) {
  return RunDecoder<MadridAttachmentDecoder>(reader, out);
}
int32_t DecodeFirstEraMessageTable(SqliteFileReader& reader, std::vector<MessageRecord>& out) {
  return RunDecoder<FirstEraMessageDecoder>(reader, out);
}
int32_t DecodeMessagePieceTable(SqliteFileReader& reader, std::vector<MessagePieceRecord>& out) {
  return RunDecoder<MessagePieceDecoder>(reader, out);
}

}  // namespace fq
