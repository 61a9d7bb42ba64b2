/*
 * Holds the steps the entry forms share, as free functions over controls handed in and as
 * EntryFormBase methods that pass the form's own members to them. A form first builds its panels,
 * which fills EntryButtons; marking missing forms, enabling commands and placing the form all use
 * those pointers. The modes (test, red-letter, online) live in SessionState, so a button press
 * changes the state first and the controls are then drawn from it. The print button leads to
 * RunSequence, which runs the issue sequence over the form and either hands the input back or
 * names the issued invoice.
 */
#include "entry/ui/EntryFormCommon.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include "core/Common.h"
#include "core/ErrMsg.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "core/ui/QtGbk.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "issue/GbkLimit.h"
#include "issue/IssueSequence.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/ui/FormIssueEnv.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "time/DateTime.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk::entry_form {

namespace {

using ui::GbkToQString;
using ui::U;

}  // namespace

// An empty name leaves the label without an object name, which suits captions nobody looks up. The
// name is dereferenced, so it must not be null.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(U(text), parent);
  if (*name) label->setObjectName(name);
  return label;
}

QFrame* MakeInvoicePanel(QWidget* form, const char* styleSheet) {
  auto* frame = new QFrame(form);
  frame->setObjectName("PInv");
  frame->setFrameShape(QFrame::Box);
  frame->setStyleSheet(styleSheet);
  return frame;
}

// The size is relative to the label's own font, so a 9 point font gives a 15 point title.
QLabel* MakeTitleLabel(QWidget* parent, const char* name, const char* text) {
  QLabel* title = MakeLabel(parent, name, text);
  title->setAlignment(Qt::AlignCenter);
  QFont titleFont = title->font();
  titleFont.setPointSize(titleFont.pointSize() + 6);
  titleFont.setBold(true);
  title->setFont(titleFont);
  return title;
}

// With column 2 and columnSpan 3 the caption sits in column 2 and the field in columns 3 to 5. The
// caption's parent is the widget the grid lays out, so the grid should already be set on it.
void AddCaptioned(QGridLayout& grid, int row, int column, const char* caption, QWidget* field, int columnSpan) {
  grid.addWidget(MakeLabel(grid.parentWidget(), "", caption), row, column);
  grid.addWidget(field, row, column + 1, 1, columnSpan);
}

void Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

