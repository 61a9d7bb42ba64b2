#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "core/SessionState.h"
#include "core/ui/FormHelpers.h"
#include "entry/EntryFlow.h"
#include "entry/ui/SeamEntryUi.h"

class QPushButton;
class QTableWidget;

namespace desk {

class TDm_Tax;

// The payer list "数据维护" over UserNameList: pick, edit, import, export.
class TFrm_FindUser : public QDialog {
  Q_OBJECT
 public:
  // Over its own entry flow on the data module.
  TFrm_FindUser(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr);
  ~TFrm_FindUser() override;

  // Asks for a file to read (false) or write (true); empty when cancelled.
  // A test puts its own answer here in place of the file dialog.
  std::function<std::string(bool isSave)> AskFilePath;
  // Where the chosen payer's name (GBK) is written when the dialog goes.
  void SetChosenOut(std::string* out) { m_chosenOut = out; }
  std::string CurrentUserName() const;

  void FormShow();
  void BtnLoadRecordClick();
  void FlatButton2Click();
  // The navigator's buttons.
  void InsertClick();
  void DeleteClick();
  void PostClick();
  void CancelClick();
  QTableWidget* Grid() const { return m_grid; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Reopen();

  const SessionState& m_state;
  ui::SeamEntryUi m_ui;
  EntryFlow m_flow;
  ui::ShowOnce m_shown;
  std::string* m_chosenOut = nullptr;
  QTableWidget* m_grid = nullptr;
};

}  // namespace desk
