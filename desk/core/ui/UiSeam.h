#pragma once

#include <QDialog>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The user-interface seam: every message box and every modal form of the
// workstation passes through ShowMessage and ShowFormModal. Normally they show
// a real QMessageBox or run the form's exec(); a test installs a script
// instead, which answers the boxes and drives the forms, so that every form
// can be exercised offscreen.
namespace desk::ui {

// YesNoCancel: for a question where the operator may also pause.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No };

// "温馨提示" in GBK: the caption of every box that names no other.
std::string DefaultCaption();

struct MessageRequest {
  std::string text;     // GBK
  std::string caption;  // GBK
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::Information;
  // An owned box sits over the active window; the error and question boxes
  // of unit Common stand alone.
  bool isOwned = true;
  // A Yes/No question before a step that destroys data: Enter answers No.
  bool isNoDefault = false;
};

// The icon a box with only an OK button carries, whatever its caller asked:
// a text that tells a failure carries the warning icon, one that reports
// success and nothing else the information icon; any other box, and the
// error and question icons, keep the icon asked for.
Icon IconOfBox(const std::string& textGbk, Buttons buttons, Icon asked);

// What a window manager's title bar takes beside a box's caption: the box's
// icon and its buttons. A box is at least its caption and this wide, so that
// the title bar shows the caption whole.
constexpr int kTitleBarControlsPx = 160;

// Shows a modal message box and answers the button pressed. Closing the box
// without a button answers Cancel (No for a Yes/No box). Its buttons carry
// their Alt keys: "确定(&O)", "取消(&C)", "是(&Y)", "否(&N)".
Answer ShowMessage(const std::string& textGbk, Buttons buttons = Buttons::Ok,
                   const std::string& captionGbk = DefaultCaption(), Icon icon = Icon::Information);
Answer ShowMessage(const MessageRequest& request);

using FormFactory = std::function<std::unique_ptr<QDialog>()>;

// Creates a form with the factory (under the busy cursor, since building a
// form may load tables), shows it modally, frees it and answers whether it
// closed with OK (Accepted). An exception from the factory or the form passes
// on to the caller; the cursor is restored either way.
bool ShowFormModal(const FormFactory& makeForm);

// The same for a form class built with no owner: ShowFormModal<TFrm_Main>().
template <typename Form>
bool ShowFormModal() {
  return ShowFormModal([] { return std::unique_ptr<QDialog>(new Form(nullptr)); });
}

// What a test puts in place of the real boxes and forms.
class UiScript {
 public:
  virtual ~UiScript() = default;
  virtual Answer AnswerMessage(const MessageRequest& request) = 0;
  // Drives the shown form and answers its result (QDialog::Accepted or
  // QDialog::Rejected) instead of exec().
  virtual int RunForm(QDialog& form) = 0;
};

// Installs `script` (nullptr: the real boxes again) and answers the previous one.
UiScript* InstallUiScript(UiScript* script);

// A script of queued answers that records what was shown; installed for its
// own lifetime. A box or form with nothing queued is counted as unexpected and
// answered the cautious way: Cancel, No, or a rejected form.
class ScriptedUi : public UiScript {
 public:
  ScriptedUi();
  ~ScriptedUi() override;
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  void QueueAnswer(Answer answer);
  void QueueForm(std::function<int(QDialog&)> driver);

  const std::vector<MessageRequest>& Messages() const { return m_messages; }
  const std::vector<std::string>& FormsShown() const { return m_forms; }  // object names
  int UnexpectedCount() const { return m_unexpected; }

  Answer AnswerMessage(const MessageRequest& request) override;
  int RunForm(QDialog& form) override;

 private:
  UiScript* m_previous;
  std::deque<Answer> m_answers;
  std::deque<std::function<int(QDialog&)>> m_drivers;
  std::vector<MessageRequest> m_messages;
  std::vector<std::string> m_forms;
  int m_unexpected = 0;
};

// Sets the busy cursor for its lifetime, restored on every way out.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The busy cursor that a workflow switches on and off through its UI seam:
// switches nest, the cursor comes back with the last "off", and at the
// latest when the owner goes.
class BusySwitch {
 public:
  void SetBusy(bool isBusy);

 private:
  int m_depth = 0;
  std::optional<BusyCursor> m_cursor;
};

}  // namespace desk::ui
