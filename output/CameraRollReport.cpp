#include "output/CameraRollReport.h"

#include "output/HtmlEscape.h"
#include "output/IndexPage.h"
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

std::string CameraRollRow(const MediaFileRecord& file, std::string_view copy) {
  const PhotoLibraryFacts facts = file.library.value_or(PhotoLibraryFacts{});
  std::string link;
  if (!copy.empty()) {
    link = "<a href=\"" + HtmlEscape(RelativeHref(std::filesystem::path(std::string(copy)))) + "\">" +
           HtmlEscape(copy) + "</a>";
  }
  const std::string cells[] = {HtmlEscape(file.name),
                               HtmlEscape(facts.originalName),
                               facts.kind == 1 ? "Video" : "Photo",
                               HtmlEscape(facts.date),
                               std::string(CameraRollStatusText(file)),
                               HtmlEscape(facts.trashDate),
                               link};
  std::string row = file.deleted ? "\t<tr class=\"del_row\">" : "\t<tr>";
  for (const std::string& cell : cells) row += "<td>" + cell + "</td>";
  row += "</tr>\r\n";
  return row;
}

}  // namespace fq
