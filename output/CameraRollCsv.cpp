#include "output/CameraRollCsv.h"

#include "output/TextFiles.h"

namespace fq {

std::string CameraRollCsvHeader() {
  return "File Name,Original Name,Kind,Date,Status,Deleted On,Original Size,Copy\n";
}

std::string_view CameraRollStatusText(const MediaFileRecord& file) {
  if (!file.library) return file.deleted ? "Deleted" : "Normal";
  const PhotoLibraryFacts& facts = *file.library;
  if (facts.contentMissing) return facts.thumbnail ? "Thumbnail only" : "Not in the backup";
  if (file.deleted) return "Deleted";
  return facts.hidden ? "Hidden" : "Normal";
}

std::string CameraRollCsvLine(const MediaFileRecord& file, std::string_view copy) {
  const PhotoLibraryFacts facts = file.library.value_or(PhotoLibraryFacts{});
  std::string line = CsvField(file.name);
  line += ',' + CsvField(facts.originalName);
  line += facts.kind == 1 ? ",Video" : ",Photo";
  line += ',' + CsvField(facts.date);
  line += ',';
  line += CameraRollStatusText(file);
  line += ',' + CsvField(facts.trashDate);
  line += ',' + (facts.originalSize != 0 ? std::to_string(facts.originalSize) : std::string());
  line += ',' + CsvField(copy);
  line += '\n';
  return line;
}

}  // namespace fq
