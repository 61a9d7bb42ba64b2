#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <string>
#include <vector>

#include "data/Dataset.h"

namespace desk {

// One column of the browse grid over the edited data set.
struct GridColumn {
  std::string field;
  QString header;
  // Shows a fixed mask for a non-empty value instead of the value.
  bool isMasked = false;
};

// The rows of the edited data set as the grid shows them, read once after
// every change so that drawing the grid never moves the current row.
class DatasetGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DatasetGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetColumns(std::vector<GridColumn> columns) { m_columns = std::move(columns); }
  void Reload(db::Dataset& data);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<GridColumn> m_columns;
  std::vector<std::vector<QString>> m_cells;
};

// The base form for browsing and editing one table: browse buttons, save
// buttons, the data panel of the derived form and the grid. It is either
// browsing (grid enabled) or editing/appending one row (data panel enabled).
class TEditForm : public QDialog {
  Q_OBJECT

 public:
  explicit TEditForm(QWidget* parent = nullptr);

  QWidget* PButton;
  QWidget* PBrowse;
  QWidget* PSave;
  QPushButton* BtnAdd;
  QPushButton* BtnEdit;
  QPushButton* BtnDelete;
  QPushButton* BtnClose;
  QPushButton* BtnSave;
  QPushButton* BtnCancel;
  QWidget* PBack;
  QWidget* PData;
  QWidget* PGrid;
  QLabel* Label5;
  QLineEdit* dbFirst;
  QTableView* MainDbGrid;

  virtual void FormShow();
  virtual void FormClose();
  virtual void BtnAddClick();
  virtual void BtnEditClick();
  virtual void BtnDeleteClick();
  virtual void BtnSaveClick();
  virtual void BtnCancelClick();
  void BtnCloseClick() { reject(); }

  db::Dataset* EditedData() { return m_data; }

 protected:
  // The derived form names its table, the grid's columns and the sort column.
  void Bind(db::Dataset* data, std::vector<GridColumn> columns, std::string orderBy);
  // Current row into the data controls, and the data controls into the row
  // being edited.
  virtual void LoadFields() = 0;
  virtual void StoreFields() = 0;
  // After the current row changed.
  virtual void AfterScroll() {}
  void UpdateButtons();
  void ReloadGrid();
  bool IsEditing() const;

  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BeginEdit(bool isAppend);

  db::Dataset* m_data = nullptr;
  DatasetGridModel* m_model;
  std::string m_orderBy;
  size_t m_bookmark = 0;
  bool m_isShown = false;
};

}  // namespace desk
