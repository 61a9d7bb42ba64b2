/*
 * Drives the on-screen life of a one-line vehicle invoice, from typing to the reset after issue.
 * Key and focus events pass through one event filter, which refuses keys, moves Enter along the
 * family's order and runs the handler registered for a field being left. The handlers turn the
 * price text into fen, and that total and the red-letter flag are kept in m_state as well, where
 * the shared steps read them. A press of the print button rebuilds the whole input from the boxes,
 * while a red-letter original is fetched through m_flow and then locks them. The subclass must
 * call CreateForm before the first show, because every later step uses the controls and lists it
 * makes.
 */
#include "entry/vehicle/ui/FrmServInvVehicle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include "time/DateTime.h"
#include "core/Common.h"
#include "core/ErrMsg.h"
#include "text/GbkText.h"
#include "core/Money.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "entry/FieldText.h"
#include "issue/GbkLimit.h"
#include "entry/InvoiceLines.h"
#include "entry/ui/EntryFormCommon.h"
#include "entry/ui/FormIssueEnv.h"
#include "entry/ui/SeamEntryUi.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

using ui::GbkToQString;
using ui::QStringToGbk;
using ui::U;

namespace {

using entry_form::MakeLabel;

// The paper's colour, and a box that cannot be typed into drawn on it.
constexpr const char* kPaperStyle =
    "#PInv { background: #fffdf4; }"
    " QLineEdit[readOnly=\"true\"] { background: #fffdf4; border: 1px solid #d8d4c4; }";

}  // namespace

std::string TFrm_ServInvVehicle::T(const QString& text) { return base::text::TrimBlanks(QStringToGbk(text)); }

TFrm_ServInvVehicle::TFrm_ServInvVehicle(const FormServices& services, const EntryFamily& family, const char* caption,
                                         QWidget* parent)
    : EntryFormBase(services, family, parent), m_caption(caption) {
  setObjectName(m_family.formName);
  setWindowTitle(U(m_caption));
  // While the server is asked, the buyer box names the invoice sought.
  m_ui = std::make_unique<ui::SeamEntryUi>([this](const std::string& paddedCode, const std::string& numberText) {
    AskingServerFor(paddedCode, numberText);
  });
  // m_ui has to exist first because it is dereferenced here. It is also declared before m_flow in
  // the class, so the flow is destroyed before the object it was given.
  m_flow = std::make_unique<EntryFlow>(m_dm, m_state, *m_ui, services.Session, services.Business, services.Uploader);
}

// m_isClosing is set first, so any focus change during the teardown runs no exit rule. A form that
// was never shown saves nothing, because its drawer box was never filled from the settings.
TFrm_ServInvVehicle::~TFrm_ServInvVehicle() {
  m_isClosing = true;
  if (m_shown.IsShown()) SaveOnClose();
  // The dialog hides itself on its way out; an edit losing the focus then
  // must not reach this form's handlers after its subclass is gone.
  for (QObject* child : findChildren<QObject*>()) {
    // The children are deleted by the QWidget base destructor, after members such as m_exits are
    // gone, so both their signals and their filtered events must be cut off here.
    QObject::disconnect(child, nullptr, this, nullptr);
    child->removeEventFilter(this);
  }
}

// Both steps call pure virtuals of the subclass. A virtual call made in the base constructor would
// not reach the subclass, so this work cannot move there. The controls come first because the
// lists are shown in them.
void TFrm_ServInvVehicle::CreateForm() {
  BuildControls();
  LoadVehicleLists();
}

// setMaxLength counts characters while the validator is handed the limit as bytes: a Chinese
// character takes two bytes in GBK, so the character limit alone would let twice the field's size
// through. A limit of 0 sets neither. The event filter is what gives the edit its Enter and exit
// behaviour, and the caller still has to place the edit in a layout.
QLineEdit* TFrm_ServInvVehicle::AddEdit(const char* name, int maxLengthBytes, bool refusesPunctuation) {
  auto* edit = new QLineEdit(m_pInv);
  edit->setObjectName(name);
  if (maxLengthBytes > 0) {
    edit->setMaxLength(maxLengthBytes);
    edit->setValidator(new GbkValidator(edit, static_cast<size_t>(maxLengthBytes), refusesPunctuation));
  }
  edit->installEventFilter(this);
  return edit;
}

