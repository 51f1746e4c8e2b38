#pragma once
// The message_summary_info of an edited or unsent one-part iMessage as iOS 16
// and later write it: a binary property list whose root dictionary holds
// "otr" (part index "0" -> its place in the text: "lo" location, "le"
// length), "ec" (part index -> the part's versions, oldest first, the last
// the current text; each "d" seconds since 2001 and "t" the text as an
// attributedBody archive) and "rp" (the indexes of the unsent parts).
#include <cstdint>
#include <string>
#include <vector>

namespace fq::builder {

struct EditedVersion {
  int64_t appleSeconds = 0;
  std::string text;
};

// Edited through `versions` (none: not edited); `unsent`: part 0 unsent.
// `textLength`: the current text's length in UTF-16 units, for "otr".
std::vector<uint8_t> MessageSummaryPlist(const std::vector<EditedVersion>& versions, bool unsent,
                                         uint64_t textLength);

}  // namespace fq::builder
