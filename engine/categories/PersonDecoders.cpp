// Decoders of the address book's ABPerson and ABMultiValue tables.
#include "engine/categories/TableDecoders.h"
#include "engine/sqlite/KnownTableDecoder.h"

namespace fq {

namespace {

class PersonDecoder final : public KnownTableDecoder {
 public:
  explicit PersonDecoder(std::vector<PersonRecord>& out) : KnownTableDecoder("ABPerson"), m_out(out) {}

  void mapColumns() override {
    m_first = columnIndex("First", 1);
    m_last = columnIndex("Last", 2);
    m_organization = columnIndex("Organization", 7);
  }

  void visit(SqliteFileReader&, const TableRow& row) override {
    PersonRecord p;
    p.deleted = row.deleted;
    p.rowId = row.carved ? 0 : row.rowId;
    if (!readText(row.column(m_first), p.first) || !readText(row.column(m_last), p.last) ||
        !readText(row.column(m_organization), p.organization)) {
      return;
    }
    if (hasControlCharacter(p.first) || hasControlCharacter(p.last) || hasControlCharacter(p.organization)) {
      return;
    }
    // Free space holds pieces of other rows too: a person found there must
    // have a name or an organization to be anyone.
    if (p.deleted != 0 && p.first.empty() && p.last.empty() && p.organization.empty()) return;
    m_out.push_back(std::move(p));
  }

 private:
  std::vector<PersonRecord>& m_out;
  int32_t m_first = 1;
  int32_t m_last = 2;
  int32_t m_organization = 7;
};

class MultiValueDecoder final : public KnownTableDecoder {
 public:
  explicit MultiValueDecoder(std::vector<MultiValueRecord>& out)
      : KnownTableDecoder("ABMultiValue"), m_out(out) {}

  void mapColumns() override {
    m_recordId = columnIndex("record_id", 1);
    m_property = columnIndex("property", 2);
    m_identifier = columnIndex("identifier", 3);
    m_value = columnIndex("value", 5);
  }

  // Only phone numbers and e-mail addresses are kept. A row found in free
  // space keeps its record's columns (the person's row id among them); only
  // its own row id, which nothing needs, is lost with the cell header.
  void visit(SqliteFileReader&, const TableRow& row) override {
    MultiValueRecord v;
    v.deleted = row.deleted;
    const auto recordId = columnInteger(row.column(m_recordId));
    const auto property = columnInteger(row.column(m_property));
    if (!recordId || !property || *recordId <= 0) return;
    if (*property != kPhoneProperty && *property != kEmailProperty) return;
    v.recordId = *recordId;
    v.property = *property;
    v.identifier = columnInteger(row.column(m_identifier)).value_or(0);
    if (!readText(row.column(m_value), v.value) || v.value.empty() || hasControlCharacter(v.value)) return;
    m_out.push_back(std::move(v));
  }

 private:
  std::vector<MultiValueRecord>& m_out;
  int32_t m_recordId = 1;
  int32_t m_property = 2;
  int32_t m_identifier = 3;
  int32_t m_value = 5;
};

}  // namespace

int32_t DecodePersonTable(SqliteFileReader& reader, std::vector<PersonRecord>& out) {
  return RunDecoder<PersonDecoder>(reader, out);
}

int32_t DecodeMultiValueTable(SqliteFileReader& reader, std::vector<MultiValueRecord>& out) {
  return RunDecoder<MultiValueDecoder>(reader, out);
}

}  // namespace fq
