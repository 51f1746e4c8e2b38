#include "tools/backupbuilder/MessageSummaryArchive.h"

#include <plist/plist.h>

#include <memory>

#include "engine/backup/PlistOwner.h"
#include "tools/backupbuilder/AttributedBodyArchive.h"

namespace fq::builder {

std::vector<uint8_t> MessageSummaryPlist(const std::vector<EditedVersion>& versions, bool unsent,
                                         uint64_t textLength) {
  const PlistOwner root(plist_new_dict());
  plist_t place = plist_new_dict();
  plist_dict_set_item(place, "lo", plist_new_uint(0));
  plist_dict_set_item(place, "le", plist_new_uint(textLength));
  plist_t parts = plist_new_dict();
  plist_dict_set_item(parts, "0", place);
  plist_dict_set_item(root.get(), "otr", parts);
  if (!versions.empty()) {
    plist_t history = plist_new_array();
    for (const EditedVersion& version : versions) {
      const std::vector<uint8_t> archive = AttributedBodyArchive(version.text);
      plist_t entry = plist_new_dict();
      plist_dict_set_item(entry, "d", plist_new_uint(static_cast<uint64_t>(version.appleSeconds)));
      plist_dict_set_item(entry, "t",
                          plist_new_data(reinterpret_cast<const char*>(archive.data()), archive.size()));
      plist_array_append_item(history, entry);
    }
    plist_t edited = plist_new_dict();
    plist_dict_set_item(edited, "0", history);
    plist_dict_set_item(root.get(), "ec", edited);
  }
  if (unsent) {
    plist_t indexes = plist_new_array();
    plist_array_append_item(indexes, plist_new_uint(0));
    plist_dict_set_item(root.get(), "rp", indexes);
  }
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(bytes),
                           reinterpret_cast<const uint8_t*>(bytes) + length);
  plist_to_bin_free(bytes);
  return out;
}

}  // namespace fq::builder
