#pragma once
// Which rows of the data list show and in which order: those the
// deleted-only filter keeps that match the search text, in the category's own
// order or sorted by one column (dates as dates, sizes and durations as
// numbers). It works on the keys the list model gives it, without a window.
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <vector>

namespace fq::app {

// How one cell sorts: by its number when it has one, else by its text
// without regard to letter case.
struct SortKey {
  bool numeric = false;
  int64_t number = 0;
  QString text;
};

class ListFilterSort {
 public:
  // Case is ignored; surrounding spaces are not searched for; empty shows every row.
  void setSearch(const QString& text);
  const QString& search() const { return m_search; }
  // `column` -1: the category's own order.
  void setSort(int column, Qt::SortOrder order);
  int sortColumn() const { return m_column; }
  Qt::SortOrder sortOrder() const { return m_order; }

  // The rows of `count` to show: `kept(i)` rows whose `haystack(i)` (already
  // in lower case) holds the search text, sorted by `keyOf(i, column)`; equal
  // keys keep the category's order.
  std::vector<int> arrange(size_t count, const std::function<bool(size_t)>& kept,
                           const std::function<const QString&(size_t)>& haystack,
                           const std::function<SortKey(size_t, int)>& keyOf) const;

 private:
  QString m_search;  // lower case
  int m_column = -1;
  Qt::SortOrder m_order = Qt::AscendingOrder;
};

}  // namespace fq::app
