#include "core/ui/UiSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

#include "core/ui/QtGbk.h"
#include "text/Gbk.h"

#include <string_view>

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

// The window an owned box stands over: the topmost modal dialog while one
// runs, else the active window. Right after an earlier box closed, the window
// system may not have given the activation back to the dialog below yet; a
// box without that dialog as its owner could then open behind it (a dialog
// that stays on top hides it, and the program waits for a box no one sees).
QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

Answer DismissedAnswer(Buttons buttons) { return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel; }

Answer RealMessage(const MessageRequest& request) {
  QMessageBox box(ToQtIcon(request.icon), GbkToQString(request.caption), GbkToQString(request.text),
                  ToQtButtons(request.buttons), request.isOwned ? BoxOwner() : nullptr);
  if (request.isNoDefault && box.button(QMessageBox::No) != nullptr) box.setDefaultButton(QMessageBox::No);
  // The buttons' own texts with their Alt keys, whatever translation the
  // toolkit carries (its OK and Cancel have none).
  const std::pair<QMessageBox::StandardButton, const char*> texts[] = {{QMessageBox::Ok, "确定(&O)"},
                                                                       {QMessageBox::Cancel, "取消(&C)"},
                                                                       {QMessageBox::Yes, "是(&Y)"},
                                                                       {QMessageBox::No, "否(&N)"}};
  for (const auto& [which, text] : texts) {
    if (QAbstractButton* button = box.button(which)) button->setText(U(text));
  }
  // A box of a short text was narrower than its title bar wants and the
  // caption showed cut ("温… 示").
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarControlsPx;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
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

bool Holds(const std::string& text, std::string_view utf8) {
  return text.find(base::text::Gbk(utf8)) != std::string::npos;
}

// The words of a failure in the boxes' texts; "未成功" and "不成功" also hold
// the word of success, so failures are looked for first.
constexpr std::string_view kFailureWords[] = {"失败", "错误", "出错", "未成功", "不成功", "中断"};

// Success is what the first statement of the text reports: it ends in
// "成功" or "完成" ("数据保存成功！共导出3条数据。").
bool ReportsSuccess(const std::string& text) {
  size_t end = text.size();
  for (std::string_view stop : {"！", "。", "，", "!", ",", "\r", "\n"}) {
    const std::string mark = base::text::Gbk(stop);
    const size_t at = text.find(mark);
    if (at != std::string::npos && at < end) end = at;
  }
  std::string first = text.substr(0, end);
  while (!first.empty() && (first.back() == ' ' || first.back() == '.')) first.pop_back();
  for (std::string_view word : {"成功", "完成"}) {
    const std::string w = base::text::Gbk(word);
    if (first.size() >= w.size() && first.compare(first.size() - w.size(), w.size(), w) == 0) return true;
  }
  return false;
}

}  // namespace

Icon IconOfBox(const std::string& textGbk, Buttons buttons, Icon asked) {
  if (buttons != Buttons::Ok || (asked != Icon::Information && asked != Icon::Warning)) return asked;
  for (std::string_view word : kFailureWords) {
    if (Holds(textGbk, word)) return Icon::Warning;
  }
  return ReportsSuccess(textGbk) ? Icon::Information : asked;
}

std::string DefaultCaption() { return base::text::Gbk("温馨提示"); }

Answer ShowMessage(const std::string& textGbk, Buttons buttons, const std::string& captionGbk, Icon icon) {
  return ShowMessage(MessageRequest{textGbk, captionGbk, buttons, icon, true});
}

Answer ShowMessage(const MessageRequest& request) {
  MessageRequest shown = request;
  shown.icon = IconOfBox(request.text, request.buttons, request.icon);
  return g_script ? g_script->AnswerMessage(shown) : RealMessage(shown);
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