namespace {

void BuildSidePanel(QWidget* form, QBoxLayout& body, EntryButtons& buttons, const SideHints& hints) {
  buttons.pBtn = new QWidget(form);
  buttons.pBtn->setObjectName("pBtn");
  auto* side = new QVBoxLayout(buttons.pBtn);
  buttons.btnInv = ui::MakeButton(buttons.pBtn, "btnInv", "发票管理", ui::EnterPresses::No, hints.inv);
  buttons.btntp = ui::MakeButton(buttons.pBtn, "btntp", "红字票", ui::EnterPresses::No, hints.tp);
  buttons.btnFp = ui::MakeButton(buttons.pBtn, "btnFp", "废  票", ui::EnterPresses::No, hints.fp);
  buttons.btnYJ = ui::MakeButton(buttons.pBtn, "btnYJ", "验 旧", ui::EnterPresses::No, hints.yj);
  buttons.btnKp = ui::MakeButton(buttons.pBtn, "btnKp", "发票明细", ui::EnterPresses::No, hints.kp);
  side->addStretch();
  // The stretch before and the one after the buttons share the spare height, which keeps the group
  // centred vertically.
  for (auto* b : {buttons.btnInv, buttons.btntp, buttons.btnFp, buttons.btnYJ, buttons.btnKp}) side->addWidget(b);
  side->addStretch();
  body.addWidget(buttons.pBtn);
}

void BuildCommandPanel(QWidget* form, QBoxLayout& outer, EntryButtons& buttons, const PanelOptions& options) {
  const CommandHints& hints = options.commands;
  buttons.lbInfo = MakeLabel(form, "lbInfo");
  outer.addWidget(buttons.lbInfo);
  buttons.pMain = new QWidget(form);
  buttons.pMain->setObjectName("PMain");
  auto* commands = new QHBoxLayout(buttons.pMain);
  buttons.ckPrtTest = new QCheckBox(U("测试票"), buttons.pMain);
  buttons.ckPrtTest->setObjectName("ckPrtTest");
  buttons.ckPrtTest->setEnabled(false);
  commands->addWidget(buttons.ckPrtTest);
  // Without the option cbOnLine stays null, which TakeOnlineBox takes as nothing to do.
  if (options.hasOnlineBox) {
    buttons.cbOnLine = new QCheckBox(U("在线开票"), buttons.pMain);
    buttons.cbOnLine->setObjectName("cbOnLine");
    buttons.cbOnLine->setToolTip(U("在线开票是指开完一张发票后立即将数据传至税局"));
    // Checked before it is hidden, so reading the box without any further change gives online
    // issuing.
    buttons.cbOnLine->setChecked(true);
    buttons.cbOnLine->hide();
    commands->addWidget(buttons.cbOnLine);
  }
  buttons.btnProd = ui::MakeButton(buttons.pMain, options.prodName, "产品目录[&I]", ui::EnterPresses::No, hints.prod);
  buttons.btnClose = ui::MakeButton(buttons.pMain, "BtnClose", "打印设置[&S]", ui::EnterPresses::No, hints.close);
  buttons.btnClear = ui::MakeButton(buttons.pMain, "BtnClear", "重新开票[&R]", ui::EnterPresses::No, hints.clear);
  buttons.btnPrt = ui::MakeButton(buttons.pMain, "BtnPrt", "预览[&P]", ui::EnterPresses::No, hints.prt);
  for (auto* b : {buttons.btnProd, buttons.btnClose, buttons.btnClear, buttons.btnPrt}) commands->addWidget(b);
  outer.addWidget(buttons.pMain);
}

}  // namespace

// The side panel goes into the body before the body is handed to the scrolling host, so both
// scroll together. The stretch of 1 gives the host the spare height, while the info line and the
// command row added afterwards keep their own.
void BuildPanels(QWidget* form, QBoxLayout& outer, QBoxLayout* body, EntryButtons& buttons,
                 const PanelOptions& options) {
  BuildSidePanel(form, *body, buttons, options.side);
  // The invoice and the side buttons scroll on a screen too small for the
  // form; the info line and the command buttons below stay in view.
  outer.addWidget(ui::ScrollingHost(form, body, "BodyScroll"), 1);
  BuildCommandPanel(form, outer, buttons, options);
}

// The box is an input only when no details are pending; otherwise it is set back to checked and
// the state follows. Both paths write OnlineIssue, so box and state agree on return.
void TakeOnlineBox(SessionState& state, QCheckBox* cbOnLine, const std::function<void(const QString&)>& setInfoText) {
  if (cbOnLine == nullptr) return;
  if (state.invoice.DetailsPending) {
    // Invoices may be issued offline only once the details already issued
    // have reached the server.
    cbOnLine->setChecked(true);
    state.invoice.OnlineIssue = true;
    setInfoText(U("先上传明细，才能选择离线开票"));
    return;
  }
  state.invoice.OnlineIssue = cbOnLine->isChecked();
}

// Both callbacks are tested before use because calling an empty std::function throws. A program
// that can build forms but cannot say which ones counts as having none.
bool IsFormAvailable(const FormServices& deps, const std::string& formName) {
  return deps.MakeForm && deps.HasForm && deps.HasForm(formName);
}

