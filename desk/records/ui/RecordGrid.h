#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "records/RecordColumns.h"
#include "records/RecordTable.h"

class QTableView;
class QWidget;

// The read-only grids of the records forms: a table model over a
// RecordTable showing the columns it is given, by field name, with their
// captions.
namespace desk::ui {

class RecordGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Over the columns as the records flows give them, numbers right-aligned.
  RecordGridModel(std::vector<RecordColumn> columns, QObject* parent);

  void SetTable(RecordTable table);
  const RecordTable& Table() const { return m_table; }
  void SetCaption(int column, const QString& caption);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<RecordColumn> m_columns;
  std::vector<QString> m_captions;
  std::vector<int> m_fieldIndex;  // per shown column, -1 when the table lacks it
  RecordTable m_table;
};

// A read-only, row-selecting grid view over the model.
QTableView* MakeRecordGrid(QWidget* parent, RecordGridModel* model, const char* objectName);

}  // namespace desk::ui
