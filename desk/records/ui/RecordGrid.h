#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "records/RecordTable.h"

class QTableView;
class QWidget;

namespace desk {
struct RecordGridColumn;
}

// The read-only grids of the records forms: a table model over a
// RecordTable showing the columns it is given, by field name, with their
// captions.
namespace desk::ui {

struct GridColumn {
  const char* captionUtf8;
  const char* field;
  bool isRightAligned = false;
};

class RecordGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  RecordGridModel(std::vector<GridColumn> columns, QObject* parent);
  // Over the columns as the records flows give them, numbers right-aligned.
  RecordGridModel(const std::vector<RecordGridColumn>& columns, QObject* parent);

  void SetTable(RecordTable table);
  const RecordTable& Table() const { return m_table; }
  void SetCaption(int column, const QString& caption);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<GridColumn> m_columns;
  std::vector<QString> m_captions;
  std::vector<int> m_fieldIndex;  // per shown column, -1 when the table lacks it
  RecordTable m_table;
};

// A read-only, row-selecting grid view over the model.
QTableView* MakeRecordGrid(QWidget* parent, RecordGridModel* model, const char* objectName);

}  // namespace desk::ui
