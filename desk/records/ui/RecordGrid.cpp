/*
 * Shows a RecordTable of GBK texts in a read-only Qt grid. The model's columns are fixed at
 * construction, and SetTable matches each one to a table field by name, so column order on screen
 * is independent of field order in the table. MakeRecordGrid supplies the view with single-row
 * selection and a context menu signal for its owner to handle.
 */
#include "records/ui/RecordGrid.h"

#include <QHeaderView>
#include <QTableView>

#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"

namespace desk::ui {

RecordGridModel::RecordGridModel(std::vector<RecordColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {
  for (const auto& c : m_columns) m_captions.push_back(QString::fromUtf8(c.captionUtf8));
  // Runs parallel to m_columns; -1 means no field yet and shows as a blank cell.
  m_fieldIndex.assign(m_columns.size(), -1);
}

// Field positions are looked up once per table instead of once per cell. The reset makes attached
// views drop their current row, so a caller that wants one must select it again.
void RecordGridModel::SetTable(RecordTable table) {
  beginResetModel();
  m_table = std::move(table);
  for (size_t i = 0; i < m_columns.size(); ++i) m_fieldIndex[i] = m_table.ColumnIndex(m_columns[i].field);
  endResetModel();
}

void RecordGridModel::SetCaption(int column, const QString& caption) {
  if (column < 0 || column >= static_cast<int>(m_captions.size())) return;
  m_captions[static_cast<size_t>(column)] = caption;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
  // Cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const size_t column = static_cast<size_t>(index.column());
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue((m_columns[column].isNumeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const int field = m_fieldIndex[column];
  const auto& row = m_table.rows[static_cast<size_t>(index.row())];
  // With field index 5, a row holding only 4 texts gives a blank cell instead of a read past its
  // end.
  if (field < 0 || static_cast<size_t>(field) >= row.size()) return {};
  return GbkToQString(row[static_cast<size_t>(field)]);
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (section < 0 || section >= static_cast<int>(m_captions.size())) return {};
  return m_captions[static_cast<size_t>(section)];
}

// setModel does not take ownership, so the model needs a parent of its own that keeps it alive as
// long as the view.
QTableView* MakeRecordGrid(QWidget* parent, RecordGridModel* model, const char* objectName) {
  auto* view = new QTableView(parent);
  view->setObjectName(objectName);
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->setDefaultSectionSize(22);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setDefaultSectionSize(96);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // A heading or a value wider than its column is never cut.
  KeepColumnsFitted(*view);
  return view;
}

}  // namespace desk::ui
