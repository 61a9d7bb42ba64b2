#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "core/ui/FormServices.h"
#include "entry/EntryFamily.h"
#include "entry/ui/EntryFormView.h"

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace desk {

struct SessionState;
class IssueSequence;
class TDm_Tax;

// What the general entry form and the vehicle forms do alike with their
// side and command buttons, their red-letter fields and their show-time
// settings. Each form keeps its own controls and hands them in; the texts,
// names and the order of the steps are the forms' own, only written once.
namespace entry_form {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text = "");
// The invoice's paper "PInv" of `form`: a boxed frame with the style sheet.
QFrame* MakeInvoicePanel(QWidget* form, const char* styleSheet);
// The invoice's title over the paper: centred, bold, six points larger.
QLabel* MakeTitleLabel(QWidget* parent, const char* name, const char* text);
// A field of the paper's grid with its caption left of it: the caption in
// `column`, the field from the next column over `columnSpan` columns.
void AddCaptioned(QGridLayout& grid, int row, int column, const char* caption, QWidget* field, int columnSpan = 1);

// A warning box with the program's caption.
void Warn(const std::string& textGbk);

// The red-letter button's hint while a press turns red-letter mode on.
inline constexpr char kRedLetterHint[] = "冲红票处理：开具发票的单位和个人出现退货和折让，需要出具红字票";

// The buttons both kinds of entry form have, with the forms they open, and
// the info line and test and online boxes of the command row.
struct EntryButtons {
  QWidget* pBtn = nullptr;  // the side panel
  QPushButton* btnInv = nullptr;
  QPushButton* btntp = nullptr;
  QPushButton* btnFp = nullptr;
  QPushButton* btnYJ = nullptr;
  QPushButton* btnKp = nullptr;
  QPushButton* btnProd = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnPrt = nullptr;
  QLabel* lbInfo = nullptr;
  QWidget* pMain = nullptr;  // the command row
  QCheckBox* ckPrtTest = nullptr;
  QCheckBox* cbOnLine = nullptr;  // null for a form without the online box
};

// The side panel's hints, top to bottom; none by default.
struct SideHints {
  const char* inv = "";
  const char* tp = "";
  const char* fp = "";
  const char* yj = "";
  const char* kp = "";
};
// The command hints, left to right; none by default.
struct CommandHints {
  const char* prod = "";
  const char* close = "";
  const char* clear = "";
  const char* prt = "";
};
struct PanelOptions {
  const char* prodName = "btnProd";  // the catalogue button's object name
  bool hasOnlineBox = false;
  SideHints side;
  CommandHints commands;
};
// The panels around the invoice in `body`: the side panel (pBtn) right of it
// with its five buttons between two stretches, the two scrolling in `outer`
// on a screen too small for the form; below them the info line and the
// command row (PMain): the test box (disabled), the online box (checked,
// hidden) where the form has one, then the catalogue, print setup, clear and
// print buttons. Fills `buttons`.
void BuildPanels(QWidget* form, QBoxLayout& outer, QBoxLayout* body, EntryButtons& buttons,
                 const PanelOptions& options);
// The online box clicked: offline issuing waits until the details already
// issued reached the server, the box forced on and `setInfoText` saying why.
void TakeOnlineBox(SessionState& state, QCheckBox* cbOnLine, const std::function<void(const QString&)>& setInfoText);

// Whether the main window builds that form for the buttons.
bool IsFormAvailable(const FormServices& deps, const std::string& formName);
// Opens the form modally; a form the program lacks opens nothing.
bool OpenForm(const FormServices& deps, const std::string& formName);
// Disables the buttons whose forms the program does not have, their hints
// saying why.
void MarkMissingForms(const FormServices& deps, const EntryButtons& buttons);
// The four command buttons, each only where its form is available.
void SetCommandsEnabled(const EntryButtons& buttons, bool isEnabled);
// The roll management form. The roll may have changed under the entry form:
// `closeForm` closes it, and the main window opens the form of the current
// trade type anew.
void OpenInvoiceManagement(const FormServices& deps, const SessionState& state, QLabel* lbPrtInvNo,
                           const std::function<void()>& closeForm);
// The void form, the current number shown before it opens.
void OpenVoidForm(const FormServices& deps, const SessionState& state, QLabel* lbPrtInvNo);

// The trade type read as the form is shown; false (the print button
// disabled, the reason shown) when the collector does not answer it.
bool ReadTradeTypeAtShow(SessionState& state, const FormServices& deps, QPushButton* btnPrt);
// The form sized to the main window, the side buttons hidden for test
// invoices.
void PlaceToMainWindow(QWidget& form, const SessionState& state, int heightOffset, const EntryButtons& buttons);
// The drawer and the payee as the settings file holds them, cut to their
// fields; the drawer shown in its edit.
void ReadDrawerAndPayee(SessionState& state, const FormServices& deps, QLineEdit* edUserName);

// The original's code and number, shown exactly in red-letter mode.
struct RedLetterFields {
  QLabel* lbReturnInvNO = nullptr;
  QLineEdit* edReturnInvNo = nullptr;
  QLabel* lbReturn = nullptr;
  QLineEdit* edReturnNo = nullptr;
};
void ShowRedLetterFieldsVisible(const SessionState& state, const RedLetterFields& fields);
// The red-letter fields and the test box for the current mode, and the
// focus on the original's code or else on `firstField`.
void ShowRedLetterFields(SessionState& state, const RedLetterFields& fields, QCheckBox* ckPrtTest, QWidget* firstField);

// The test box toggled: the collector's user data and roll are read anew.
void TakeTestMode(SessionState& state, const QCheckBox* ckPrtTest);
// The clear button: after the operator's yes, `reset`; without a linked
// collector (and outside test mode) only the warning.
void ConfirmClear(const SessionState& state, const std::function<void()>& reset);
// The info line after an issued invoice names it with its tax-control code,
// after what the sequence had to say there.
void ShowIssuedInfo(const SessionState& state, const IssueSequence& sequence, const QString& infoText,
                    const std::function<void(const QString&)>& setInfoText);
}  // namespace entry_form

