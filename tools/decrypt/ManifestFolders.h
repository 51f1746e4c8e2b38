#pragma once
// The folder rows a phone's manifest holds above its stored files: every
// folder on the way from a domain's root down to a file, each listed once.
// Shared by the encrypted-backup writer and the backup builder.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fq::decrypt {

// The folders above `relativePath`, outermost first: "Library/SMS/sms.db"
// gives "Library" and "Library/SMS". The domain's root (the empty path) is
// not one of them; empty components ("a//b", a leading "/") name no folder.
std::vector<std::string> AncestorFolders(std::string_view relativePath);

// Remembers the folders already listed, by domain and path apart: a domain
// such as "AppDomain-com.example.app" holds a dash itself, so the joined key
// cannot be split again.
class ManifestFolderSet {
 public:
  // The folders above `relativePath` in `domain` not listed yet, outermost
  // first; they count as listed from now on.
  std::vector<std::string> take(const std::string& domain, std::string_view relativePath);
  // Counts `relativePath` of `domain` as listed (a folder the caller lists itself).
  void note(const std::string& domain, std::string relativePath);

 private:
  std::set<std::pair<std::string, std::string>> m_listed;
};

}  // namespace fq::decrypt
