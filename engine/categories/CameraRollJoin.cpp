#include "engine/categories/CameraRollJoin.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "engine/backup/FileId.h"
#include "engine/platform/Text.h"
#include "engine/sqlite/AppleTime.h"

namespace fq {
namespace {

constexpr std::string_view kDomainPrefix = "CameraRollDomain-Media/";
constexpr std::string_view kThumbnailPrefix = "CameraRollDomain-Media/PhotoData/Thumbnails/V2/";

// Seconds no file system takes as a modification time are left unknown.
constexpr double kLatestSeconds = 1e11;

// One asset's rows, the live one first when there is one.
struct AssetRows {
  const PhotoAssetRecord* live = nullptr;
  const PhotoAssetRecord* deleted = nullptr;  // the most telling row found in free space
  const PhotoAssetRecord& best() const { return live ? *live : *deleted; }
};

// How much a row found in free space tells: a row of Recently Deleted with
// its date beats a bare one.
int32_t Weight(const PhotoAssetRecord& asset) {
  return (asset.trashed ? 2 : 0) + (asset.trashedDate ? 2 : 0) + (asset.created ? 1 : 0);
}

class AttributeIndex {
 public:
  explicit AttributeIndex(const std::vector<AssetAttributesRecord>& attributes) {
    // Live rows first, so that a copy in free space never hides them.
    for (const int32_t deleted : {0, 1}) {
      for (const auto& row : attributes) {
        if (row.deleted != deleted) continue;
        if (row.asset != 0) m_byAsset.try_emplace(row.asset, &row);
        if (row.rowId != 0) m_byRowId.try_emplace(row.rowId, &row);
        if (deleted && row.asset != 0) m_deletedByAsset.try_emplace(row.asset, &row);
      }
    }
  }
  const AssetAttributesRecord* find(const PhotoAssetRecord& asset) const {
    if (asset.rowId != 0) {
      if (const auto it = m_byAsset.find(asset.rowId); it != m_byAsset.end()) return it->second;
    }
    if (asset.attributes == 0) return nullptr;
    if (const auto it = m_byRowId.find(asset.attributes); it != m_byRowId.end()) return it->second;
    // Rows carved out of free space have lost their Z_PK, both the asset's and
    // its attributes'. The phone makes the two together, one of each, so their
    // keys run alike: a deleted attributes row naming the asset's attributes
    // key as its asset is taken as that asset's. No live asset can claim it.
    if (asset.rowId == 0 && asset.deleted) {
      if (const auto it = m_deletedByAsset.find(asset.attributes); it != m_deletedByAsset.end())
        return it->second;
    }
    return nullptr;
  }