QComboBox* TFrm_ServInvVehicle::AddCombo(const char* name, int maxLengthBytes) {
  auto* combo = new QComboBox(m_pInv);
  combo->setObjectName(name);
  combo->setEditable(true);
  // Text typed by the clerk is kept in the edit but is not added to the drop-down list by Enter.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(15);
  if (maxLengthBytes > 0) {
    combo->lineEdit()->setMaxLength(maxLengthBytes);
    combo->lineEdit()->setValidator(new GbkValidator(combo, static_cast<size_t>(maxLengthBytes), true));
  }
  // The filter sits on the box and on its inner edit because key and focus events can be delivered
  // to either one.
  combo->installEventFilter(this);
  combo->lineEdit()->installEventFilter(this);
  m_combos.push_back(combo);
  return combo;
}

// The handler is looked up by the object that lost the focus, so a combo is registered twice, once
// as the box and once as its inner edit. The field must also have this form as its event filter,
// or the handler never runs. A second registration for the same field replaces the first.
void TFrm_ServInvVehicle::OnExit(QWidget* field, std::function<void()> handler) {
  m_exits[field] = std::move(handler);
  if (auto* combo = qobject_cast<QComboBox*>(field)) m_exits[combo->lineEdit()] = m_exits[field];
}

void TFrm_ServInvVehicle::ShowLockedBoxes() {
  // The style sheet picks the locked look by the read-only property, which it
  // reads only when a box is polished.
  for (QLineEdit* edit : m_pInv->findChildren<QLineEdit*>()) {
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
  }
}

