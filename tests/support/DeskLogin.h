#pragma once

// The login through the main window as a test drives it: the drivers of the
// login dialog and of the notice after a formal login, and the main window
// shown for a test that goes on to drive its menus.

#include <QDialog>
#include <QString>

#include <functional>

#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "app/FrmPrtTest.h"

namespace k7test {

// A driver for the notice after a formal login: shown, so that its checks
// run, then closed with its button.
inline std::function<int(QDialog&)> NoticeClosed() {
  return [](QDialog& form) {
    auto& notice = static_cast<desk::TFrm_PrtTest&>(form);
    notice.show();
    notice.btnOk->click();
    return notice.result();
  };
}

// A driver for the login form: types the operator and password, presses OK
// and answers how the dialog ended.
inline std::function<int(QDialog&)> LoginAs(QString name, QString password) {
  return [name, password](QDialog& form) {
    auto& login = static_cast<desk::TFrm_UserLogin&>(form);
    login.show();
    login.edOperator_ID->setEditText(name);
    login.edPassword->setText(password);
    login.BtnOK->click();
    return login.result();
  };
}

// The login as the built-in operator with the initial password.
inline std::function<int(QDialog&)> AdminLogin() { return LoginAs("admin", "580317"); }

// Shows the main window, which runs the login, for a test that goes on to
// drive the menu itself. The window opens the invoice entry form a second
// after the login; on a slow run that timer would fire in the first event
// processing of whatever form the test drives next, and the entry form would
// open inside it and take its place in the script. Such a test stops it.
inline void ShowForMenus(desk::TFrm_Main& frm) {
  frm.show();
  frm.Timer2->stop();
}

}  // namespace k7test