 private:
  std::unordered_map<int64_t, const AssetAttributesRecord*> m_byAsset;
  std::unordered_map<int64_t, const AssetAttributesRecord*> m_byRowId;
  std::unordered_map<int64_t, const AssetAttributesRecord*> m_deletedByAsset;
};

std::string DateText(const std::optional<double>& seconds) {
  return seconds ? DateFromAppleSecondsReal(*seconds) : std::string();
}

PhotoLibraryFacts FactsOf(const PhotoAssetRecord& asset, const AssetAttributesRecord* attributes) {
  PhotoLibraryFacts facts;
  facts.date = DateText(asset.created);
  if (asset.created && !facts.date.empty() && std::fabs(*asset.created) < kLatestSeconds) {
    facts.dateUnix = static_cast<int64_t>(std::trunc(*asset.created)) + kAppleEpochOffset;
  }
  if (asset.trashed || asset.deleted) facts.trashDate = DateText(asset.trashedDate);
  facts.kind = asset.kind;
  facts.hidden = asset.hidden;
  facts.favorite = asset.favorite;
  if (attributes) {
    if (IsAcceptedText(attributes->originalName)) facts.originalName = attributes->originalName;
    facts.originalSize = attributes->originalSize;
  }
  return facts;
}

uintmax_t SizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// The thumbnails of the backup by the key of the file they show: the
// largest stored one of each ("…/V2/DCIM/100APPLE/IMG_0007.JPG/5005.JPG").
class ThumbnailIndex {
 public:
  ThumbnailIndex(const CameraRollFiles& files, const std::unordered_set<std::string_view>& wanted) {
    for (const auto& entry : files.entries) {
      if (entry.kind != ManifestEntryKind::File) continue;
      const std::string_view key = entry.key;
      if (key.substr(0, kThumbnailPrefix.size()) != kThumbnailPrefix) continue;
      const std::string_view rest = key.substr(kThumbnailPrefix.size());
      const size_t slash = rest.rfind('/');
      if (slash == std::string_view::npos) continue;
      const std::string_view shown = rest.substr(0, slash);
      if (wanted.find(shown) == wanted.end()) continue;
      auto path = StoredFilePath(files.folder, entry.fileId, files.layout);
      const uintmax_t size = SizeOf(path);
      if (size == 0) continue;
      auto& best = m_best[std::string(shown)];
      if (size > best.size) best = {std::move(path), size};
    }
  }
  struct Thumbnail {
    std::filesystem::path path;
    uintmax_t size = 0;
  };
  const Thumbnail* find(std::string_view shown) const {
    const auto it = m_best.find(std::string(shown));
    return it == m_best.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, Thumbnail> m_best;
};

}  // namespace

std::string CameraRollKeyOf(std::string_view directory, std::string_view fileName) {
  std::string key(kDomainPrefix);
  key += directory;
  key += '/';
  key += fileName;
  return key;
}

std::string ThumbnailCopyName(std::string_view name) {
  const size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  return std::string(stem) + "-thumbnail.jpg";
}

void JoinPhotoLibrary(const PhotoLibrary& library, const CameraRollFiles& files,
                      std::vector<MediaFileRecord>& cameraRoll) {
  // The rows of each asset, by the path of its file below the domain.
  // The keys are views of `order`'s texts, which a deque never moves.
  std::deque<std::string> order;  // first-seen order: the purged rows are added in it
  std::unordered_map<std::string_view, AssetRows> byFile;
  byFile.reserve(library.assets.size());
  std::string shown;
  for (const auto& asset : library.assets) {
    shown = asset.directory;
    shown += '/';
    shown += asset.fileName;
    auto it = byFile.find(shown);
    if (it == byFile.end()) it = byFile.try_emplace(order.emplace_back(shown)).first;
    AssetRows& rows = it->second;
    if (!asset.deleted) {
      if (!rows.live) rows.live = &asset;
    } else if (!rows.deleted || Weight(asset) > Weight(*rows.deleted)) {
      rows.deleted = &asset;
    }
  }

  // Views of the records' own paths: the list does not change until every lookup is done.
  std::unordered_map<std::string_view, size_t> byPath;
  byPath.reserve(cameraRoll.size());
  for (size_t i = 0; i < cameraRoll.size(); ++i) byPath.try_emplace(cameraRoll[i].path.native(), i);

  const AttributeIndex attributes(library.attributes);
  std::unordered_set<std::string_view> purged;
  std::string key;
  for (const std::string& file : order) {
    const AssetRows& rows = byFile.at(file);
    const PhotoAssetRecord& asset = rows.best();
    key = kDomainPrefix;
    key += file;
    const auto path = StoredFilePath(files.folder, FileIdOf(key), files.layout);
    const auto listed = path.empty() ? byPath.end() : byPath.find(path.native());
    if (listed != byPath.end()) {
      MediaFileRecord& record = cameraRoll[listed->second];
      record.library = FactsOf(asset, attributes.find(asset));
      record.deleted = asset.trashed || !rows.live ? 1 : 0;
      continue;
    }
    // A live asset whose file the backup lacks (kept in the cloud only) is no deletion.
    if (!rows.live) purged.insert(file);
  }
  if (purged.empty()) return;

  const ThumbnailIndex thumbnails(files, purged);
  byPath.clear();  // the records are about to move
  for (const std::string& file : order) {
    if (purged.find(file) == purged.end()) continue;
    const PhotoAssetRecord& asset = byFile.at(file).best();
    MediaFileRecord record;
    record.name = asset.fileName;
    record.deleted = 1;
    record.library = FactsOf(asset, attributes.find(asset));
    record.library->contentMissing = true;
    if (const auto* thumbnail = thumbnails.find(file)) {
      record.path = thumbnail->path;
      record.size = static_cast<uint32_t>(thumbnail->size & 0xFFFFFFFFu);
      record.library->thumbnail = true;
    }
    cameraRoll.push_back(std::move(record));
  }
  std::stable_sort(
      cameraRoll.begin(), cameraRoll.end(),
      [](const MediaFileRecord& a, const MediaFileRecord& b) { return CompareNoCase(a.name, b.name) < 0; });
}

}  // namespace fq
