#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/RowEditor.h"

namespace desk {

// One column of the browse grid over the edited list.
struct GridColumn {
  size_t column;
  QString header;
  // Shows a fixed mask for a non-empty value instead of the value.
  bool isMasked = false;
};

// The rows of the edited list as the grid shows them, read once after
// every change so that drawing the grid never moves the current row.
class ListGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetColumns(std::vector<GridColumn> columns) { m_columns = std::move(columns); }
  void Reload(RowEditor& rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<GridColumn> m_columns;
  std::vector<std::vector<QString>> m_cells;
};

// The base form for browsing and editing one list: browse buttons, save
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

  RowEditor* EditedRows() { return m_data; }

 protected:
  // The derived form gives its list (which keeps its own order) and the
  // grid's columns.
  void Bind(RowEditor* data, std::vector<GridColumn> columns);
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

  RowEditor* m_data = nullptr;
  ListGridModel* m_model;
  size_t m_bookmark = 0;
  ui::ShowOnce m_shown;
};

}  // namespace desk