bool OpenForm(const FormServices& deps, const std::string& formName) {
  // Never an empty stand-in: a form the program lacks has its button
  // disabled, and a press that still arrives does nothing.
  if (!IsFormAvailable(deps, formName)) return false;
  // The lambda holds references to the caller's arguments, so it may be used only until this call
  // returns.
  return ui::ShowFormModal([&deps, formName]() -> std::unique_ptr<QDialog> { return deps.MakeForm(formName); });
}

// Leaves the answer on each button as the property formAvailable, which SetCommandsEnabled reads
// later. The red-letter, clear and print buttons are not in the table, as they open no form by
// name here. The buttons must have been built, since the pointers are used unchecked.
void MarkMissingForms(const FormServices& deps, const EntryButtons& buttons) {
  const struct {
    QPushButton* button;
    const char* form;
  } forms[] = {{buttons.btnInv, "TFrm_Invoice"},   {buttons.btnFp, "TFrm_FeiPiao"},
               {buttons.btnYJ, "TFrm_InvInfo"},    {buttons.btnKp, "TFrm_RecordDTL"},
               {buttons.btnProd, "TFrm_ProdItem"}, {buttons.btnClose, "TFrm_PrintSetup"}};
  for (const auto& b : forms) {
    const bool isAvailable = IsFormAvailable(deps, b.form);
    b.button->setProperty("formAvailable", isAvailable);
    if (!isAvailable) {
      b.button->setEnabled(false);
      b.button->setToolTip(U("此功能尚未提供，将在以后的版本中提供"));
    }
  }
}

void SetCommandsEnabled(const EntryButtons& buttons, bool isEnabled) {
  for (QPushButton* b : {buttons.btnClear, buttons.btnPrt, buttons.btnClose, buttons.btnProd}) {
    // A button without the property has no form to miss and counts as available; this is how the
    // clear and print buttons pass. Without this test, enabling the commands after a sequence
    // would also enable a button whose form is missing.
    const QVariant available = b->property("formAvailable");
    b->setEnabled(isEnabled && (!available.isValid() || available.toBool()));
  }
}

// The order matters: the number is read from the state after the management form has closed, and
// the entry form is closed before a new one is opened. The services are read once more after
// closeForm, and btnInvClick passes the form's own copy, so closeForm must not destroy the form on
// the spot.
void OpenInvoiceManagement(const FormServices& deps, const SessionState& state, QLabel* lbPrtInvNo,
                           const std::function<void()>& closeForm) {
  OpenForm(deps, "TFrm_Invoice");
  lbPrtInvNo->setText(GbkToQString(state.invoice.CurInvNo));
  closeForm();
  if (deps.OpenEntryForm) deps.OpenEntryForm();
}

void OpenVoidForm(const FormServices& deps, const SessionState& state, QLabel* lbPrtInvNo) {
  lbPrtInvNo->setText(GbkToQString(state.invoice.CurInvNo));
  OpenForm(deps, "TFrm_FeiPiao");
}

bool ReadTradeTypeAtShow(SessionState& state, const FormServices& deps, QPushButton* btnPrt) {
  // The read goes into a local, so a failed one leaves the session's trade type as it was. Without
  // a reader callback the status is 0 and the current type stands.
  uint8_t tradeType = state.taxpayer.CurTradeType;
  const int status = deps.ReadTradeType ? deps.ReadTradeType(tradeType) : 0;
  if (status != 0) {
    std::string errorText;
    GetErrMsg(status, errorText);
    Warn(base::text::Gbk("没有读取到行业类型！") + errorText);
    btnPrt->setEnabled(false);
    return false;
  }
  state.taxpayer.CurTradeType = tradeType;
  return true;
}

// The two limits keep the new size positive: a main window 1024 wide gives a form 1008 wide, while
// a size not yet set (0) leaves the form as it is.
void PlaceToMainWindow(QWidget& form, const SessionState& state, int heightOffset, const EntryButtons& buttons) {
  if (state.window.MainFormWidth > 16 && state.window.MainFormHeight > heightOffset)
    form.resize(state.window.MainFormWidth - 16, state.window.MainFormHeight - heightOffset);
  const bool isTest = state.invoice.TestInvoiceMode;
  buttons.pBtn->setVisible(!isTest);
  for (auto* b : {buttons.btnKp, buttons.btnInv, buttons.btntp, buttons.btnFp, buttons.btnYJ}) b->setVisible(!isTest);
}

