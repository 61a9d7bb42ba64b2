#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/ui/FormHelpers.h"
#include "app/DeskServices.h"
#include "core/ui/FormServices.h"
#include "core/SessionState.h"
#include "operations/MenuRights.h"

namespace desk {

class TDm_Tax;
class LoginServices;
class DeskLoginServices;
class TaxBusiness;

// The workstation's main window: the login before anything else, then the
// menus of every function, filtered by the operator's rights.
class TFrm_Main : public QMainWindow {
  Q_OBJECT

 public:
  // `services` are what the window and every form it opens work with: the
  // data module, the session values, the collector session, the tax server
  // and the login's services. They outlive the window.
  explicit TFrm_Main(DeskServices& services, QWidget* parent = nullptr);
  ~TFrm_Main() override;

  TDm_Tax& Dm() { return m_dm; }
  SessionState& State() { return m_state; }
  DeskServices& Services() { return m_desk; }

  // The menu item or menu of that object name; null for none.
  QAction* MenuItem(const std::string& name) const;
  QLabel* StatusPanel(int index) const { return m_panels.at(static_cast<size_t>(index)); }
  QTimer* Timer1;
  QTimer* Timer2;
  QPlainTextEdit* Memo1;
  QLabel* Label3;

  // True once the program was told to end (login cancelled, firmware too
  // old); the window then closes without asking.
  bool IsEnding() const { return m_isEnding; }
  // Where the program ends; tests put a recorder here.
  void SetTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

  // The forms of this build that menu items open, by class name.
  bool HasForm(std::string_view name) const;

  void FormShow();
  void ApplyOperatorRights();
  void N_InvoiceClick();
  void N_PrinTestClick();
  void N_RetInvClick();
  void N_ResInvClick();
  void N8Click();
  void N_HandOutInvClick();
  void N13Click();
  void N_InvDTLClick();
  // The declaration hub; no menu item is bound to it.
  void N_ReportTaxClick();
  // "稽查写卡[&C]": the link check, then the audit card.
  void N_CheckCardClick();
  void N11Click();
  void N_RightClick();
  void N_ChagePassClick();
  void N_ExitClick() { close(); }
  void N_HelpClick();
  // The unit list and the engineering test: handlers no control is bound to.
  void N_TaxDateClick();
  void BtnTestClick();
  void N_SetNetClick();
  void N14Click();
  void Timer1Timer();
  void Timer2Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void BuildMenus();
  void BuildStatusBar();
  void RegisterForms();
  // What the rooms get when they register their forms.
  FormServices RoomServices();
  bool FormCloseQuery();
  void FormClose();
  void Terminate();
  // Unless a roll of the roll table holds the current number, the roll
  // management form first.
  void EnsureRollInUse();
  void OpenForm(const char* name);
  // Issuing of every kind needs the invoice right of the operator logged in.
  bool HasInvoiceRight();
  // The notice after a formal login; true when the program ends there.
  bool ShowPostLoginNotice();
  // The business commands the forms get: the client's, or none.
  TaxBusiness& Business() { return m_desk.Business(); }
  const std::string& DataRoot() const { return m_desk.DataRoot(); }

  DeskServices& m_desk;
  TDm_Tax& m_dm;
  SessionState& m_state;
  // The program's own login services; null when a test gave others.
  DeskLoginServices* m_own;
  LoginServices& m_login;
  std::map<std::string, QAction*, std::less<>> m_items;
  std::set<std::string, std::less<>> m_handled;  // items with a handler of their own
  FormRegistry m_forms;
  std::vector<QLabel*> m_panels;
  std::function<void()> m_terminate;
  ui::ShowOnce m_shown;
  bool m_isEnding = false;
  bool m_isClosed = false;
};

}  // namespace desk
