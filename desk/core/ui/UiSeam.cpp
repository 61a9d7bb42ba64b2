#include "core/ui/UiSeam.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "core/ui/QtGbk.h"
#include "text/Gbk.h"

namespace desk::ui {
namespace {

UiScript* g_script = nullptr;

QMessageBox::Icon ToQtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

Answer DismissedAnswer(Buttons buttons) { return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel; }

Answer RealMessage(const MessageRequest& request) {
  QMessageBox box(ToQtIcon(request.icon), GbkToQString(request.caption), GbkToQString(request.text),
                  ToQtButtons(request.buttons), request.isOwned ? QApplication::activeWindow() : nullptr);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return request.buttons == Buttons::Ok ? Answer::Ok : DismissedAnswer(request.buttons);
  }
}

}  // namespace

std::string DefaultCaption() { return k7text::Gbk("温馨提示"); }

Answer ShowMessage(const std::string& textGbk, Buttons buttons, const std::string& captionGbk, Icon icon) {
  return ShowMessage(MessageRequest{textGbk, captionGbk, buttons, icon, true});
}

Answer ShowMessage(const MessageRequest& request) {
  return g_script ? g_script->AnswerMessage(request) : RealMessage(request);
}

bool ShowFormModal(const FormFactory& makeForm) {
  std::unique_ptr<QDialog> form;
  {
    BusyCursor busy;
    form = makeForm();
  }
  if (!form) return false;
  form->raise();
  form->activateWindow();
  const int result = g_script ? g_script->RunForm(*form) : form->exec();
  return result == QDialog::Accepted;
}

UiScript* InstallUiScript(UiScript* script) {
  UiScript* previous = g_script;
  g_script = script;
  return previous;
}

ScriptedUi::ScriptedUi() : m_previous(InstallUiScript(this)) {}
ScriptedUi::~ScriptedUi() { InstallUiScript(m_previous); }

void ScriptedUi::QueueAnswer(Answer answer) { m_answers.push_back(answer); }
void ScriptedUi::QueueForm(std::function<int(QDialog&)> driver) { m_drivers.push_back(std::move(driver)); }

Answer ScriptedUi::AnswerMessage(const MessageRequest& request) {
  m_messages.push_back(request);
  if (m_answers.empty()) {
    ++m_unexpected;
    return DismissedAnswer(request.buttons);
  }
  Answer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

int ScriptedUi::RunForm(QDialog& form) {
  m_forms.push_back(form.objectName().toStdString());
  if (m_drivers.empty()) {
    ++m_unexpected;
    return QDialog::Rejected;
  }
  auto driver = std::move(m_drivers.front());
  m_drivers.pop_front();
  return driver(form);
}

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

void BusySwitch::SetBusy(bool isBusy) {
  // Without an application there is no cursor to change.
  if (QGuiApplication::instance() == nullptr) return;
  if (isBusy) {
    if (m_depth++ == 0) m_cursor.emplace();
  } else if (m_depth > 0 && --m_depth == 0) {
    m_cursor.reset();
  }
}

}  // namespace desk::ui
