// Which rows the data list shows and in which order, without a window.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "app/ListFilterSort.h"

namespace fq::app {
namespace {

struct Item {
  bool kept;
  const char* text;  // what the search looks in
  SortKey key;
};

SortKey Number(int64_t n) { return {true, n, {}}; }
SortKey Text(const char* t) { return {false, 0, QString::fromUtf8(t)}; }

std::vector<int> Arrange(const ListFilterSort& arrange, const std::vector<Item>& items) {
  std::vector<QString> haystacks;
  for (const Item& item : items) haystacks.push_back(QString::fromUtf8(item.text).toLower());
  return arrange.arrange(
      items.size(), [&](size_t i) { return items[i].kept; },
      [&](size_t i) -> const QString& { return haystacks[i]; }, [&](size_t i, int) { return items[i].key; });
}

TEST(ListFilterSort, SearchesSortsAndKeepsTheOwnOrderOfEqualKeys) {
  const std::vector<Item> items = {
      {true, "Mia Chen\nAre we still on?", Text("2019-03-01 09:00:00")},
      {true, "Sam Ortiz\nThe FLOWERPOT key", Text("2019-03-03 18:00:00")},
      {false, "Jordan\nflowerpot again", Text("2019-03-06 21:00:00")},  // hidden by the deleted-only filter
      {true, "Alex\nparcel", Text("2019-03-01 09:00:00")},
  };
  struct Case {
    const char* what;
    const char* search;
    int column;
    Qt::SortOrder order;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"everything kept, own order", "", -1, Qt::AscendingOrder, {0, 1, 3}},
      {"search ignores case and spaces around", "  Flowerpot ", -1, Qt::AscendingOrder, {1}},
      {"nothing matches", "lighthouse", -1, Qt::AscendingOrder, {}},
      {"dates ascending, equal dates in own order", "", 3, Qt::AscendingOrder, {0, 3, 1}},
      {"dates descending, equal dates in own order", "", 3, Qt::DescendingOrder, {1, 0, 3}},
      {"search and sort together", "e", 3, Qt::DescendingOrder, {1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListFilterSort arrange;
    arrange.setSearch(QString::fromUtf8(c.search));
    arrange.setSort(c.column, c.order);
    EXPECT_EQ(Arrange(arrange, items), c.rows);
  }
}

TEST(ListFilterSort, NumbersSortAsNumbersAndBeforeTexts) {
  const std::vector<Item> items = {
      {true, "a", Number(1024)},   {true, "b", Number(9)}, {true, "c", Text("")},
      {true, "d", Number(100000)}, {true, "e", Text("b")}, {true, "f", Text("A")},
  };
  ListFilterSort arrange;
  arrange.setSort(2, Qt::AscendingOrder);
  EXPECT_EQ(Arrange(arrange, items), (std::vector<int>{1, 0, 3, 2, 5, 4}));
  arrange.setSort(2, Qt::DescendingOrder);
  EXPECT_EQ(Arrange(arrange, items), (std::vector<int>{4, 5, 2, 3, 0, 1}));
}

}  // namespace
}  // namespace fq::app
