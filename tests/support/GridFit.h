#pragma once

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

// What a grid cuts off: the headings of its shown columns that are narrower
// than their heading's text or than a value of the rows in view, measured
// with the fonts the grid draws with.
namespace k7test {

inline std::vector<std::string> CutColumns(const QTableView& grid) {
  std::vector<std::string> cut;
  const QAbstractItemModel* model = grid.model();
  if (model == nullptr) return cut;
  for (int c = 0; c < model->columnCount(); ++c) {
    if (grid.isColumnHidden(c)) continue;
    const int needed = std::max(grid.horizontalHeader()->sectionSizeHint(c),
                                static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(c));
    if (grid.columnWidth(c) < needed) {
      cut.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    }
  }
  return cut;
}

}  // namespace k7test
