#include "tools/decrypt/ManifestFolders.h"

namespace fq::decrypt {

std::vector<std::string> AncestorFolders(std::string_view relativePath) {
  std::vector<std::string> folders;
  for (size_t slash = relativePath.find('/'); slash != std::string_view::npos;
       slash = relativePath.find('/', slash + 1)) {
    const std::string_view folder = relativePath.substr(0, slash);
    if (folder.empty() || folder.back() == '/') continue;
    folders.emplace_back(folder);
  }
  return folders;
}

std::vector<std::string> ManifestFolderSet::take(const std::string& domain, std::string_view relativePath) {
  std::vector<std::string> fresh;
  for (auto& folder : AncestorFolders(relativePath)) {
    if (m_listed.emplace(domain, folder).second) fresh.push_back(std::move(folder));
  }
  return fresh;
}

void ManifestFolderSet::note(const std::string& domain, std::string relativePath) {
  m_listed.emplace(domain, std::move(relativePath));
}

}  // namespace fq::decrypt
