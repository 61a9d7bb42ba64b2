#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "core/SessionState.h"

class QPushButton;
class QTableWidget;

namespace desk {

class TDm_Tax;

// The payer list "数据维护" over UserNameList: pick, edit, import, export.
class TFrm_FindUser : public QDialog {
  Q_OBJECT
 public:
  TFrm_FindUser(TDm_Tax& dm, const SessionState& state, QWidget* parent = nullptr);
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

  TDm_Tax& m_dm;
  const SessionState& m_state;
  bool m_isShown = false;
  std::string* m_chosenOut = nullptr;
  QTableWidget* m_grid = nullptr;
};

}  // namespace desk
