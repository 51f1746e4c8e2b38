#include "engine/categories/MessageSummaryInfo.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/backup/BinaryInfoPlist.h"
#include "engine/backup/PlistOwner.h"
#include "engine/categories/AttributedBody.h"
#include "engine/sqlite/AppleTime.h"

namespace fq {
namespace {

// Real messages have a handful of parts and at most five edits each; these
// bound what a hostile list can make the reader build.
constexpr uint32_t kMaxParts = 256;
constexpr uint32_t kMaxVersionsPerPart = 64;

// A part index written as the dictionary keys write it: decimal digits only.
std::optional<uint32_t> PartIndex(std::string_view key) {
  if (key.empty() || key.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// "d": seconds since 2001 as an integer or a real; a count too large for
// seconds is taken as nanoseconds, as the message dates of these systems are.
std::string VersionDate(plist_t node) {
  if (node == nullptr) return {};
  constexpr double kNanosecondsFrom = 1e11;
  if (plist_get_node_type(node) == PLIST_UINT) {
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    const auto value = static_cast<int64_t>(raw);
    if (value >= static_cast<int64_t>(kNanosecondsFrom) || value <= -static_cast<int64_t>(kNanosecondsFrom))
      return DateFromAppleNanoseconds(value);
    return DateFromAppleSeconds(value);
  }
  if (plist_get_node_type(node) == PLIST_REAL) {
    double value = 0;
    plist_get_real_val(node, &value);
    if (!(value == value)) return {};  // NaN
    if (value >= kNanosecondsFrom || value <= -kNanosecondsFrom) value /= 1e9;
    return DateFromAppleSecondsReal(value);
  }
  return {};
}

// "t": the version's text, decoded as an attributedBody is.
std::string VersionText(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) return {};
  uint64_t length = 0;
  const char* data = plist_get_data_ptr(node, &length);
  if (data == nullptr || length == 0) return {};
  return TextOfAttributedBody({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length)});
}

// The earlier versions of one part: every one but the last, the current text.
void AppendEarlierVersions(plist_t versions, std::vector<MessageVersion>& out) {
  if (versions == nullptr || plist_get_node_type(versions) != PLIST_ARRAY) return;
  const uint32_t count = std::min(plist_array_get_size(versions), kMaxVersionsPerPart);
  for (uint32_t i = 0; i + 1 < count; ++i) {
    plist_t version = plist_array_get_item(versions, i);
    if (version == nullptr || plist_get_node_type(version) != PLIST_DICT) continue;
    std::string text = VersionText(plist_dict_get_item(version, "t"));
    if (text.empty()) continue;
    out.push_back({VersionDate(plist_dict_get_item(version, "d")), std::move(text)});
  }
}

// The edited parts in index order, each with its list of versions.
std::vector<std::pair<uint32_t, plist_t>> EditedParts(plist_t edits) {
  std::vector<std::pair<uint32_t, plist_t>> parts;
  if (edits == nullptr || plist_get_node_type(edits) != PLIST_DICT) return parts;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(edits, &iterator);
  const std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
  if (iterator == nullptr) return parts;
  while (parts.size() < kMaxParts) {
    char* rawKey = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(edits, iterator, &rawKey, &value);
    const std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
    if (value == nullptr) break;
    if (key == nullptr) continue;
    if (const auto index = PartIndex(key.get())) parts.emplace_back(*index, value);
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return parts;
}

}  // namespace

std::optional<MessageSummary> ReadMessageSummaryInfo(std::span<const uint8_t> blob) {
  if (!IsBinaryPlist(blob) || blob.size() > kMaxMessageSummaryBytes) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(blob.data()), static_cast<uint32_t>(blob.size()), &parsed);
  const PlistOwner root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  MessageSummary summary;
  for (const auto& [index, versions] : EditedParts(plist_dict_get_item(root.get(), "ec"))) {
    AppendEarlierVersions(versions, summary.earlierTexts);
  }
  plist_t unsent = plist_dict_get_item(root.get(), "rp");
  summary.unsentPart =
      unsent != nullptr && plist_get_node_type(unsent) == PLIST_ARRAY && plist_array_get_size(unsent) > 0;
  return summary;
}

}  // namespace fq
