#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

#include "app/Editfrm.h"
#include "core/SessionState.h"
#include "data/dmMain.h"

namespace desk {

// The common information lists "常用信息管理": the small lists the vehicle
// and used-car invoices pick their texts from, the buyers with their file
// import and export, and the seller's own row with the levy rate. One row of
// one list is edited at a time through the shared buttons.
class TFrm_AllInfo : public QDialog {
  Q_OBJECT

 public:
  TFrm_AllInfo(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr);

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

  // The list the shared buttons act on, by table name.
  std::string CurrentListName() const;
  // The edit of a column on the tab of a table; null when there is none.
  QLineEdit* FieldEdit(const std::string& table, const std::string& column) const;
  QTableView* Grid(const std::string& table) const;
  QWidget* Page(const std::string& table) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field {
    std::string column;
    QLineEdit* edit;
    bool isReadOnly;
  };
  struct List {
    std::string table;
    std::string orderBy;
    QWidget* page = nullptr;
    db::Dataset* data = nullptr;
    std::vector<Field> fields;
    QTableView* grid = nullptr;  // none for the seller's row
    DatasetGridModel* model = nullptr;
    size_t bookmark = 0;
  };

  List& AddList(const char* table, const char* caption, const char* orderBy,
                const std::vector<std::pair<const char*, const char*>>& columns, bool hasGrid);
  List* ListOf(const std::string& table);
  const List* ListOf(const std::string& table) const;
  static bool IsEditing(const List& list);
  void SelectCurrentList();
  void UpdateButtons();
  void Reopen(List& list);
  void Reload(List& list);
  void LoadFields(List& list);
  void StoreFields(List& list);
  void ReloadSellerEdits();

  TDm_Tax& m_dm;
  SessionState& m_state;
  std::vector<List> m_lists;
  List* m_current = nullptr;
  bool m_isShown = false;
};

}  // namespace desk
