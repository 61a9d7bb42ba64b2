#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/Editfrm.h"
#include "core/ui/FormServices.h"
#include "masterdata/MasterDataFlow.h"

namespace desk {

// The common information lists "常用信息管理": the small lists the vehicle
// and used-car invoices pick their texts from, the buyers with their file
// import and export, and the seller's own row with the levy rate. One row of
// one list is edited at a time through the shared buttons.
class TFrm_AllInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_AllInfo(const FormServices& services, QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* PBrowse;
  QWidget* PSave;
  QPushButton* BtnAdd;
  QPushButton* BtnEdit;
  QPushButton* BtnDelete;
  QPushButton* BtnClose;
  QPushButton* BtnSave;
  QPushButton* BtnCancel;
  QPushButton* FlatButton2;
  QPushButton* BtnLoadRecord;
  QLineEdit* DBEdit9;

  // Asks for a file to write (true) or read (false); empty when cancelled.
  // A test puts its own answer here in place of the file dialog.
  std::function<std::string(bool isSave)> AskFilePath;

  void FormShow();
  void BtnAddClick();
  void BtnEditClick();
  void BtnDeleteClick();
  void BtnSaveClick();
  void BtnCancelClick();
  void PageControl1Change();
  // Leaving the levy rate; false when it was refused.
  bool DBEdit9Exit();
  void FlatButton2Click();
  void BtnLoadRecordClick();

  // The list the shared buttons act on, by the list's name.
  std::string CurrentListName() const;
  // The edit of a column on the tab of a list; null when there is none.
  QLineEdit* FieldEdit(const std::string& table, const std::string& column) const;
  QTableView* Grid(const std::string& table) const;
  QWidget* Page(const std::string& table) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field {
    size_t column;
    std::string name;
    QLineEdit* edit;
    bool isReadOnly;
  };
  struct List {
    EditedList id;
    std::string name;
    QWidget* page = nullptr;
    std::unique_ptr<RowEditor> data;
    std::vector<Field> fields;
    QTableView* grid = nullptr;  // none for the seller's row
    ListGridModel* model = nullptr;
    size_t bookmark = 0;
  };

  List& AddList(EditedList id, const char* caption, const std::vector<std::pair<size_t, const char*>>& columns,
                bool hasGrid);
  List* ListOf(const std::string& name);
  const List* ListOf(const std::string& name) const;
  List* ListOf(EditedList id);
  QWidget* Page(EditedList id);
  static bool IsEditing(const List& list);
  void SelectCurrentList();
  void UpdateButtons();
  void Reopen(List& list);
  void Reload(List& list);
  void LoadFields(List& list);
  void StoreFields(List& list);
  void ReloadSellerEdits();

  MasterDataFlow m_flow;
  SessionState& m_state;
  std::vector<List> m_lists;
  List* m_current = nullptr;
  ui::ShowOnce m_shown;
};

}  // namespace desk