void TFrm_ServInvVehicle::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  m_pInv = entry_form::MakeInvoicePanel(this, kPaperStyle);
  auto* grid = new QGridLayout(m_pInv);
  int row = 0;
  grid->addWidget(entry_form::MakeTitleLabel(m_pInv, "", m_caption), row++, 0, 1, 8);

  m_lbInvDate = MakeLabel(m_pInv, "lbInvDate");
  m_lbInvNO = MakeLabel(m_pInv, "lbInvNO");
  m_lbPrtInvNo = MakeLabel(m_pInv, "lbPrtInvNo");
  m_lbMacNo = MakeLabel(m_pInv, "lbMacNo");
  m_lbCheckCode = MakeLabel(m_pInv, "lbCheckCode");
  m_lbTaxNo = MakeLabel(m_pInv, "lbTaxNo");
  entry_form::AddCaptioned(*grid, row, 0, "开票日期", m_lbInvDate);
  entry_form::AddCaptioned(*grid, row, 2, "发票代码", m_lbInvNO);
  entry_form::AddCaptioned(*grid, row++, 4, "发票号码", m_lbPrtInvNo);
  entry_form::AddCaptioned(*grid, row, 0, "机器编号", m_lbMacNo);
  entry_form::AddCaptioned(*grid, row++, 2, "税控码", m_lbCheckCode, 3);

  m_LbReturnInvNO = MakeLabel(m_pInv, "LbReturnInvNO", "原发票代码");
  m_LbReturn = MakeLabel(m_pInv, "LbReturn", "原发票号码");
  m_edReturnInvNo = new QLineEdit(m_pInv);
  m_edReturnInvNo->setObjectName("edReturnInvNo");
  m_edReturnNo = new QLineEdit(m_pInv);
  m_edReturnNo->setObjectName("edReturnNo");
  // The pattern also matches an empty text, so either box can be cleared again.
  for (auto* edit : {m_edReturnInvNo, m_edReturnNo}) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->installEventFilter(this);
  }
  // The whole twelve-digit code stays readable in its column.
  m_edReturnInvNo->setMinimumWidth(m_edReturnInvNo->fontMetrics().horizontalAdvance(QString(13, '0')) + 12);
  grid->addWidget(m_LbReturnInvNO, row, 0);
  grid->addWidget(m_edReturnInvNo, row, 1);
  grid->addWidget(m_LbReturn, row, 2);
  grid->addWidget(m_edReturnNo, row++, 3);

  // The price: its own key filter (digits and one point), no validator, so
  // that the red-letter minus the exit writes stays an accepted text.
  m_edmoney1 = new QLineEdit("0", m_pInv);
  m_edmoney1->setObjectName("edmoney1");
  m_edmoney1->setProperty("Tag", 1);
  m_edmoney1->setMaxLength(12);
  m_edmoney1->setAlignment(Qt::AlignRight);
  m_edmoney1->installEventFilter(this);
  m_lbTransMoney = MakeLabel(m_pInv, "lbTransMoney");
  m_lbCompName = new QLineEdit(m_pInv);
  m_lbCompName->setObjectName("lbCompName");
  m_lbCompName->setReadOnly(true);
  m_lbCompName->installEventFilter(this);
  m_edUserName = AddEdit("edUserName", static_cast<int>(kDrawerBytes), false);

  // The row goes in by reference and must come back as the first free one, since the loop below
  // continues from it. All shared boxes are created before this call so that the subclass may
  // place them among its own.
  BuildFamilyControls(*grid, row);
  // What the family left unplaced goes below its rows.
  const struct {
    QWidget* widget;
    const char* caption;
  } common[] = {{m_edmoney1, "价税合计(小写)"},
                {m_lbTransMoney, "价税合计(大写)"},
                {m_lbCompName, m_family.taxpayerCaption},
                {m_lbTaxNo, "纳税人识别号"},
                {m_edUserName, "开票人"}};
  for (const auto& c : common) {
    // indexOf finds only direct items of this grid. A subclass that wants a shared box elsewhere
    // on the panel must put it straight into the grid; inside a nested layout it would count as
    // unplaced and be added again here.
    if (grid->indexOf(c.widget) >= 0) continue;
    entry_form::AddCaptioned(*grid, row++, 0, c.caption, c.widget, 3);
  }
  // The rows keep their height; what the window has more goes below them.
  grid->setRowStretch(row, 1);
  body->addWidget(m_pInv, 1);

  entry_form::PanelOptions panels;
  panels.prodName = "BtnProd";
  panels.hasOnlineBox = true;
  panels.side.inv = "点击此处进入发票管理模块,可进行发票下载或发票启用操作.";
  panels.side.tp = entry_form::kRedLetterHint;
  panels.side.fp = "作废票处理：当期未验旧已开具的错票或未开具的实物发票丢失、污损、残缺等情况";
  panels.side.yj = "点击此处进入发票验旧模块,可进行验旧和打印验旧报表.";
  panels.side.kp = "点击此处进入发票明细模块,可读取发票明细数据和上传.";
  panels.commands.prod = "销售新产品目录管理";
  panels.commands.close = "打印参数及小数位数设定";
  panels.commands.clear = "清空所有输入项，重新填开";
  panels.commands.prt = "点此按钮确认输入项目没有错误，将要打印发票";
  entry_form::BuildPanels(this, *outer, body, m_buttons, panels);

  connect(m_buttons.btnProd, &QPushButton::clicked, this, &TFrm_ServInvVehicle::BtnProdClick);
  connect(m_buttons.btnClose, &QPushButton::clicked, this, &TFrm_ServInvVehicle::BtnCloseClick);
  connect(m_buttons.btnClear, &QPushButton::clicked, this, &TFrm_ServInvVehicle::BtnClearClick);
  connect(m_buttons.btnPrt, &QPushButton::clicked, this, &TFrm_ServInvVehicle::BtnPrtClick);
  connect(m_buttons.btnInv, &QPushButton::clicked, this, &TFrm_ServInvVehicle::btnInvClick);
  connect(m_buttons.btntp, &QPushButton::clicked, this, &TFrm_ServInvVehicle::btntpClick);
  connect(m_buttons.btnFp, &QPushButton::clicked, this, &TFrm_ServInvVehicle::btnFpClick);
  connect(m_buttons.btnYJ, &QPushButton::clicked, this, &TFrm_ServInvVehicle::btnYJClick);
  connect(m_buttons.btnKp, &QPushButton::clicked, this, &TFrm_ServInvVehicle::btnKpClick);
  connect(m_buttons.ckPrtTest, &QCheckBox::toggled, this, &TFrm_ServInvVehicle::ckPrtTestClick);
  connect(m_buttons.cbOnLine, &QCheckBox::clicked, this, [this] {
    entry_form::TakeOnlineBox(m_state, m_buttons.cbOnLine,
                              [this](const QString& text) { m_buttons.lbInfo->setText(text); });
  });
  OnExit(m_edmoney1, [this] { edmoney1Exit(); });
  // Either number box may be the last one filled, so both run the same handler, which goes no
  // further until the two texts together make a key.
  OnExit(m_edReturnInvNo, [this] { edReturnNoExit(); });
  OnExit(m_edReturnNo, [this] { edReturnNoExit(); });

  // Enter follows the family's order of the fields.
  m_order = TabOrder();
  // Fields A, B and C give the Tab chain A to B, B to C, and C to the print button. The order is
  // read once here, so every widget in it must already exist.
  for (size_t i = 1; i < m_order.size(); ++i) setTabOrder(m_order[i - 1], m_order[i]);
  if (!m_order.empty()) setTabOrder(m_order.back(), m_buttons.btnPrt);
}

