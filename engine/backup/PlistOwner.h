#pragma once
// Ownership of a property list tree parsed by libplist: freed with its root.
#include <plist/plist.h>

#include <memory>
#include <type_traits>

namespace fq {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistOwner = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

}  // namespace fq
