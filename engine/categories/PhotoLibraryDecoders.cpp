// Decoders of the photo library (Photos.sqlite): the asset table and the
// table of additional attributes that keeps each asset's original name.
// Columns are found by name only: the library's layout changes with nearly
// every system, and no fixed layout is worth guessing.
#include <cmath>
#include <string_view>

#include "engine/categories/TableDecoders.h"
#include "engine/sqlite/KnownTableDecoder.h"

namespace fq {

namespace {

constexpr int32_t kNoColumn = -1;

// A date column: TIMESTAMP has numeric affinity, so a whole number of seconds
// is stored as an integer and any other as a double.
std::optional<double> SecondsOf(const RowColumn* column) {
  if (const auto real = columnReal(column)) {
    if (std::isfinite(*real)) return *real;
    return std::nullopt;
  }
  if (const auto whole = columnInteger(column)) return static_cast<double>(*whole);
  return std::nullopt;
}

bool IsOne(const RowColumn* column) { return columnInteger(column).value_or(0) == 1; }

// A row id kept in an ordinary column (a relationship): 0 when there is none.
int64_t KeyOf(const RowColumn* column) {
  const int64_t key = columnInteger(column).value_or(0);
  return key > 0 ? key : 0;
}

// Z_PK is the row id: SQLite keeps NULL in the record and the id in the cell.
int64_t RowIdOf(const TableRow& row, int32_t pk) {
  if (row.rowId != 0) return row.rowId;
  return KeyOf(row.column(pk));
}

class PhotoAssetDecoder final : public KnownTableDecoder {
 public:
  PhotoAssetDecoder(const std::string& table, std::vector<PhotoAssetRecord>& out)
      : KnownTableDecoder(table), m_out(out) {}
  void mapColumns() override {
    m_pk = columnIndex("Z_PK", kNoColumn);
    m_directory = columnIndex("ZDIRECTORY", kNoColumn);
    m_fileName = columnIndex("ZFILENAME", kNoColumn);
    m_created = columnIndex("ZDATECREATED", kNoColumn);
    m_trashedState = columnIndex("ZTRASHEDSTATE", kNoColumn);
    m_trashedDate = columnIndex("ZTRASHEDDATE", kNoColumn);
    m_kind = columnIndex("ZKIND", kNoColumn);
    m_hidden = columnIndex("ZHIDDEN", kNoColumn);
    m_favorite = columnIndex("ZFAVORITE", kNoColumn);
    m_attributes = columnIndex("ZADDITIONALATTRIBUTES", kNoColumn);
    m_uuid = identityColumn();
  }
  void visit(SqliteFileReader&, const TableRow& row) override {
    if (isEarlierVersion(row, m_uuid)) return;
    PhotoAssetRecord asset;
    asset.deleted = row.deleted;
    if (!readText(row.column(m_directory), asset.directory) ||
        !readText(row.column(m_fileName), asset.fileName))
      return;
    // The name becomes part of a stored file's key and of a copy's name.
    if (asset.fileName.empty() || hasControlCharacter(asset.fileName) || hasControlCharacter(asset.directory))
      return;
    asset.rowId = RowIdOf(row, m_pk);
    asset.created = SecondsOf(row.column(m_created));
    asset.trashed = IsOne(row.column(m_trashedState));
    asset.trashedDate = SecondsOf(row.column(m_trashedDate));
    asset.kind = IsOne(row.column(m_kind)) ? 1 : 0;
    asset.hidden = IsOne(row.column(m_hidden));
    asset.favorite = IsOne(row.column(m_favorite));
    asset.attributes = KeyOf(row.column(m_attributes));
    m_out.push_back(std::move(asset));
  }

 private:
  std::vector<PhotoAssetRecord>& m_out;
  int32_t m_pk = kNoColumn;
  int32_t m_directory = kNoColumn;
  int32_t m_fileName = kNoColumn;
  int32_t m_created = kNoColumn;
  int32_t m_trashedState = kNoColumn;
  int32_t m_trashedDate = kNoColumn;
  int32_t m_kind = kNoColumn;
  int32_t m_hidden = kNoColumn;
  int32_t m_favorite = kNoColumn;
  int32_t m_attributes = kNoColumn;
  int32_t m_uuid = kNoColumn;
};

class AssetAttributesDecoder final : public KnownTableDecoder {
 public:
  explicit AssetAttributesDecoder(std::vector<AssetAttributesRecord>& out)
      : KnownTableDecoder("ZADDITIONALASSETATTRIBUTES"), m_out(out) {}
  void mapColumns() override {
    m_pk = columnIndex("Z_PK", kNoColumn);
    m_asset = columnIndex("ZASSET", kNoColumn);
    m_originalName = columnIndex("ZORIGINALFILENAME", kNoColumn);
    m_originalSize = columnIndex("ZORIGINALFILESIZE", kNoColumn);
  }
  void visit(SqliteFileReader&, const TableRow& row) override {
    AssetAttributesRecord attributes;
    attributes.deleted = row.deleted;
    if (!readText(row.column(m_originalName), attributes.originalName)) return;
    if (hasControlCharacter(attributes.originalName)) attributes.originalName.clear();
    attributes.rowId = RowIdOf(row, m_pk);
    attributes.asset = KeyOf(row.column(m_asset));
    const int64_t size = columnInteger(row.column(m_originalSize)).value_or(0);
    attributes.originalSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (attributes.asset == 0 && attributes.rowId == 0) return;  // joins nothing
    m_out.push_back(std::move(attributes));
  }

 private:
  std::vector<AssetAttributesRecord>& m_out;
  int32_t m_pk = kNoColumn;
  int32_t m_asset = kNoColumn;
  int32_t m_originalName = kNoColumn;
  int32_t m_originalSize = kNoColumn;
};

}  // namespace

int32_t DecodePhotoAssetTable(SqliteFileReader& reader, const std::string& table,
                              std::vector<PhotoAssetRecord>& out) {
  PhotoAssetDecoder decoder(table, out);
  decoder.readSchema(reader);
  return ReadTable(reader, decoder.tableName(), decoder);
}

int32_t DecodeAssetAttributesTable(SqliteFileReader& reader, std::vector<AssetAttributesRecord>& out) {
  return RunDecoder<AssetAttributesDecoder>(reader, out);
}

}  // namespace fq