void TFrm_ServInvVehicle::MoveToNext(QObject* from) {
  // The size of the order stands for "not found". An empty order therefore always takes the
  // focusNextChild branch, and the modulo below never divides by zero.
  size_t at = m_order.size();
  for (size_t i = 0; i < m_order.size(); ++i) {
    if (m_order[i] == from || (from != nullptr && from->parent() == m_order[i])) at = i;
  }
  if (at == m_order.size()) {
    focusNextChild();
    return;
  }
  // The search wraps round and leaves out the starting field: from index 3 of 5 it tries 4, 0, 1
  // and 2. When none of them is visible and enabled, the focus stays where it is.
  for (size_t step = 1; step < m_order.size(); ++step) {
    QWidget* next = m_order[(at + step) % m_order.size()];
    if (next->isVisible() && next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TFrm_ServInvVehicle::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_ServInvVehicle::WarnUtf8(const char* utf8) { Warn(base::text::Gbk(utf8)); }

bool TFrm_ServInvVehicle::IsRedLetter() const { return m_state.invoice.RedInvoiceMode; }

void TFrm_ServInvVehicle::FormShow() {
  // The values are loaded at the first show only; a later show keeps them.
  if (!m_shown.IsFirst()) return;
  // When the trade type cannot be read, nothing below runs and the form stays without its values.
  if (!entry_form::ReadTradeTypeAtShow(m_state, m_deps, m_buttons.btnPrt)) return;
  m_state.taxpayer.InvLineCount = 1;
  entry_form::PlaceToMainWindow(*this, m_state, m_family.heightOffset, Buttons());
  // The caption names the mode a press leads to, not the current one: in red-letter mode the
  // button offers the ordinary invoice.
  m_buttons.btntp->setText(U(m_state.invoice.RedInvoiceMode ? "开  票" : "红字票"));
  SetLinesEnabled(true);
  BuyerBox()->setEnabled(true);
  ResetForm();

  entry_form::ReadDrawerAndPayee(m_state, m_deps, m_edUserName);

  ShowRedFields();
  m_buttons.ckPrtTest->setChecked(m_state.invoice.TestInvoiceMode);
  m_buttons.cbOnLine->setChecked(true);

  // The staging tables start empty for every invoice of this form.
  m_flow->ClearTempInvoice();
  // BuildIssueInput puts this index on the invoice line, so the form closes rather than let a line
  // be entered without it. LoadVehicleLists has filled it before the form is shown.
  if (m_firstTaxItemIndex.empty()) {
    Warn(base::text::Gbk("税种税目数据无数据，不能打印"));
    // Set before reject because hiding the dialog takes the focus from an edit, whose exit rule
    // could then open a message on a closing form.
    m_isClosing = true;
    reject();
    return;
  }
  m_state.taxpayer.ProductNoWidth = 6;
  MarkMissingForms();
}

void TFrm_ServInvVehicle::SaveOnClose() {
  if (m_isSaved) return;
  m_isSaved = true;
  // The drawer is the only setting this form keeps. The form is built anew
  // for each use, so nothing is unlocked for a next one.
  Settings(m_deps.DataRoot).Write(settings::kUserName, QStringToGbk(m_edUserName->text()));
}

void TFrm_ServInvVehicle::ResetForm() {
  ui::BusyCursor busy;
  // The held original goes before anything else, so it is dropped even when the reset stops early
  // below.
  m_flow->ForgetOriginal();
  BuyerBox()->setEditText(QString());
  for (QLabel* label : {m_lbTransMoney, m_lbCheckCode, m_buttons.lbInfo}) label->clear();
  BuyerBox()->setEnabled(true);
  m_edmoney1->setText("0");
  // The total goes with the price: a stale total never passes a check.
  m_totalFen = 0;
  m_state.invoice.InvTotalMoney = 0;
  // Test mode needs no taxpayer data. Otherwise a failed load ends the reset here: the price,
  // total, words and held original are already cleared, while the heading, the family's fields and
  // the focus are left as they were.
  if (!m_state.taxpayer.UserInfoLoaded && !m_state.invoice.TestInvoiceMode) {
    if (!m_deps.LoadUserMacInfo || !m_deps.LoadUserMacInfo()) return;
  }
  ShowTaxpayerHead(m_lbTaxNo, "");
  m_lbInvNO->setText(GbkToQString(m_state.invoice.CurInvCode));
  m_lbPrtInvNo->setText(GbkToQString(m_state.invoice.CurInvNo));
  entry_form::ShowRedLetterFieldsVisible(m_state, RedFields());
  ClearFamilyFields();
  m_edmoney1->setText("0");
  if (m_state.invoice.RedInvoiceMode) {
    // The current invoice code is only a default for the original's code. One already in the box
    // survives a reset, while the number is always emptied.
    if (T(m_edReturnInvNo->text()).empty()) m_edReturnInvNo->setText(GbkToQString(m_state.invoice.CurInvCode));
    m_edReturnNo->clear();
    m_edReturnInvNo->setFocus();
  } else {
    BuyerBox()->setEnabled(true);
    FirstField()->setFocus();
  }
}

void TFrm_ServInvVehicle::ShowRedFields() {
  entry_form::ShowRedLetterFields(m_state, RedFields(), m_buttons.ckPrtTest, FirstField());
}

entry_form::RedLetterFields TFrm_ServInvVehicle::RedFields() const {
  return {m_LbReturnInvNO, m_edReturnInvNo, m_LbReturn, m_edReturnNo};
}

bool TFrm_ServInvVehicle::CalcTotals() {
  // The price rounded to the fen once; every later figure is computed from
  // these fen.
  const auto fen = TextToFen(T(m_edmoney1->text()));
  // A text that is no amount counts as 0 here and does not make the result false; only the
  // family's part decides that. A caller that must tell a bad price from a zero one has to parse
  // the text itself, as edmoney1Exit does.
  m_totalFen = fen.value_or(0);
  m_state.invoice.InvTotalMoney = m_totalFen;
  std::string words;
  MoneyToChinese(words, m_state.invoice.InvTotalMoney, m_state.invoice.RedInvoiceMode);
  m_lbTransMoney->setText(GbkToQString(words));
  return CalcFamilyTotals();
}

void TFrm_ServInvVehicle::edmoney1Exit() {
  const std::string text = T(m_edmoney1->text());
  const auto fen = TextToFen(text);
  if (!fen) {
    WarnUtf8("金额输入错误！");
    m_edmoney1->setText("0");
    m_edmoney1->setFocus();
    return;
  }
  // The red-letter minus is put on here, since the price box accepts no typed sign. A typed 100 is
  // 10000 fen and becomes "-" and its text; on the next exit it reads as -10000, the magnitude is
  // 10000 again, and the box still gets a single minus.
  const int64_t magnitude = *fen < 0 ? -*fen : *fen;
  if (*fen > 0) m_edmoney1->setText(GbkToQString(FenText(*fen)));
  if (m_state.invoice.RedInvoiceMode && *fen != 0) m_edmoney1->setText(GbkToQString("-" + FenText(magnitude)));
  if (!m_state.invoice.RedInvoiceMode && *fen < 0) {
    WarnUtf8("金额不能小于0！");
    m_edmoney1->setFocus();
  }
  if (!CalcTotals()) {
    WarnUtf8("金额输入错误！");
    m_edmoney1->setText("0");
    m_edmoney1->setFocus();
    // The total and the words still belong to the refused price, so they are worked out again from
    // the 0 just written.
    CalcTotals();
  }
}

void TFrm_ServInvVehicle::btntpClick() {
  // A loaded original has locked the inputs, so they are opened before the mode changes. The reset
  // and the red-letter fields are handed over as a callback because both choose what to do by
  // RedInvoiceMode and need its new value.
  SetLinesEnabled(true);
  ToggleRedLetterMode([this] {
    ResetForm();
    ShowRedFields();
  });
}

void TFrm_ServInvVehicle::BtnClearClick() {
  entry_form::ConfirmClear(m_state, [this] { ResetForm(); });
}

void TFrm_ServInvVehicle::BtnPrtClick() { RunIssueSequence(); }

void TFrm_ServInvVehicle::RunIssueSequence() {
  // Without a session, a store or its message boxes there is nothing to issue with, and the press
  // ends without a word.
  if (m_deps.Session == nullptr || m_deps.Store == nullptr || m_deps.SessionBoxes == nullptr) return;
  // A red-letter invoice reverses the original loaded on the form, for its
  // total and no more.
  if (m_state.invoice.RedInvoiceMode &&
      !m_flow->MayReverse(QStringToGbk(m_edReturnInvNo->text()), QStringToGbk(m_edReturnNo->text()), [this] {
        // The amount is computed from the price box at the moment of the press, the same text that
        // BuildIssueInput sends as the line's money, instead of relying on a total left by an
        // earlier step.
        CalcTotals();
        return m_totalFen;
      })) {
    return;
  }
  // A disabled button cannot take the focus, so it is enabled first. Moving the focus before the
  // sequence starts lets the edit left last run its exit rule; once m_isIssuing is set, the event
  // filter skips those rules.
  m_buttons.btnPrt->setEnabled(true);
  m_buttons.btnPrt->setFocus();
  RunSequence([this] {
    m_lbInvNO->setText(GbkToQString(m_state.invoice.CurInvCode));
    SetLinesEnabled(true);
  });
}

IssueInput TFrm_ServInvVehicle::BuildIssueInput() {
  if (m_edmoney1->isEnabled()) m_edmoney1->setFocus();
  // Exit rules are off while the sequence runs, so the totals are brought up to date here before
  // the family's checks are collected.
  CalcTotals();
  IssueInput input;
  // A box that is still ticked but hidden does not make a test invoice. The answer is also written
  // to the shared state, so both agree for the rest of the press.
  input.TestMode = m_state.invoice.TestInvoiceMode =
      m_buttons.ckPrtTest->isChecked() && m_buttons.ckPrtTest->isVisible();
  input.RedLetter = m_state.invoice.RedInvoiceMode;
  input.Payer = QStringToGbk(BuyerBox()->currentText());
  input.Drawer = QStringToGbk(m_edUserName->text());
  input.ReturnNo = QStringToGbk(m_edReturnNo->text());
  input.ReturnInvNo = QStringToGbk(m_edReturnInvNo->text());
  input.UserDTLNO = "0000";
  // One vehicle, one line: its amount is the price. The line counts whatever
  // its name, so an empty model is refused by its own check, not as no amount.
  IssueLineInput line;
  line.ItemText = LineItemText();
  line.ItemSelected = true;
  line.NumText = "1";
  // With a quantity of 1 the unit price and the line's money are the same text, so no rounding can
  // set them apart.
  line.MoneyText = line.PriceText = T(m_edmoney1->text());
  line.TaxItemIndex = m_firstTaxItemIndex;
  input.Lines.push_back(std::move(line));
  input.FamilySale = FamilySale();
  input.FamilyChecks = FamilyChecks();
  // The callback runs later, inside the sequence, and captures this form, so the input must not be
  // used after the form is gone.
  input.FillFamilyFields = [this](TrecordIn& rec, IssueEnv& env) { return FillFamilyFields(rec, env); };
  return input;
}

// Nothing is copied back from the sequence: the boxes keep the text they had at the press.
void TFrm_ServInvVehicle::TakeBackInput(const IssueInput&) {}

// Any focus other than the drawer or the original's number goes to the price. When the target is
// disabled, as the price is under a loaded original, the focus stays where it was.
void TFrm_ServInvVehicle::FocusIssueField(IssueFocus field) {
  QWidget* target = field == IssueFocus::Drawer     ? static_cast<QWidget*>(m_edUserName)
                    : field == IssueFocus::ReturnNo ? static_cast<QWidget*>(m_edReturnNo)
                                                    : static_cast<QWidget*>(m_edmoney1);
  if (target->isEnabled()) target->setFocus();
}

// Read back from the label, so the words are those of the last CalcTotals or of the last original
// loaded, and empty after a reset.
std::string TFrm_ServInvVehicle::AmountInWordsText() const { return QStringToGbk(m_lbTransMoney->text()); }
std::string TFrm_ServInvVehicle::PayeeText() const { return m_state.invoice.PayeeName; }

void TFrm_ServInvVehicle::ResetAfterIssue() {
  repaint();
  BuyerBox()->setEnabled(true);
  m_lbCheckCode->clear();
  // The mode is switched off before the two calls below because both read it: the next invoice
  // starts as an ordinary one, with the focus on the family's first field.
  m_state.invoice.RedInvoiceMode = false;
  ResetForm();
  ShowRedFields();
  m_buttons.btntp->setText(U("红字票"));
}

bool TFrm_ServInvVehicle::HoldsOriginal(const std::string& code, const std::string& number) const {
  return m_flow->HoldsOriginal(code, number);
}

void TFrm_ServInvVehicle::edReturnNoExit() {
  if (!m_state.invoice.RedInvoiceMode) return;
  std::string code, number;
  if (!EntryFlow::OriginalKey(QStringToGbk(m_edReturnInvNo->text()), QStringToGbk(m_edReturnNo->text()), code, number))
    return;
  // The boxes take the key as OriginalKey returned it, so they show exactly what the original is
  // looked up and held under.
  m_edReturnNo->setText(GbkToQString(number));
  m_edReturnInvNo->setText(GbkToQString(code));
  const OriginalLoad found = m_flow->LoadOriginal(code, number);
  // Only a found original goes on to fill the form; a cleared search empties it, and any other
  // outcome leaves it as the search left it.
  if (found.step == OriginalStep::Cleared) ResetForm();
  if (found.step != OriginalStep::Found) return;
  const StoredInvoice& original = found.original;

  // The buyer box names the original; the price is the original's, negated.
  BuyerBox()->setEditText(GbkToQString(LastChars(original.Inv_No, 12) + " " + number));
  BuyerBox()->setEnabled(false);
  m_edUserName->setText(GbkToQString(original.UserName));
  // The price box shows the invoice's amount, while the total takes the first line's, or the
  // invoice's when no line is stored. The sign is stripped before the minus is applied, so a
  // stored 50000 and a stored -50000 both end as -50000 fen.
  const int64_t lineFen = original.Lines.empty() ? original.Invoice_MoneyFen : original.Lines[0].Item_MoneyFen;
  const int64_t moneyFen = original.Invoice_MoneyFen < 0 ? -original.Invoice_MoneyFen : original.Invoice_MoneyFen;
  m_edmoney1->setText(GbkToQString("-" + FenText(moneyFen)));
  m_totalFen = -(lineFen < 0 ? -lineFen : lineFen);
  m_state.invoice.InvTotalMoney = m_totalFen;
  std::string words;
  MoneyToChinese(words, m_state.invoice.InvTotalMoney, true);
  m_lbTransMoney->setText(GbkToQString(words));
  // The family has to accept the original before it is held and the inputs are locked. After a
  // refusal the fields stay open and HoldOriginal is not called.
  if (!FillFromOriginal(original)) return;
  // What is held is the negated amount of the whole invoice, the same figure the price box shows.
  m_flow->HoldOriginal(code, number, -moneyFen);
  BuyerBox()->setEnabled(false);
  SetLinesEnabled(false);
  m_buttons.btnPrt->setEnabled(true);
  m_buttons.btnPrt->setFocus();
}

void TFrm_ServInvVehicle::AskingServerFor(const std::string& paddedCode, const std::string& numberText) {
  // Unlocking the lines may also enable the buyer box, so the box is disabled last.
  SetLinesEnabled(true);
  BuyerBox()->setEditText(GbkToQString(base::text::PadStr(paddedCode, "0", "L", 20) + " " + numberText));
  BuyerBox()->setEnabled(false);
}

void TFrm_ServInvVehicle::BtnCloseClick() { OpenForm("TFrm_PrintSetup"); }

void TFrm_ServInvVehicle::BtnProdClick() {
  // What the clerk typed stays; only the lists are read again.
  OpenForm("TFrm_ProdItem");
  LoadVehicleLists();
}

// The order of the checks matters: the drawer's Enter prints before the general Enter rule could
// move on, and refused characters are dropped before the edit sees them. Returning true consumes
// the key, so Enter does not reach the dialog, where it could press a default button.
bool TFrm_ServInvVehicle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_edUserName && isEnter) {
      // Consumed: the sequence puts the focus where it belongs.
      if (m_buttons.btnPrt->isEnabled()) m_buttons.btnPrt->click();
      return true;
    }
    if (watched == m_edmoney1 && !isEnter) {
      // Digits, one point and Backspace; no sign can be typed.
      const QString text = key->text();
      // Arrow keys carry no text, and Backspace and Ctrl combinations give control characters, so
      // they all pass. Text pasted this way is judged by edmoney1Exit when the field is left.
      if (!text.isEmpty() && text[0].isPrint()) {
        const QChar c = text[0];
        const bool isPoint = c == '.';
        // isDigit also accepts digits of other scripts, such as the full-width ５, so the code is
        // held below 128 as well.
        if (!(c.isDigit() && c.unicode() < 128) && !isPoint) return true;
        // A second point is refused, but with a selection it is let through because it replaces
        // the selected text.
        if (isPoint && m_edmoney1->text().contains('.') && !m_edmoney1->hasSelectedText()) return true;
      }
    }
    // A combo made with a limit of 0 has no validator, so for its typed keys this is the only
    // punctuation check on the form.
    for (QWidget* combo : m_combos) {
      auto* box = static_cast<QComboBox*>(combo);
      if ((watched == box || watched == box->lineEdit()) && !key->text().isEmpty() &&
          GbkValidator::HasPunctuationLead(key->text())) {
        return true;
      }
    }
    if (isEnter) {
      for (QWidget* w : m_keepsEnter) {
        // Swallowed here, so Enter neither moves the focus nor reaches the dialog.
        if (watched == w) return true;
      }
      MoveToNext(watched);
      return true;
    }
  }
  // While the sequence runs, leaving a field runs no exit rule: the sequence
  // takes the form as it stands and says itself what is wrong.
  if (event->type() == QEvent::FocusOut && !m_isInExit && !m_isClosing && !m_isIssuing) {
    const auto it = m_exits.find(watched);
    if (it != m_exits.end()) {
      // Opening a drop-down list or a context menu also takes the focus, but the clerk has not
      // left the field. The same holds while the focus only passes between a combo and its inner
      // edit.
      const bool isPopup = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
      auto* combo = qobject_cast<QComboBox*>(watched);
      if (combo == nullptr && watched->parent() != nullptr) combo = qobject_cast<QComboBox*>(watched->parent());
      const bool isStillInCombo = combo != nullptr && combo->hasFocus();
      if (!isPopup && !isStillInCombo) {
        // Handlers open messages and set the focus, which raises further FocusOut events. Without
        // this flag a refused price would run its own exit rule again from inside itself.
        m_isInExit = true;
        it->second();
        m_isInExit = false;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_ServInvVehicle::keyPressEvent(QKeyEvent* event) {
  // Enter moves to the next control; Escape does not close the invoice.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter arrives here from widgets the event filter does not watch. One that is not in the
    // family's order simply passes the focus to the next child.
    MoveToNext(QApplication::focusWidget());
    return;
  }
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace desk
