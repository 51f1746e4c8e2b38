#include "engine/categories/PhotoLibraryReader.h"

#include <string>

#include "engine/ResultCodes.h"
#include "engine/categories/OpenResult.h"
#include "engine/categories/TableDecoders.h"
#include "engine/sqlite/TableSchema.h"

namespace fq {

int32_t ReadPhotoLibrary(const DatabaseFile& database, PhotoLibrary& library) {
  SqliteFileReader reader;
  if (const int32_t open = reader.open(database); open != kOk) return ReaderOpenResult(open);
  std::string table;
  for (const char* candidate : {"ZASSET", "ZGENERICASSET"}) {
    if (FindTable(reader, candidate).columnCount > 0) {
      table = candidate;
      break;
    }
  }
  if (table.empty()) return kQueryFailed;
  const int32_t assets = DecodePhotoAssetTable(reader, table, library.assets);
  // Without the attributes the assets still have their files and dates.
  const int32_t attributes = DecodeAssetAttributesTable(reader, library.attributes);
  return assets != kOk ? assets : attributes;
}

}  // namespace fq
