#pragma once
// The edit history of an iMessage, kept since iOS 16 in the message row's
// message_summary_info: a binary property list whose root dictionary holds
//   "otr": part index (a decimal text) -> that part's place in the text;
//   "ec":  part index -> the part's versions, oldest first, each a dictionary
//          with "d" (when it was written, seconds since 2001) and "t" (its
//          text as an attributedBody typedstream archive); the last version
//          is the part's current text;
//   "rp":  the indexes of the parts the sender unsent.
// Damaged or hostile bytes give no summary; nothing is read past the blob.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/records/MessageRecords.h"

namespace fq {

// A summary larger than this is not read (real ones hold a few short texts).
inline constexpr size_t kMaxMessageSummaryBytes = size_t{1} << 20;

struct MessageSummary {
  // The texts every edited part had before its current one: by part index,
  // each part's oldest first. Versions whose text cannot be decoded are left out.
  std::vector<MessageVersion> earlierTexts;
  bool unsentPart = false;  // "rp" names at least one part
  bool operator==(const MessageSummary&) const = default;
};

std::optional<MessageSummary> ReadMessageSummaryInfo(std::span<const uint8_t> blob);

}  // namespace fq
