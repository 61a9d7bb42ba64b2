/*
 * Answers message boxes and forms from a script, so that the program runs without an operator. The
 * constructor installs the object as the UI script and starts a poll timer. AnswerMessage and
 * RunForm peek at the next step, take it only when it fits what is shown, and record the outcome.
 * Poll handles the quit step, and m_depth keeps it from acting while a box or form is being
 * answered.
 */
#include "app/ScriptedSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>

#include "text/Gbk.h"

namespace desk {

namespace {

constexpr int kPollMs = 100;

std::string ButtonsName(ui::Buttons buttons) {
  switch (buttons) {
    case ui::Buttons::Ok:
      return "ok";
    case ui::Buttons::OkCancel:
      return "ok/cancel";
    case ui::Buttons::YesNo:
      return "yes/no";
    case ui::Buttons::YesNoCancel:
      return "yes/no/cancel";
  }
  return "?";
}

// The answer a script word gives a box with these buttons; none when the box
// has no such button.
std::optional<ui::Answer> AnswerOf(const std::string& word, ui::Buttons buttons) {
  const bool hasOk = buttons == ui::Buttons::Ok || buttons == ui::Buttons::OkCancel;
  const bool hasYesNo = buttons == ui::Buttons::YesNo || buttons == ui::Buttons::YesNoCancel;
  const bool hasCancel = buttons == ui::Buttons::OkCancel || buttons == ui::Buttons::YesNoCancel;
  if (word == "ok" && hasOk) return ui::Answer::Ok;
  if (word == "yes" && hasYesNo) return ui::Answer::Yes;
  if (word == "no" && hasYesNo) return ui::Answer::No;
  if (word == "cancel" && hasCancel) return ui::Answer::Cancel;
  return std::nullopt;
}

// What a box shut without a button answers.
ui::Answer Dismissed(ui::Buttons buttons) {
  // The answer is one the box has a button for: No for yes/no, which lacks a Cancel, Ok for a lone
  // OK button, Cancel for the other two.
  return buttons == ui::Buttons::YesNo ? ui::Answer::No
         : buttons == ui::Buttons::Ok  ? ui::Answer::Ok
                                       : ui::Answer::Cancel;
}

const char* AnswerName(ui::Answer answer) {
  switch (answer) {
    case ui::Answer::Ok:
      return "ok";
    case ui::Answer::Cancel:
      return "cancel";
    case ui::Answer::Yes:
      return "yes";
    case ui::Answer::No:
      return "no";
  }
  return "?";
}

}  // namespace

ScriptedSession::ScriptedSession(base::kit::ScriptedRun run, QApplication& app)
    : m_run(std::move(run)), m_app(app), m_previous(ui::InstallUiScript(this)), m_poll(new QTimer(&app)) {
  m_poll->setInterval(kPollMs);
  QObject::connect(m_poll, &QTimer::timeout, &app, [this] { Poll(); });
  m_poll->start();
  // A "wait" left for the end holds the program, and whatever it holds,
  // until its file appears.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, m_poll, [this] {
    m_run.Peek();
    m_run.Record("ending");
  });
}

ScriptedSession::~ScriptedSession() {
  // Goes first: the timer is sender or context of both connections that capture this, so deleting
  // it cuts them. The application must still live, since as the parent it would otherwise have
  // deleted the timer already.
  delete m_poll;
  ui::InstallUiScript(m_previous);
}

// A step "yes" on a yes/no box is taken and answers Yes. On an ok/cancel box the same step answers
// Cancel, is recorded as unexpected and stays next in line for a later box.
ui::Answer ScriptedSession::AnswerMessage(const ui::MessageRequest& request) {
  ++m_depth;
  const std::string shown = "box " + base::text::GbkToUtf8(request.caption) + " [" + ButtonsName(request.buttons) +
                            "] " + base::text::GbkToUtf8(request.text);
  const std::vector<std::string> step = m_run.Peek();
  std::optional<ui::Answer> answer = step.empty() ? std::nullopt : AnswerOf(step[0], request.buttons);
  if (answer) {
    m_run.Take();
    m_run.Record(shown + " -> " + AnswerName(*answer));
  } else {
    // Not the box the script expected: shut the cautious way, the step kept.
    answer = Dismissed(request.buttons);
    m_run.Record("unexpected " + shown + " -> " + AnswerName(*answer));
  }
  --m_depth;
  return *answer;
}

int ScriptedSession::RunForm(QDialog& form) {
  // A counter, not a flag: the button clicked below may open a box, which comes back through
  // AnswerMessage while this form is still being answered.
  ++m_depth;
  const std::string name = form.objectName().toStdString();
  const std::vector<std::string> step = m_run.Peek();
  int result = QDialog::Rejected;
  // A step reads form, name, any number of field=value words, then the button. Three words at
  // least ensure that the last one is a button and not the form's name.
  if (step.size() >= 3 && step[0] == "form" && step[1] == name) {
    m_run.Take();
    m_run.Record("form " + name);
    // Shown without exec(), so no nested event loop waits for an operator; the form's show event
    // has run before its fields are filled.
    form.show();
    bool isDriven = true;
    for (size_t i = 2; i + 1 < step.size(); ++i) {
      // The first equals sign splits the word, so a value may hold more of them: "edName=a=b" sets
      // a=b.
      const size_t eq = step[i].find('=');
      QWidget* child =
          eq == std::string::npos ? nullptr : form.findChild<QWidget*>(QString::fromStdString(step[i].substr(0, eq)));
      const QString text = eq == std::string::npos ? QString() : QString::fromUtf8(step[i].substr(eq + 1));
      if (auto* edit = qobject_cast<QLineEdit*>(child)) {
        edit->setText(text);
      } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
        combo->setEditText(text);
      } else {
        m_run.Record("no field " + step[i]);
        // The loop goes on so that each bad field is recorded, but the button is then not clicked
        // and the result stays Rejected.
        isDriven = false;
      }
    }
    auto* button = form.findChild<QAbstractButton*>(QString::fromStdString(step.back()));
    if (isDriven && button != nullptr) {
      button->click();
      result = form.result();
    } else if (button == nullptr) {
      m_run.Record("no button " + step.back());
    }
    // A form left open after its button says why in its status line.
    const auto* status = form.findChild<QLabel*>("lbinfo");
    const std::string why = result != QDialog::Accepted && status != nullptr && form.isVisible()
                                ? " (" + status->text().toStdString() + ")"
                                : std::string();
    m_run.Record("form " + name + " -> " + (result == QDialog::Accepted ? "accepted" : "rejected") + why);
  } else {
    m_run.Record("unexpected form " + name + " -> rejected");
  }
  --m_depth;
  return result;
}

void ScriptedSession::Poll() {
  if (m_isQuitting || m_depth > 0 || QApplication::activeModalWidget() != nullptr) return;
  const std::vector<std::string> step = m_run.Peek();
  // Any other step belongs to a box or form still to come and is left in place.
  if (step.empty() || step[0] != "quit") return;
  m_run.Take();
  m_isQuitting = true;
  // Without a number the delay is 0 ms, and the exit comes as soon as the event loop is reached
  // again.
  const int ms = step.size() > 1 ? std::atoi(step[1].c_str()) : 0;
  m_run.Record("quit");
  QTimer::singleShot(ms, &m_app, [this] {
    m_run.Record("ends");
    QCoreApplication::exit(0);
  });
}

}  // namespace desk