// What the general entry form and the vehicle base form are alike: the
// program's services and the family, the side buttons and the test box with
// their handlers, the forms the buttons open, the red-letter button, the info
// line, the labels of the invoice's head the issue sequence writes, and the
// press of the print button over the shared issue sequence. Each form builds
// the controls into these members and keeps what it does differently.
class EntryFormBase : public QDialog, public EntryFormView {
  Q_OBJECT
 public:
  // The collector's write time-out for the issue sequence; 0 (the default)
  // keeps the session's long one.
  void SetWriteTimeOut(int timeOutMs) { m_writeTimeOutMs = timeOutMs; }
  const EntryFamily& Family() const override { return m_family; }

  // The side buttons and the test box, public so that tests press them.
  void btnInvClick();
  void btnFpClick();
  void btnYJClick();
  void btnKpClick();
  void ckPrtTestClick();
  QString InfoText() const;

  // EntryFormView: the info line, a check's control and the head labels.
  void SetInfoText(const QString& text) override;
  void FocusControl(const std::string& objectName) override;
  void ShowCurInvNo(const QString& invNo) override;
  void ShowIssuedCode(const QString& grouped, const QString& dateText) override;

 protected:
  EntryFormBase(const FormServices& services, const EntryFamily& family, QWidget* parent);

  void Warn(const std::string& textGbk);
  // Opens a form the main window builds (one of the buttons', or a list the
  // family's fields are chosen from); false when the program has no such form.
  bool OpenForm(const std::string& formName);
  // Disables the buttons whose forms the program does not have, their hints
  // saying why.
  void MarkMissingForms();
  // The four command buttons, each only where its form is available.
  void SetCommandsEnabled(bool isEnabled);
  // The form's buttons, as the shared steps take them.
  entry_form::EntryButtons Buttons() const { return m_buttons; }
  // The red-letter button pressed: red-letter mode on (the operator is asked
  // for the original) or off, `resetForMode` readying the form for the mode,
  // and the button saying what its next press does.
  void ToggleRedLetterMode(const std::function<void()>& resetForMode);
  // The machine number, the issue date and the taxpayer in the invoice's
  // head: the session's own for a test invoice, else the collector's user
  // data, the tax number (with `taxNoTail` after it) in `lbTaxNo`.
  void ShowTaxpayerHead(QLabel* lbTaxNo, const char* taxNoTail);
  // The issue sequence over this form: the four command buttons disabled and
  // the busy cursor up while it runs (m_isIssuing set). A refused invoice or
  // one in doubt goes back to the form through TakeBackInput; an issued one
  // is named in the info line with its tax-control code, the current number
  // shown, and then `afterIssue` runs.
  void RunSequence(const std::function<void()>& afterIssue);

  TDm_Tax& m_dm;
  SessionState& m_state;
  FormServices m_deps;
  const EntryFamily& m_family;
  int m_writeTimeOutMs = 0;
  // The side and command panels and the info line.
  entry_form::EntryButtons m_buttons;
  QLabel* m_lbInvDate = nullptr;
  QLabel* m_lbPrtInvNo = nullptr;
  QLabel* m_lbMacNo = nullptr;
  QLabel* m_lbCheckCode = nullptr;
  QLineEdit* m_lbCompName = nullptr;
  bool m_isClosing = false;
  // While the sequence runs.
  bool m_isIssuing = false;
};

}  // namespace desk
