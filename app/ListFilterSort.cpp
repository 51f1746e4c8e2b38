#include "app/ListFilterSort.h"

#include <algorithm>

namespace fq::app {

void ListFilterSort::setSearch(const QString& text) { m_search = text.trimmed().toLower(); }

void ListFilterSort::setSort(int column, Qt::SortOrder order) {
  m_column = column;
  m_order = order;
}

std::vector<int> ListFilterSort::arrange(size_t count, const std::function<bool(size_t)>& kept,
                                         const std::function<const QString&(size_t)>& haystack,
                                         const std::function<SortKey(size_t, int)>& keyOf) const {
  std::vector<int> rows;
  rows.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!kept(i)) continue;
    if (!m_search.isEmpty() && !haystack(i).contains(m_search)) continue;
    rows.push_back(static_cast<int>(i));
  }
  if (m_column < 0 || rows.size() < 2) return rows;
  std::vector<SortKey> keys(count);
  for (const int row : rows) keys[static_cast<size_t>(row)] = keyOf(static_cast<size_t>(row), m_column);
  const auto less = [&keys](int a, int b) {
    const SortKey& x = keys[static_cast<size_t>(a)];
    const SortKey& y = keys[static_cast<size_t>(b)];
    // Cells without a number (empty ones) sort after those with one.
    if (x.numeric != y.numeric) return x.numeric;
    if (x.numeric) return x.number < y.number;
    return x.text.compare(y.text, Qt::CaseInsensitive) < 0;
  };
  if (m_order == Qt::AscendingOrder) {
    std::stable_sort(rows.begin(), rows.end(), less);
  } else {
    std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
  }
  return rows;
}

}  // namespace fq::app