void ReadDrawerAndPayee(SessionState& state, const FormServices& deps, QLineEdit* edUserName) {
  Settings settings(deps.DataRoot);
  // Values from the settings file are cut to what the fields hold, so what
  // the form shows is what reaches the collector and the paper.
  state.invoice.DrawerName = GbkHeadWithin(settings.Read(settings::kUserName), kDrawerBytes);
  edUserName->setText(GbkToQString(state.invoice.DrawerName));
  state.invoice.PayeeName = GbkHeadWithin(settings.Read(settings::kPayee), kPayeeBytes);
}

void ShowRedLetterFieldsVisible(const SessionState& state, const RedLetterFields& fields) {
  for (QWidget* w : std::initializer_list<QWidget*>{fields.lbReturn, fields.edReturnNo, fields.lbReturnInvNO,
                                                    fields.edReturnInvNo}) {
    w->setVisible(state.invoice.RedInvoiceMode);
  }
}

// The original's code goes into edReturnInvNo and its number into edReturnNo, as the lengths 12
// and 8 below show. The code is prefilled from the current roll as a proposal the operator can
// overwrite; the number starts empty.
void ShowRedLetterFields(SessionState& state, const RedLetterFields& fields, QCheckBox* ckPrtTest,
                         QWidget* firstField) {
  ShowRedLetterFieldsVisible(state, fields);
  ckPrtTest->setVisible(state.invoice.TestInvoiceMode && !state.invoice.RedInvoiceMode);
  if (state.invoice.RedInvoiceMode) {
    fields.edReturnInvNo->setText(GbkToQString(state.invoice.CurInvCode));
    fields.edReturnNo->clear();
    if (fields.edReturnInvNo->isEnabled()) fields.edReturnInvNo->setFocus();
    // A red-letter invoice is never a test invoice.
    state.invoice.TestInvoiceMode = false;
  } else if (firstField->isEnabled()) {
    firstField->setFocus();
  }
  // setMaxLength also shortens text already in the field, so the limit holds for the prefilled
  // code too.
  fields.edReturnNo->setMaxLength(8);
  fields.edReturnInvNo->setMaxLength(12);
}

// Nothing is read here: clearing the two flags only marks the loaded data as stale, because test
// and real invoices take their head from different sources.
void TakeTestMode(SessionState& state, const QCheckBox* ckPrtTest) {
  state.invoice.TestInvoiceMode = ckPrtTest->isChecked();
  state.taxpayer.UserInfoLoaded = false;
  state.invoice.InvNoLoaded = false;
}

// Test mode needs no collector; otherwise it must be both opened and linked. Only the answer No
// keeps the entries.
void ConfirmClear(const SessionState& state, const std::function<void()>& reset) {
  if (state.invoice.TestInvoiceMode || (state.taxpayer.ReaderOpened && state.taxpayer.ReaderLinked)) {
    if (ui::ShowMessage(base::text::Gbk("您确认清空旧的输入项，开新发票么？？？"), ui::Buttons::YesNo,
                        base::text::Gbk("确认"), ui::Icon::Question) != ui::Answer::No) {
      reset();
    }
    return;
  }
  Warn(base::text::Gbk("串口尚未初始化或未联机，请先打开串口！"));
}

