/*
 * Opens the session's forms as modal dialogs through the user-interface seam. ShowForm passes
 * ShowFormModal a builder that asks the stored factory first and otherwise makes a bare dialog,
 * named and captioned from the two switch tables above it. EndProgram asks the application's event
 * loop to leave with code 0.
 */
#include "session/ui/SeamSessionUi.h"

#include <QApplication>
#include <QCoreApplication>

#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk::ui {

namespace {

const char* CaptionOf(SessionForm form) {
  switch (form) {
    case SessionForm::Invoice:
      return "发票管理";
    case SessionForm::UserInfo:
      return "纳税人基本信息";
    case SessionForm::BKInvInfo:
      return "发票验旧";
  }
  return "";
}

}  // namespace

const char* SessionFormName(SessionForm form) {
  switch (form) {
    case SessionForm::Invoice:
      return "TFrm_Invoice";
    case SessionForm::UserInfo:
      return "TFrm_userInfo";
    case SessionForm::BKInvInfo:
      return "TFrm_BKInvInfo";
  }
  return "";
}

SeamSessionUi::SeamSessionUi(SessionFormFactory factory) : m_factory(std::move(factory)) {}

bool SeamSessionUi::ShowForm(SessionForm form) {
  return ShowFormModal([this, form]() -> std::unique_ptr<QDialog> {
    if (m_factory) {
      // A null dialog falls through to the bare one too, so a factory may build just some of the
      // forms.
      if (auto dialog = m_factory(form)) return dialog;
    }
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(SessionFormName(form));
    dialog->setWindowTitle(QString::fromUtf8(CaptionOf(form)));
    return dialog;
  });
}

void SeamSessionUi::EndProgram() { QCoreApplication::exit(0); }

}  // namespace desk::ui