// A test invoice leaves the line as it is. Text already there stays in front, two spaces apart, so
// a message from the sequence is not overwritten.
void ShowIssuedInfo(const SessionState& state, const IssueSequence& sequence, const QString& infoText,
                    const std::function<void(const QString&)>& setInfoText) {
  if (state.invoice.TestInvoiceMode) return;
  std::string grouped;
  Group4Digits(sequence.TaxCtrlCode(), grouped);
  const QString issued = U("已开具发票 ") + GbkToQString(sequence.IssuedInvCode()) + U(" ") +
                         GbkToQString(sequence.IssuedInvNo()) + U("，税控码 ") + GbkToQString(grouped);
  setInfoText(infoText.isEmpty() ? issued : infoText + U("  ") + issued);
}

}  // namespace desk::entry_form

namespace desk {

using ui::GbkToQString;
using ui::U;

// Dm and State are dereferenced at once, so neither may be null. They and the family are kept by
// reference and must outlive the form, while the services struct itself is copied.
EntryFormBase::EntryFormBase(const FormServices& services, const EntryFamily& family, QWidget* parent)
    : QDialog(parent), m_dm(*services.Dm), m_state(*services.State), m_deps(services), m_family(family) {}

void EntryFormBase::Warn(const std::string& textGbk) { entry_form::Warn(textGbk); }

bool EntryFormBase::OpenForm(const std::string& formName) { return entry_form::OpenForm(m_deps, formName); }

void EntryFormBase::MarkMissingForms() { entry_form::MarkMissingForms(m_deps, Buttons()); }

void EntryFormBase::SetCommandsEnabled(bool isEnabled) { entry_form::SetCommandsEnabled(Buttons(), isEnabled); }

void EntryFormBase::btnInvClick() {
  entry_form::OpenInvoiceManagement(m_deps, m_state, m_lbPrtInvNo, [this] {
    // Set before reject, so whatever runs during closing already sees the form as closing.
    m_isClosing = true;
    reject();
  });
}

void EntryFormBase::btnFpClick() { entry_form::OpenVoidForm(m_deps, m_state, m_lbPrtInvNo); }

void EntryFormBase::btnYJClick() { OpenForm("TFrm_InvInfo"); }
void EntryFormBase::btnKpClick() { OpenForm("TFrm_RecordDTL"); }

void EntryFormBase::ckPrtTestClick() { entry_form::TakeTestMode(m_state, m_buttons.ckPrtTest); }

// The button's text is what decides the direction: it names the next press, so any text but the
// one for normal issuing means red-letter mode is still off. The texts compared and set must match
// to the space, or the button could no longer switch back. The mode is changed before
// resetForMode, which readies the form according to it.
void EntryFormBase::ToggleRedLetterMode(const std::function<void()>& resetForMode) {
  if (m_buttons.btntp->text() != U("开  票")) {
    m_state.invoice.RedInvoiceMode = true;
    resetForMode();
    // Shown after the reset, so the fields the operator is asked to fill are ready when the box
    // closes.
    Warn(base::text::Gbk("请输入需要作红冲的原发票代码与原发票号码！"));
    m_buttons.btntp->setText(U("开  票"));
    m_buttons.btntp->setToolTip(U("正常发票开具"));
  } else {
    m_state.invoice.RedInvoiceMode = false;
    resetForMode();
    m_buttons.btntp->setText(U("红字票"));
    m_buttons.btntp->setToolTip(U(entry_form::kRedLetterHint));
  }
}

// A test invoice takes today's date from the computer, a real one the date in the collector's user
// data, so that data must be loaded by then. In test mode lbTaxNo is left untouched.
void EntryFormBase::ShowTaxpayerHead(QLabel* lbTaxNo, const char* taxNoTail) {
  if (m_state.invoice.TestInvoiceMode) {
    m_lbMacNo->setText(GbkToQString(m_state.taxpayer.MachineNo));
    m_lbInvDate->setText(QDate::currentDate().toString("yyyy/MM/dd"));
    m_lbCompName->setText(GbkToQString(m_state.taxpayer.TaxpayerName));
  } else {
    // Only the tail of the machine number is shown: 1234567890123456 appears as 567890123456.
    m_lbMacNo->setText(GbkToQString(LastChars(m_state.taxpayer.CurrUserMacTime.MacNo, 12)));
    lbTaxNo->setText(GbkToQString(m_state.taxpayer.CurrUserMacTime.TaxNo + taxNoTail));
    int year = 0, month = 0, day = 0;
    base::time::DecodeDate(m_state.taxpayer.CurrUserMacTime.MacTime, year, month, day);
    // Zero padding gives the same form as the test branch, for example 2024/03/05.
    m_lbInvDate->setText(QString::asprintf("%04d/%02d/%02d", year, month, day));
    m_lbCompName->setText(GbkToQString(m_state.taxpayer.CurrUserMacTime.CompName));
  }
}

// Session, Store and SessionBoxes must be set, as they are dereferenced here; only the uploader
// may be missing. The environment and the fallback uploader are declared before the sequence that
// uses them, so they outlive it.
void EntryFormBase::RunSequence(const std::function<void()>& afterIssue) {
  FormIssueEnv env(*this, m_dm, *m_deps.Session, *m_deps.Store, *m_deps.SessionBoxes, m_deps.DataRoot);
  if (m_writeTimeOutMs > 0) env.SetWriteTimeOut(m_writeTimeOutMs);
  InvoiceUploader noUpload;
  IssueSequence sequence(m_state, env, m_deps.Uploader != nullptr ? *m_deps.Uploader : noUpload);
  // The four command buttons stay disabled while it runs, so that the
  // sequence cannot start twice.
  SetCommandsEnabled(false);
  ui::BusyCursor busy;
  // The form's content is taken by the sequence after its printer check
  // and pending upload, once the focus pass has run.
  IssueInput input;
  // Set only around Run, so the form's handlers can tell the sequence's own calls from the
  // operator's actions.
  m_isIssuing = true;
  const IssueOutcome outcome = sequence.Run(input);
  m_isIssuing = false;
  // Every outcome other than these two is handled as an issued invoice.
  if (outcome == IssueOutcome::Stopped || outcome == IssueOutcome::Pending) {
    // The form keeps its content: a refused invoice is corrected, one in
    // doubt is settled by the next press without typing it again.
    TakeBackInput(input);
  } else {
    // The invoice just issued stays named on the form with its tax-control
    // code, after what the sequence had to say there.
    entry_form::ShowIssuedInfo(m_state, sequence, InfoText(), [this](const QString& text) { SetInfoText(text); });
    m_lbPrtInvNo->setText(GbkToQString(m_state.invoice.CurInvNo));
    // Runs after the info line and the number are written, and while the command buttons are still
    // disabled, so no new press can come in before the form is ready.
    afterIssue();
  }
  SetCommandsEnabled(true);
}

// repaint draws at once, where a plain setText would wait for the event loop, which does not get
// its turn while a step of the sequence blocks.
void EntryFormBase::SetInfoText(const QString& text) {
  m_buttons.lbInfo->setText(text);
  m_buttons.lbInfo->repaint();
}

QString EntryFormBase::InfoText() const { return m_buttons.lbInfo->text(); }

// The search covers nested children too. An unknown name or a disabled control leaves the focus
// where it is.
void EntryFormBase::FocusControl(const std::string& objectName) {
  auto* target = findChild<QWidget*>(QString::fromStdString(objectName));
  if (target != nullptr && target->isEnabled()) target->setFocus();
}

void EntryFormBase::ShowCurInvNo(const QString& invNo) { m_lbPrtInvNo->setText(invNo); }

// The date shown since the form opened is replaced by the one handed in with the code. The whole
// form is repainted at once, so both appear even if the sequence goes straight on to its next
// step.
void EntryFormBase::ShowIssuedCode(const QString& grouped, const QString& dateText) {
  m_lbCheckCode->setText(grouped);
  m_lbInvDate->setText(dateText);
  repaint();
}

}  // namespace desk
