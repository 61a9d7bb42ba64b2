/*
 * Runs the on-screen entry of an invoice: it builds the controls in code, keeps the typed lines in
 * step with the line rules in m_lines, and hands the result to the issue sequence as an
 * IssueInput. Typed text goes through ReadLine into m_lines, a rule works on it there, and
 * WriteLine and WriteTotals bring the outcome back, turning Qt strings to GBK and back at that
 * border. The EntryFamily decides which optional controls exist, so some pointers may be null.
 * m_isInRule, m_isHookBusy and m_isClosing keep focus and key events from re-entering this path.
 * Values load at the first show and are saved in the destructor.
 */
#include "entry/general/ui/FrmServInvZMTY.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/ErrMsg.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "config/Settings.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "text/GbkText.h"
#include "entry/exportgoods/ExportGoodsRules.h"
#include "entry/FamilyPreview.h"
#include "issue/GbkLimit.h"
#include "issue/IssueSequence.h"
#include "entry/IssuingDialogs.h"
#include "entry/ui/EntryFormCommon.h"
#include "entry/ui/FormIssueEnv.h"
#include "entry/ui/SeamEntryUi.h"
#include "entry/ui/FrmFindUser.h"
#include "entry/ui/SelectCode.h"
#include "entry/ui/frmZhekou.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"
#include "time/DateTime.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::GbkToQString;
using ui::QStringToGbk;
using ui::U;

// A line's marks and numbers, where the family's paper has them.
constexpr size_t kMarksBytes = 20;
// Room beside a name in the item list's rows.
constexpr int kListTextMarginPx = 12;

// A maxLength of 0 or less leaves Qt's own limit in place. The length counts characters, not GBK
// bytes; where bytes matter, the caller adds a GbkValidator.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength, const char* text = "") {
  auto* edit = new QLineEdit(U(text), parent);
  edit->setObjectName(name);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

using entry_form::MakeLabel;

// Hands every event of the application to the form's key hook and lets it
// go on to its receiver.
class AppKeyHook : public QObject {
 public:
  explicit AppKeyHook(TFrm_ServInvZMTY& form) : m_form(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Runs for each event the application delivers, so HandleAppMessage has to turn away whatever
    // is not F2 or F3 before it does any work.
    m_form.HandleAppMessage(watched, event);
    return false;
  }

 private:
  // Not owned. The form creates the hook, and its destructor takes the hook off the application
  // before the form goes.
  TFrm_ServInvZMTY& m_form;
};

}  // namespace

// Uses the general family; a form with a family of its own comes in through the constructor below.
TFrm_ServInvZMTY::TFrm_ServInvZMTY(const FormServices& services, QWidget* parent)
    : TFrm_ServInvZMTY(services, GeneralEntryFamily(), parent) {}

// The controls must exist before LoadProductLists, which measures with the first item box, and the
// key hook comes last, so that no key reaches a half-built form. LoadProductLists ends in the
// virtual LoadFamilyLists; called from here, C++ runs this class's version and not that of a
// derived form, whose part does not exist yet.
TFrm_ServInvZMTY::TFrm_ServInvZMTY(const FormServices& services, const EntryFamily& family, QWidget* parent)
    : EntryFormBase(services, family, parent), m_lines(m_state), m_catalogue(m_dm, m_family.productNoWidth) {
  setObjectName(m_family.formName);
  // Not on the collector: the typed invoice stands in the payer's field
  // while the server is asked.
  m_ui = std::make_unique<ui::SeamEntryUi>([this](const std::string& paddedCode, const std::string& typedNumber) {
    EnableLineControls(true);
    m_edPayUser->setText(GbkToQString(base::text::PadStr(paddedCode, "0", "L", 20) + " " + typedNumber));
    // Locked, so that the clerk cannot edit the text shown here; ResetForm and ResetAfterIssue
    // enable the field again.
    m_edPayUser->setEnabled(false);
  });
  // The flow is given the object behind m_ui, so m_ui has to be made first.
  m_flow = std::make_unique<EntryFlow>(m_dm, m_state, *m_ui, services.Session, services.Business, services.Uploader);
  m_lines.KeepMarksTexts(m_family.hasMarksColumn);
  BuildControls();
  // FormCreate: no discount yet, the catalogue in the item combos.
  m_state.invoice.LineDiscounts.fill(TLineDiscount{});
  LoadProductLists();
  m_keyHook = std::make_unique<AppKeyHook>(*this);
  // Installed on the application and not on this form, because F2 and F3 have to be seen whichever
  // child control holds the focus.
  qApp->installEventFilter(m_keyHook.get());
}

TFrm_ServInvZMTY::~TFrm_ServInvZMTY() {
  qApp->removeEventFilter(m_keyHook.get());
  m_keyHook.reset();
  // Needs the edits, so it runs while they still exist. A form that was never shown has loaded
  // nothing, and saving it would write its empty edits over the stored names.
  if (m_shown.IsShown()) SaveHeaderFields();
  // The dialog hides itself on its way out, and an edit losing the focus then
  // would call this form's handlers after this part of it is gone.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// Places everything on one grid: row counts downward and moves on with the last widget of each
// row, so a new row has to be added at its place in this sequence. A row the family does not have
// is skipped together with its controls. The signals are connected at the end, once the widgets
// they name exist.
void TFrm_ServInvZMTY::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  m_pInv = entry_form::MakeInvoicePanel(this, "#PInv { background: #fffdf4; }");
  auto* grid = new QGridLayout(m_pInv);
  int row = 0;
  m_lbTitle = entry_form::MakeTitleLabel(m_pInv, "lbTitle", "");
  grid->addWidget(m_lbTitle, row++, 0, 1, 8);
  m_lbSTitle = MakeLabel(m_pInv, "lbSTitle");
  m_lbSTitle->setAlignment(Qt::AlignCenter);
  grid->addWidget(m_lbSTitle, row++, 0, 1, 8);

  m_lbInvDate = MakeLabel(m_pInv, "lbInvDate");
  m_lbMacNo = MakeLabel(m_pInv, "lbMacNo");
  m_lbTaxNO = MakeLabel(m_pInv, "lbTaxNO");
  m_lbPrtInvNo = MakeLabel(m_pInv, "lbPrtInvNo");
  entry_form::AddCaptioned(*grid, row, 0, "开票日期", m_lbInvDate);
  entry_form::AddCaptioned(*grid, row, 2, "机器编号", m_lbMacNo);
  entry_form::AddCaptioned(*grid, row++, 5, "发票号码", m_lbPrtInvNo);
  entry_form::AddCaptioned(*grid, row, 0, "纳税人识别号", m_lbTaxNO, 3);
  m_lbReturnInvNO = MakeLabel(m_pInv, "LbReturnInvNO", "原发票代码");
  m_edReturnInvNo = MakeEdit(m_pInv, "edReturnInvNo", 12);
  m_lbReturn = MakeLabel(m_pInv, "LbReturn", "原发票号码");
  m_edReturnNo = MakeEdit(m_pInv, "edReturnNo", 8);
  // Digits only, though an empty text passes as well; the lengths 12 and 8 given to MakeEdit set
  // the longest code and number.
  for (auto* edit : {m_edReturnInvNo, m_edReturnNo}) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  }
  grid->addWidget(m_lbReturnInvNO, row, 4);
  grid->addWidget(m_edReturnInvNo, row, 5);
  grid->addWidget(m_lbReturn, row, 6);
  grid->addWidget(m_edReturnNo, row++, 7);

  // Only a family with purchase categories gets this box, so code that touches m_cbSGLB tests it
  // for null first; m_edNO further down follows the same pattern.
  if (m_family.hasPurchaseCategory) {
    grid->addWidget(MakeLabel(m_pInv, "", "收购类别"), row, 0);
    m_cbSGLB = new QComboBox(m_pInv);
    m_cbSGLB->setObjectName("cbSGLB");
    for (int i = 0; i < kPurchaseCategoryCount; ++i) m_cbSGLB->addItem(U(PurchaseCategoryName(i)));
    m_cbSGLB->setCurrentIndex(0);
    grid->addWidget(m_cbSGLB, row++, 1, 1, 2);
  }
  grid->addWidget(MakeLabel(m_pInv, "", m_family.partyCaption), row, 0);
  m_edPayUser = MakeEdit(m_pInv, "edPayUser", 200);
  // A family that gives 0 here takes the general limit. The limit counts GBK bytes, where a
  // Chinese character takes two, so the edit's 200 characters could not express it.
  const size_t payerBytes = m_family.payerBytes > 0 ? m_family.payerBytes : kPayerBytes;
  auto* payerLimit = new GbkValidator(m_edPayUser, payerBytes);
  m_edPayUser->setValidator(payerLimit);
  // A paste longer than the box takes is refused whole; the clerk is told
  // why nothing came in.
  connect(m_edPayUser, &QLineEdit::inputRejected, this, [this, payerLimit] {
    // Qt sends inputRejected for other refusals too, such as a character the validator does not
    // accept; only the length is explained to the clerk.
    if (!payerLimit->WasTooLong()) return;
    SetInfoText(U(m_family.partyCaption) + U("最多") + QString::number(payerLimit->LimitBytes()) +
                U("个字节（汉字两个字节），纸上印不下更多，超出的内容未录入"));
  });
  grid->addWidget(m_edPayUser, row, 1, 1, 5);
  m_suiSpeedButton1 = ui::MakeButton(m_pInv, "SuiSpeedButton1", "…", ui::EnterPresses::No, "查找");
  grid->addWidget(m_suiSpeedButton1, row++, 6);
  if (m_family.hasPartyId) {
    grid->addWidget(MakeLabel(m_pInv, "", "收款方识别号"), row, 0);
    m_edNO = MakeEdit(m_pInv, "edNO", 20);
    m_edNO->setValidator(new GbkValidator(m_edNO, kPartyIdBytes));
    grid->addWidget(m_edNO, row++, 1, 1, 3);
  }

  grid->addWidget(MakeLabel(m_pInv, "", "项目"), row, 0, 1, 2);
  m_lbNumber = MakeLabel(m_pInv, "lbNumber", "数量");
  m_lbPrice = MakeLabel(m_pInv, "lbPrice", "单价");
  grid->addWidget(m_lbNumber, row, 2);
  grid->addWidget(m_lbPrice, row, 3);
  grid->addWidget(MakeLabel(m_pInv, "", "金额"), row, 4);
  grid->addWidget(MakeLabel(m_pInv, "", "单位"), row++, 5);

  // Kept hidden. LoadProductLists fills it with the names of the catalogue, in the same order as
  // the boxes of the lines.
  m_cbItems = new QComboBox(m_pInv);
  m_cbItems->setObjectName("cbItems");
  m_cbItems->hide();
  // One validator serves the number edits of all lines. It lets through digits with at most one
  // point, so an empty text or a lone point passes too, while a minus sign cannot be typed.
  auto* numberValidator = new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), this);
  // Each form gets the controls of all kMaxInvoiceLines lines; EnableLineControls disables those
  // not in use, so m_line[i] needs no null test. The array counts from 0, while the object names,
  // the Tag property and the handlers count from 1: m_line[0] holds cbItem1.
  for (size_t i = 0; i < kMaxInvoiceLines; ++i) {
    const int n = static_cast<int>(i) + 1;
    LineControls& c = m_line[i];
    const QString suffix = QString::number(n);
    c.cbItem = new QComboBox(m_pInv);
    c.cbItem->setObjectName("cbItem" + suffix);
    c.cbItem->setEditable(true);
    // Typed text must not become a list entry, because an index in the box has to mean the same
    // place in m_lines.Products().
    c.cbItem->setInsertPolicy(QComboBox::NoInsert);
    c.cbItem->setMaxVisibleItems(15);
    c.cbItem->lineEdit()->setMaxLength(80);
    c.cbItem->lineEdit()->setValidator(new GbkValidator(c.cbItem, kItemBytes));
    c.cbItem->setMinimumWidth(220);
    // The box keeps its column whatever the catalogue's names: a long name
    // shows within it (its hint the whole text) and the list drops down as
    // wide as the longest (LoadProductLists). A box sized to its longest
    // entry pushed the quantity, price and amount away from their headers.
    c.cbItem->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c.btnFind = ui::MakeButton(m_pInv, "", "…", ui::EnterPresses::No, "查找");
    c.btnFind->setObjectName("btnFind" + suffix);
    c.ednum = MakeEdit(m_pInv, "", m_family.quantityChars, "0");
    c.ednum->setObjectName("ednum" + suffix);
    c.edprice = MakeEdit(m_pInv, "", 12, "0");
    c.edprice->setObjectName("edprice" + suffix);
    c.edmoney = MakeEdit(m_pInv, "", 12, "0");
    c.edmoney->setObjectName("edmoney" + suffix);
    for (auto* edit : {c.ednum, c.edprice, c.edmoney}) {
      edit->setValidator(numberValidator);
      edit->setAlignment(Qt::AlignRight);
    }
    // Wide enough for all twelve characters an amount may have.
    c.edmoney->setMinimumWidth(c.edmoney->fontMetrics().horizontalAdvance(QString(13, QChar('8'))) +
                               2 * c.edmoney->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    c.EDUNIT = MakeEdit(m_pInv, "", 8);
    c.EDUNIT->setValidator(new GbkValidator(c.EDUNIT, kUnitBytes, false));
    c.EDUNIT->setObjectName("EDUNIT" + suffix);
    c.edProdNo = MakeEdit(m_pInv, "", 6);
    c.edProdNo->setObjectName("edProdNo" + suffix);
    if (m_family.hasMarksColumn) {
      // Marks and numbers: letters and punctuation too, 20 bytes.
      c.edProdNo->setMaxLength(static_cast<int>(kMarksBytes));
      c.edProdNo->setValidator(new GbkValidator(c.edProdNo, kMarksBytes, false));
      // Watched only with the marks column, since leaving this edit has a rule of its own only
      // there.
      c.edProdNo->installEventFilter(this);
    } else {
      // Hidden and not left out: ReadLine and WriteLine use this edit for every line, whatever the
      // family.
      c.edProdNo->hide();
    }
    c.spBtn = ui::MakeButton(m_pInv, "", "×", ui::EnterPresses::No, "删除");
    c.spBtn->setObjectName("spBtn" + suffix);
    for (QWidget* w : std::initializer_list<QWidget*>{c.cbItem, c.btnFind, c.ednum, c.edprice, c.edmoney, c.EDUNIT,
                                                      c.edProdNo, c.spBtn}) {
      w->setProperty("Tag", n);
    }
    grid->addWidget(c.cbItem, row, 0);
    grid->addWidget(c.btnFind, row, 1);
    grid->addWidget(c.ednum, row, 2);
    grid->addWidget(c.edprice, row, 3);
    grid->addWidget(c.edmoney, row, 4);
    grid->addWidget(c.EDUNIT, row, 5);
    grid->addWidget(c.spBtn, row, 6);
    if (m_family.hasMarksColumn) grid->addWidget(c.edProdNo, row, 7);
    ++row;
    c.cbItem->installEventFilter(this);
    // Focus events may be seen at the box or at its inner edit, so both are watched, and
    // eventFilter compares with both.
    c.cbItem->lineEdit()->installEventFilter(this);
    for (auto* edit : {c.ednum, c.edprice, c.edmoney}) edit->installEventFilter(this);
    connect(c.spBtn, &QPushButton::clicked, this, [this, i] { spBtnClick(i + 1); });
    connect(c.btnFind, &QPushButton::clicked, this, [this, i] { btnFindClick(i + 1); });
    connect(c.cbItem, &QComboBox::editTextChanged, c.cbItem,
            [combo = c.cbItem](const QString& text) { combo->setToolTip(text); });
  }
  m_lbZhekou = MakeLabel(m_pInv, "lbZhekou");
  m_lbZhekouPrice = MakeLabel(m_pInv, "lbZhekouPrice");
  m_LbZhekouNum = MakeLabel(m_pInv, "LbZhekouNum");
  m_lbZhekouMoney = MakeLabel(m_pInv, "lbZhekouMoney");
  grid->addWidget(m_lbZhekou, row, 0);
  grid->addWidget(m_LbZhekouNum, row, 2);
  grid->addWidget(m_lbZhekouPrice, row, 3);
  grid->addWidget(m_lbZhekouMoney, row++, 4);

  grid->addWidget(MakeLabel(m_pInv, "", "合计金额(大写)"), row, 0);
  m_lbTransMoney = MakeLabel(m_pInv, "lbTransMoney");
  grid->addWidget(m_lbTransMoney, row, 1, 1, 3);
  grid->addWidget(MakeLabel(m_pInv, "", "￥"), row, 4, Qt::AlignRight);
  m_lbTotalMoney = MakeLabel(m_pInv, "lbTotalMoney");
  grid->addWidget(m_lbTotalMoney, row++, 5);

  static const char* const kRemarkNames[] = {"edRemark1", "edremark2", "edremark3"};
  for (size_t r = 0; r < 3; ++r) {
    if (r == 0) grid->addWidget(MakeLabel(m_pInv, "", "备注："), row, 0);
    m_edRemark[r] = MakeEdit(m_pInv, kRemarkNames[r], 80);
    m_edRemark[r]->setValidator(new GbkValidator(m_edRemark[r], kRemarkBytes));
    grid->addWidget(m_edRemark[r], row++, 1, 1, 6);
  }
  grid->addWidget(MakeLabel(m_pInv, "", m_family.taxpayerCaption), row, 0);
  m_lbCompName = MakeEdit(m_pInv, "lbCompName", 200);
  m_lbCompName->setReadOnly(true);
  grid->addWidget(m_lbCompName, row, 1, 1, 3);
  grid->addWidget(MakeLabel(m_pInv, "", "防伪码"), row, 4);
  m_lbCheckCode = MakeLabel(m_pInv, "lbCheckCode");
  grid->addWidget(m_lbCheckCode, row++, 5, 1, 2);
  grid->addWidget(MakeLabel(m_pInv, "", "收款人"), row, 0);
  m_edPayee = MakeEdit(m_pInv, "edPayee", 10);
  m_edPayee->setValidator(new GbkValidator(m_edPayee, kPayeeBytes, false));
  grid->addWidget(m_edPayee, row, 1);
  grid->addWidget(MakeLabel(m_pInv, "", "开票人"), row, 2);
  m_edUserName = MakeEdit(m_pInv, "edUserName", 10);
  m_edUserName->setValidator(new GbkValidator(m_edUserName, kDrawerBytes, false));
  grid->addWidget(m_edUserName, row, 3);
  // The trade name carries its caption, as the other boxes of the row do.
  grid->addWidget(MakeLabel(m_pInv, "", "行业名称"), row, 4);
  m_edTradeName = MakeEdit(m_pInv, "edTradeName", 40);
  m_edTradeName->setValidator(new GbkValidator(m_edTradeName, kTradeNameBytes));
  grid->addWidget(m_edTradeName, row++, 5, 1, 2);
  body->addWidget(m_pInv, 1);

  entry_form::PanelOptions panels;
  panels.hasOnlineBox = m_family.hasOnlineBox;
  entry_form::BuildPanels(this, *outer, body, m_buttons, panels);
  // The box is optional, hence the test. clicked is sent for the clerk's own click and not for
  // setChecked, so code can set the box without running the handler.
  if (m_buttons.cbOnLine != nullptr)
    connect(m_buttons.cbOnLine, &QCheckBox::clicked, this, &TFrm_ServInvZMTY::cbOnLineClick);

  connect(m_buttons.btnProd, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btnProdClick);
  connect(m_buttons.btnClose, &QPushButton::clicked, this, &TFrm_ServInvZMTY::BtnCloseClick);
  connect(m_buttons.btnClear, &QPushButton::clicked, this, &TFrm_ServInvZMTY::BtnClearClick);
  connect(m_buttons.btnPrt, &QPushButton::clicked, this, &TFrm_ServInvZMTY::BtnPrtClick);
  connect(m_buttons.btnInv, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btnInvClick);
  connect(m_buttons.btntp, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btntpClick);
  connect(m_buttons.btnFp, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btnFpClick);
  connect(m_buttons.btnYJ, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btnYJClick);
  connect(m_buttons.btnKp, &QPushButton::clicked, this, &TFrm_ServInvZMTY::btnKpClick);
  connect(m_suiSpeedButton1, &QPushButton::clicked, this, &TFrm_ServInvZMTY::SuiSpeedButton1Click);
  // Unlike clicked, toggled is also sent when code changes the box, as FormShow does when the test
  // mode is on.
  connect(m_buttons.ckPrtTest, &QCheckBox::toggled, this, &TFrm_ServInvZMTY::ckPrtTestClick);
  // textChanged covers names set by code as well as typed ones, so the hint follows a payer picked
  // from the search or taken from an original.
  connect(m_edPayUser, &QLineEdit::textChanged, m_edPayUser, [this](const QString& t) { m_edPayUser->setToolTip(t); });
  // editingFinished is not sent for setText, so putting a name in by code does not run the exit
  // rule by itself.
  connect(m_edPayUser, &QLineEdit::editingFinished, this, &TFrm_ServInvZMTY::edPayUserExit);
  for (QLineEdit* edit : {m_edReturnInvNo, m_edReturnNo}) {
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      // Closing the form takes the focus from the field, and that must not start a look-up of the
      // original.
      if (!m_isClosing) edReturnNoExit();
    });
  }
  // Only the clerk's editing reaches PayeeName here: setText, as used for a loaded original, sends
  // no editingFinished. PayeeText reads the edit itself.
  connect(m_edPayee, &QLineEdit::editingFinished, this,
          [this] { m_state.invoice.PayeeName = base::text::TrimBlanks(QStringToGbk(m_edPayee->text())); });
  // Return in the drawer presses the print button, in the original's code
  // and number it moves to it (see eventFilter).
  m_edUserName->installEventFilter(this);
  m_edReturnInvNo->installEventFilter(this);
  m_edReturnNo->installEventFilter(this);
}

// Qt sends this at each show, so FormShow has to tell the first one from the rest.
void TFrm_ServInvZMTY::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Fills the form in an order that counts. The line count must stand before EnableLineControls,
// which passes it to the line rules, and ResetForm empties the fields before the stored names are
// read into them. When ReadTradeTypeAtShow returns false, nothing further is loaded.
void TFrm_ServInvZMTY::FormShow() {
  // The values are loaded at the first show only; a later show keeps them.
  if (!m_shown.IsFirst()) return;
  if (!entry_form::ReadTradeTypeAtShow(m_state, m_deps, m_buttons.btnPrt)) return;
  // A family count of 0 keeps the count already in the state. The roll paper comes second and so
  // has the last word: a family of 4 lines on paper kind 2 ends with 3.
  if (m_family.lineCount > 0) m_state.taxpayer.InvLineCount = m_family.lineCount;
  if (m_state.printer.RollPaperKind == 2) m_state.taxpayer.InvLineCount = 3;
  const std::string paper =
      PaperTextOf(m_state.printer.UseRollPrinter != 0, m_state.printer.RollPaperKind, m_state.taxpayer.CurTradeType);
  EnableLineControls(true);
  m_edPayUser->setEnabled(true);
  ResetForm();
  PlaceControls();
  m_buttons.btntp->setText(U(m_state.invoice.RedInvoiceMode ? "开  票" : "红字票"));

  std::string title;
  std::string shortTitle;
  InvoiceTitles(m_state.invoice.RegionTitle, title, shortTitle);
  m_lbTitle->setText(GbkToQString(title));
  m_lbSTitle->setText(GbkToQString(shortTitle));
  // A family with a caption suffix of its own shows that in place of the paper text.
  setWindowTitle(m_family.captionSuffix != nullptr ? GbkToQString(title) + U(m_family.captionSuffix)
                                                   : GbkToQString(title + paper));
  m_edPayUser->setMaxLength(200);

  entry_form::ReadDrawerAndPayee(m_state, m_deps, m_edUserName);
  m_edPayee->setText(GbkToQString(m_state.invoice.PayeeName));
  Settings settings(m_deps.DataRoot);
  m_state.taxpayer.CompBank = settings.Read(settings::kBankInfo);
  // A stored name may be longer than the field takes, and setText does not ask the edit's
  // validator, so the cut is made here.
  m_tradeName = GbkHeadWithin(settings.Read(settings::kTradeName), kTradeNameBytes);
  if (m_family.keepsEntrySettings) {
    // Both numbers are kept as read, because SaveHeaderFields compares the modes with them at the
    // end. If 2 was read, money-first entry is on; if it is still on at the end, the file keeps
    // its 2, and if it was switched off, 0 is written.
    m_readCalculate = settings.Read(settings::kCalculate);
    m_readNumPrice = settings.Read(settings::kNumPrice);
    m_state.printer.MoneyFirstEntry = m_readCalculate != 0;
    m_state.printer.SwapNumPrice = m_readNumPrice != 0;
  }
  if (m_cbSGLB != nullptr) {
    const int category = settings.Read(settings::kSGLB);
    // A stored category below 0, or at kPurchaseCategoryCount and above, falls back to the first
    // entry.
    m_cbSGLB->setCurrentIndex(category >= 0 && category < kPurchaseCategoryCount ? category : 0);
  }
  ShowColumnHeaders();

  ShowRedLetterFields();
  m_buttons.ckPrtTest->setChecked(m_state.invoice.TestInvoiceMode);

  // The staging tables start empty for every invoice of this form.
  m_flow->ClearTempInvoice();
  if (!m_catalogue.HasTaxItems()) {
    Warn(base::text::Gbk("税种税目数据无数据，不能打印"));
    // Set before reject(), because hiding the form takes the focus from its controls, and their
    // exit rules must not run by then.
    m_isClosing = true;
    reject();
    return;
  }
  m_state.taxpayer.ProductNoWidth = m_family.productNoWidth;
  m_edTradeName->setText(GbkToQString(m_tradeName));
  EnableLineControls(true);
  MarkMissingForms();
}

void TFrm_ServInvZMTY::PlaceControls() {
  entry_form::PlaceToMainWindow(*this, m_state, m_family.heightOffset, Buttons());
}

entry_form::RedLetterFields TFrm_ServInvZMTY::RedFields() const {
  return {m_lbReturnInvNO, m_edReturnInvNo, m_lbReturn, m_edReturnNo};
}

// Only the two captions trade places; ednum and edprice keep their columns and names. With
// SwapNumPrice on, ednum stands under 单价 and edprice under 数量.
void TFrm_ServInvZMTY::ShowColumnHeaders() {
  m_lbNumber->setText(U(m_state.printer.SwapNumPrice ? "单价" : "数量"));
  m_lbPrice->setText(U(m_state.printer.SwapNumPrice ? "数量" : "单价"));
  ShowFamilyColumns();
}

// m_isSaved is set before the first write, so a later call returns at once and the settings are
// written by one call only.
void TFrm_ServInvZMTY::SaveHeaderFields() {
  if (m_isSaved) return;
  m_isSaved = true;
  Settings settings(m_deps.DataRoot);
  settings.Write(settings::kUserName, QStringToGbk(m_edUserName->text()));
  settings.Write(settings::kPayee, QStringToGbk(m_edPayee->text()));
  settings.Write(settings::kBankInfo, m_state.taxpayer.CompBank);
  settings.Write(settings::kTradeName, QStringToGbk(m_edTradeName->text()));
  if (m_family.keepsEntrySettings) {
    // Written back only when the mode changed, so a value this form does not
    // know (another calculation mode) is kept as it was.
    if ((m_readCalculate != 0) != m_state.printer.MoneyFirstEntry)
      settings.Write(settings::kCalculate, m_state.printer.MoneyFirstEntry ? 1 : 0);
    if ((m_readNumPrice != 0) != m_state.printer.SwapNumPrice)
      settings.Write(settings::kNumPrice, m_state.printer.SwapNumPrice ? 1 : 0);
  }
  if (m_cbSGLB != nullptr) settings.Write(settings::kSGLB, m_cbSGLB->currentIndex());
}

// Fills the item boxes in the order of m_lines.Products(), so that an index in a box is also an
// index into that list; BuildIssueInput finds the tax item and the product number that way.
// ReloadProducts runs first, so the ItemIndex used further down already belongs to the new list.
void TFrm_ServInvZMTY::LoadProductLists() {
  // The lines stay as the clerk typed them; each keeps its product.
  m_lines.ReloadProducts(m_catalogue.LoadProductLists());
  m_cbItems->clear();
  for (const auto& product : m_lines.Products()) m_cbItems->addItem(GbkToQString(product.Name));
  int listWidth = 0;
  const QFontMetrics metrics(m_line[0].cbItem->view()->font());
  for (const auto& product : m_lines.Products()) {
    listWidth = std::max(listWidth, metrics.horizontalAdvance(GbkToQString(product.Name)));
  }
  const QStyle* style = m_line[0].cbItem->style();
  // The longest name needs room beside it for the scroll bar, the frames and the focus margins, or
  // the list would cut it off.
  listWidth += style->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) +
               2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin) + kListTextMarginPx;
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) {
    QComboBox* box = m_line[n - 1].cbItem;
    box->view()->setMinimumWidth(listWidth);
    // Emptying and refilling the box would otherwise signal text changes nobody typed, and the
    // hint would follow them. The text is saved before clear() and put back at the end.
    QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    for (const auto& product : m_lines.Products()) box->addItem(GbkToQString(product.Name));
    // The entry stays selected while the box shows the line's item.
    const InvoiceLine& line = m_lines.Line(n);
    box->setCurrentIndex(line.ItemIndex >= 0 && GbkToQString(line.Item) == text ? line.ItemIndex : -1);
    // Comes after setCurrentIndex, which can replace the edit's text with that of the entry it
    // selects.
    box->setEditText(text);
  }
  LoadFamilyLists();
}

// Copies line n, counted from 1, into m_lines as GBK text without judging it. The rules see only
// m_lines, so this has to run before a rule does; otherwise the rule works on old text, and
// WriteLine then puts that over what was typed.
void TFrm_ServInvZMTY::ReadLine(size_t n) {
  const LineControls& c = m_line[n - 1];
  InvoiceLine& line = m_lines.Line(n);
  line.Item = QStringToGbk(c.cbItem->currentText());
  // An entry counts as selected only while the text is still its name.
  const int index = c.cbItem->currentIndex();
  // If entry 3 was chosen and a letter was then added to its name, the box may still report index
  // 3, but the texts differ and the line gets -1, which stands for no selection.
  line.ItemIndex = (index >= 0 && c.cbItem->itemText(index) == c.cbItem->currentText()) ? index : -1;
  line.Num = QStringToGbk(c.ednum->text());
  line.Price = QStringToGbk(c.edprice->text());
  line.Money = QStringToGbk(c.edmoney->text());
  line.Unit = QStringToGbk(c.EDUNIT->text());
  line.ProdNo = QStringToGbk(c.edProdNo->text());
}

// The way back from m_lines to the controls of line n. It starts no exit rule: those hang on focus
// events, which setText does not cause, and the box's signals are blocked while it changes.
void TFrm_ServInvZMTY::WriteLine(size_t n) {
  LineControls& c = m_line[n - 1];
  const InvoiceLine& line = m_lines.Line(n);
  if (c.cbItem->count() != static_cast<int>(m_lines.Products().size())) {
    // A new product joined the catalogue: every item combo offers it.
    for (auto& other : m_line) {
      QSignalBlocker block(other.cbItem);
      const QString text = other.cbItem->currentText();
      const int selected = other.cbItem->currentIndex();
      // Adds only what the box lacks: with 5 entries and 6 products, just index 5. This rests on
      // new products standing at the end of Products(), so that the entries already there keep
      // their index.
      for (size_t i = static_cast<size_t>(other.cbItem->count()); i < m_lines.Products().size(); ++i) {
        other.cbItem->addItem(GbkToQString(m_lines.Products()[i].Name));
      }
      // Adding to an empty box makes Qt select its first entry, so the former selection and text
      // are put back.
      other.cbItem->setCurrentIndex(selected);
      other.cbItem->setEditText(text);
    }
  }
  {
    QSignalBlocker block(c.cbItem);
    // Index first, text second: the selection brings its own name into the edit, and a typed item
    // with index -1 would lose its text if the order were turned round.
    c.cbItem->setCurrentIndex(line.ItemIndex);
    c.cbItem->setEditText(GbkToQString(line.Item));
  }
  c.ednum->setText(GbkToQString(line.Num));
  c.edprice->setText(GbkToQString(line.Price));
  c.edmoney->setText(GbkToQString(line.Money));
  c.EDUNIT->setText(GbkToQString(line.Unit));
  c.edProdNo->setText(GbkToQString(line.ProdNo));
}

void TFrm_ServInvZMTY::WriteAllLines() {
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) WriteLine(n);
}

// Works nothing out: it shows the totals and the discount row as m_lines holds them, so a rule or
// m_lines.UpdateTotals has to run before it.
void TFrm_ServInvZMTY::WriteTotals() {
  m_lbTotalMoney->setText(GbkToQString(m_lines.TotalText()));
  m_lbTransMoney->setText(GbkToQString(m_lines.CapitalsText()));
  const DiscountRow& discount = m_lines.Discount();
  m_lbZhekou->setText(GbkToQString(discount.Caption));
  m_lbZhekouPrice->setText(GbkToQString(discount.Price));
  m_LbZhekouNum->setText(GbkToQString(discount.Num));
  m_lbZhekouMoney->setText(GbkToQString(discount.Money));
}

// Goes by the field and not by the caption above it, so LineField::Num means ednum even when the
// captions are swapped. The null at the end is reached only by a value outside the listed fields,
// and ShowResult tests for it.
QWidget* TFrm_ServInvZMTY::FieldWidget(size_t n, LineField field) {
  LineControls& c = m_line[n - 1];
  switch (field) {
    case LineField::Item:
      return c.cbItem;
    case LineField::Num:
      return c.ednum;
    case LineField::Price:
      return c.edprice;
    case LineField::Money:
      return c.edmoney;
    case LineField::Unit:
      return c.EDUNIT;
    case LineField::ProdNo:
      return c.edProdNo;
  }
  return nullptr;
}

// Shared end of the exit rules. The texts are written before the message, so that the clerk reads
// it over the corrected line, and the focus is set last, because a message would take it away
// again.
void TFrm_ServInvZMTY::ShowResult(size_t n, const RuleResult& result) {
  WriteLine(n);
  WriteTotals();
  if (!result.MessageGbk.empty()) Warn(result.MessageGbk);
  if (result.Focus) {
    QWidget* target = FieldWidget(n, *result.Focus);
    if (target != nullptr && target->isEnabled()) target->setFocus();
  }
}

// For use where no exit rule has just run. It reads every line first, so that text still standing
// only in an edit counts in the total.
void TFrm_ServInvZMTY::UpdateTotals() {
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) ReadLine(n);
  m_lines.UpdateTotals();
  WriteTotals();
}

// The guard is needed because the message and the focus change in ShowResult raise further
// FocusOut events; without it eventFilter would start a second rule while this one is still
// writing its line. The other exit rules are guarded by the same flag, so no two of them run
// inside each other.
void TFrm_ServInvZMTY::cbItemExit(size_t n, bool isFocusKept) {
  if (m_isInRule) return;
  m_isInRule = true;
  ReadLine(n);
  RuleResult result = m_lines.ItemExit(n, m_catalogue);
  // A click into another box puts the focus there: what the clerk types next
  // goes where they clicked, not into the amount.
  if (isFocusKept) result.Focus.reset();
  ShowResult(n, result);
  m_isInRule = false;
  if (result.IsStopped && !result.MessageGbk.empty()) {
    // No tax items: the form cannot issue anything.
    m_isClosing = true;
    reject();
  }
}

// Reads all lines and not just n, because the totals shown after the rule belong to the whole
// invoice. RunLineExitRules also calls it directly, without any focus change.
void TFrm_ServInvZMTY::NumOrPriceExit(size_t n, LineField field) {
  if (m_isInRule) return;
  m_isInRule = true;
  for (size_t i = 1; i <= kMaxInvoiceLines; ++i) ReadLine(i);
  ShowResult(n, m_lines.NumOrPriceExit(n, field));
  m_isInRule = false;
}

void TFrm_ServInvZMTY::MoneyExit(size_t n) {
  if (m_isInRule) return;
  m_isInRule = true;
  for (size_t i = 1; i <= kMaxInvoiceLines; ++i) ReadLine(i);
  ShowResult(n, m_lines.MoneyExit(n));
  m_isInRule = false;
}

// Without the marks column this edit is hidden and the clerk types nothing there, so the marks
// rule has nothing to judge.
void TFrm_ServInvZMTY::edProdNoExit(size_t n) {
  if (m_isInRule || !m_family.hasMarksColumn) return;
  m_isInRule = true;
  for (size_t i = 1; i <= kMaxInvoiceLines; ++i) ReadLine(i);
  ShowResult(n, m_lines.MarksExit(n, m_catalogue));
  m_isInRule = false;
}

// All lines are read first, so that the total shown after the clearing includes what was just
// typed in the others; only line n is then written back. The discount row is blanked with it.
void TFrm_ServInvZMTY::spBtnClick(size_t n) {
  for (size_t i = 1; i <= kMaxInvoiceLines; ++i) ReadLine(i);
  m_lines.ClearLine(n);
  WriteLine(n);
  m_lbTotalMoney->setText(GbkToQString(m_lines.TotalText()));
  m_lbTransMoney->setText(GbkToQString(m_lines.CapitalsText()));
  for (auto* label : {m_lbZhekou, m_LbZhekouNum, m_lbZhekouPrice, m_lbZhekouMoney}) label->clear();
}

// Lets the clerk pick a product for line n and then runs the rules as if each field had been left
// by hand. Both the button of the line and F3 come here.
void TFrm_ServInvZMTY::btnFindClick(size_t n) {
  if (n >= 2 && m_state.invoice.LineDiscounts[0].Mode != 0) return;
  std::string number, name, price;
  const SelectCodeQuery products = ProductCodeQuery();
  if (!ShowSelectCode(m_dm, m_state, products.table, products.columns,
                      {base::text::Gbk("商品编号"), base::text::Gbk("商品名称"), base::text::Gbk("单价")}, number, name,
                      price)) {
    return;
  }
  ReadLine(n);
  // Held while the chosen product is written, so that no exit rule starts in between. It has to be
  // released before cbItemExit and NumOrPriceExit below, which return at once while it is set.
  m_isInRule = true;
  const RuleResult chosen = m_lines.ProductChosen(n, name, price);
  WriteLine(n);
  m_isInRule = false;
  if (chosen.IsStopped) return;
  // The exits of the combo and of the edits follow, as leaving them would run.
  cbItemExit(n);
  // Runs the exit of whichever edit holds the quantity: ednum normally, edprice when the captions
  // are swapped.
  NumOrPriceExit(n, m_state.printer.SwapNumPrice ? LineField::Price : LineField::Num);
  if (m_line[n - 1].edmoney->isEnabled()) m_line[n - 1].edmoney->setFocus();
}

// Passes three gates: the lines may refuse a discount, the dialog's answer may carry a message,
// and the rule itself may have something to say. After either of the first two nothing has been
// applied; after the third the totals are written before the message shows.
void TFrm_ServInvZMTY::ApplyDiscount() {
  for (size_t i = 1; i <= kMaxInvoiceLines; ++i) ReadLine(i);
  const std::string refusal = m_lines.DiscountRefusal();
  if (!refusal.empty()) {
    Warn(refusal);
    return;
  }
  m_isHookBusy = true;
  // Stands outside the dialog, which writes its texts into it, so that they can be read once
  // ShowFormModal has returned.
  ZhekouValues values;
  const bool isOk = ui::ShowFormModal([&values]() -> std::unique_ptr<QDialog> {
    auto form = std::make_unique<Tfrm_Zhekou>();
    form->Gb1()->setTitle(U("单品折扣"));
    form->SetValuesOut(&values);
    return form;
  });
  m_isHookBusy = false;
  const DiscountAnswer answer =
      InvoiceLines::AnswerFromDialog(isOk, QStringToGbk(values.rateText), QStringToGbk(values.allowanceText));
  if (!answer.MessageGbk.empty()) {
    Warn(answer.MessageGbk);
    return;
  }
  const std::string message = m_lines.ApplyDiscount(answer);
  WriteTotals();
  if (!message.empty()) Warn(message);
}

void TFrm_ServInvZMTY::SuiSpeedButton1Click() {
  // The payer of a red-letter invoice comes from its original, so there is nobody to search for.
  if (m_state.invoice.RedInvoiceMode) return;
  std::string chosen;
  const bool isOk = ui::ShowFormModal([this, &chosen]() -> std::unique_ptr<QDialog> {
    auto form = std::make_unique<TFrm_FindUser>(m_dm, m_state);
    form->SetChosenOut(&chosen);
    return form;
  });
  // An empty list picks nobody: the payer typed stays.
  if (isOk && !base::text::TrimBlanks(chosen).empty()) m_edPayUser->setText(GbkToQString(chosen));
}

// A payer of nothing but blanks counts as empty and becomes 个人, an individual.
void TFrm_ServInvZMTY::edPayUserExit() {
  if (base::text::TrimBlanks(QStringToGbk(m_edPayUser->text())).empty()) m_edPayUser->setText(U("个人"));
  m_edPayUser->setToolTip(m_edPayUser->text());
}

// m_lines decides which lines can be used, from the trade type, the roll paper kind and the line
// count, and the widgets follow it; all three have to be set before the call. It is called with
// false once an original is loaded, whose lines are to stay as they were stored.
void TFrm_ServInvZMTY::EnableLineControls(bool isEnabled) {
  m_lines.EnableLines(isEnabled, m_state.taxpayer.CurTradeType, m_state.printer.RollPaperKind,
                      m_state.taxpayer.InvLineCount);
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) {
    const LineControls& c = m_line[n - 1];
    const bool isLineEnabled = m_lines.Line(n).IsEnabled;
    for (QWidget* w : std::initializer_list<QWidget*>{c.cbItem, c.btnFind, c.ednum, c.edprice, c.edmoney, c.EDUNIT,
                                                      c.edProdNo, c.spBtn}) {
      w->setEnabled(isLineEnabled);
    }
  }
  // Read-only and not disabled, so the number can still be selected and copied.
  if (m_edNO != nullptr) m_edNO->setReadOnly(!isEnabled);
  for (size_t r = 1; r <= 3; ++r) {
    // Only switches off: a remark edit the trade type does not use is disabled, and the others
    // keep the state they had.
    if (!InvoiceLines::IsRemarkUsable(r, m_state.taxpayer.CurTradeType)) m_edRemark[r - 1]->setEnabled(false);
  }
  EnableFamilyFields(isEnabled);
}

// Empties the form for the next invoice. The payee, the drawer and the trade name stay, as they
// serve the next one too. ResetFamilyFields runs on both ways out, so the fields of a derived form
// are reset even when the taxpayer's data cannot be loaded.
void TFrm_ServInvZMTY::ResetForm() {
  ui::BusyCursor busy;
  m_flow->ForgetOriginal();
  for (QLineEdit* edit : {m_edPayUser, m_edRemark[0], m_edRemark[1], m_edRemark[2]}) edit->clear();
  // The other party's number goes with its name: the next invoice is to
  // another party.
  if (m_edNO != nullptr) m_edNO->clear();
  for (QLabel* label : {m_lbTotalMoney, m_lbTransMoney, m_lbCheckCode, m_buttons.lbInfo}) label->clear();
  m_lines.ResetLines();
  WriteAllLines();
  for (auto* label : {m_lbZhekou, m_LbZhekouNum, m_lbZhekouPrice, m_lbZhekouMoney}) label->clear();
  // The taxpayer's data is asked for only until it has been loaded, and not for test invoices. If
  // the loader is not set or reports failure, the reset ends with the head, the invoice number and
  // the focus left as they were.
  if (!m_state.taxpayer.UserInfoLoaded && !m_state.invoice.TestInvoiceMode) {
    if (!m_deps.LoadUserMacInfo || !m_deps.LoadUserMacInfo()) {
      ResetFamilyFields();
      return;
    }
  }
  ShowTaxpayerHead(m_lbTaxNO, "    ");
  m_lbPrtInvNo->setText(GbkToQString(m_state.invoice.CurInvNo));
  entry_form::ShowRedLetterFieldsVisible(m_state, RedFields());
  m_edPayUser->setEnabled(true);
  if (m_state.invoice.RedInvoiceMode) {
    // The code is filled in only when empty, so one the clerk typed survives a reset; the number
    // is cleared, since it belongs to a single invoice.
    if (m_edReturnInvNo->text().isEmpty()) m_edReturnInvNo->setText(GbkToQString(m_state.invoice.CurInvCode));
    m_edReturnNo->clear();
    m_edReturnInvNo->setFocus();
  } else {
    m_edPayUser->setFocus();
  }
  ResetFamilyFields();
}

void TFrm_ServInvZMTY::ShowRedLetterFields() {
  entry_form::ShowRedLetterFields(m_state, RedFields(), m_buttons.ckPrtTest, m_edPayUser);
}

void TFrm_ServInvZMTY::btntpClick() {
  // A loaded original has locked the lines, so they are opened before the mode changes and the
  // form is reset.
  EnableLineControls(true);
  ToggleRedLetterMode([this] {
    ResetForm();
    ShowRedLetterFields();
  });
  m_lbPrtInvNo->setText(GbkToQString(m_state.invoice.CurInvNo));
  m_buttons.btnPrt->setText(U("预览[&P]"));
}

void TFrm_ServInvZMTY::BtnClearClick() {
  entry_form::ConfirmClear(m_state, [this] { ResetForm(); });
}

void TFrm_ServInvZMTY::BtnPrtClick() { RunIssueSequence(); }

// A sequence set in m_issueSequence takes over once the lines are read, and nothing below runs
// then. Otherwise a red-letter invoice has to pass MayReverse before RunSequence is called; a test
// print skips that question.
void TFrm_ServInvZMTY::RunIssueSequence() {
  if (m_issueSequence) {
    for (size_t n = 1; n <= kMaxInvoiceLines; ++n) ReadLine(n);
    m_issueSequence(*this);
    return;
  }
  // Without a session, a store and message boxes there is nothing to issue with, so the button
  // does nothing.
  if (m_deps.Session == nullptr || m_deps.Store == nullptr || m_deps.SessionBoxes == nullptr) return;
  // A red-letter invoice reverses the invoice loaded on the form, for its
  // total and no more.
  if (m_state.invoice.RedInvoiceMode && !m_buttons.ckPrtTest->isChecked() &&
      !m_flow->MayReverse(QStringToGbk(m_edReturnInvNo->text()), QStringToGbk(m_edReturnNo->text()), [this] {
        // Handed over as a function, so that the total comes from the lines as they stand at the
        // moment it is asked for.
        UpdateTotals();
        return m_state.invoice.InvTotalMoney;
      })) {
    return;
  }
  RunSequence([this] { EnableLineControls(true); });
}

// Gathers the whole form into one IssueInput. A derived form overrides this to add checks and
// fields of its own. The method also changes the form: the exit rules may correct lines, and for a
// red-letter purchase the category and the seller are replaced.
IssueInput TFrm_ServInvZMTY::BuildIssueInput() {
  // Moving the focus ends the edit the clerk is still in and runs its exit rule. The rules then
  // run for the lines, and because they may have changed texts, everything is read again before
  // the totals are made.
  m_buttons.btnPrt->setFocus();
  RunLineExitRules();
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) ReadLine(n);
  m_lines.UpdateTotals();
  WriteTotals();
  IssueInput input;
  // The box counts only while it is visible: one that is ticked but hidden gives no test invoice.
  // The same answer goes into the state, where later steps look for it.
  input.TestMode = m_state.invoice.TestInvoiceMode =
      m_buttons.ckPrtTest->isChecked() && m_buttons.ckPrtTest->isVisible();
  input.RedLetter = m_state.invoice.RedInvoiceMode;
  input.Payer = QStringToGbk(m_edPayUser->text());
  for (size_t i = 0; i < m_edRemark.size(); ++i) input.Remarks[i] = QStringToGbk(m_edRemark[i]->text());
  input.Drawer = QStringToGbk(m_edUserName->text());
  input.TradeName = QStringToGbk(m_edTradeName->text());
  input.ReturnNo = QStringToGbk(m_edReturnNo->text());
  input.ReturnInvNo = QStringToGbk(m_edReturnInvNo->text());
  // A red-letter purchase invoice is that of its original's category and
  // seller: both are taken from the stored original.
  if (m_cbSGLB != nullptr && input.RedLetter) {
    // When no original is found, the category and the seller on the form stand as they are.
    if (const auto original = m_flow->FindPurchaseOriginal(input.ReturnInvNo, input.ReturnNo)) {
      m_cbSGLB->setCurrentIndex(original->category);
      if (m_edNO != nullptr) m_edNO->setText(GbkToQString(original->partyId));
    }
  }
  if (m_cbSGLB != nullptr) {
    const int category = m_cbSGLB->currentIndex();
    // A check carries its condition, its message and the object name of the control the focus
    // should go to. An index of -1 means that nothing is chosen; the code below then stays empty.
    input.FamilyChecks.push_back({category >= 0, "收购类别不能为空！", "cbSGLB"});
    input.UserDTLNO = category >= 0 ? PurchaseCategoryCode(category) : std::string();
  }
  if (m_edNO != nullptr) input.PartyId = QStringToGbk(m_edNO->text());
  // The caption tells whether there is a discount row; without one no discount amount is passed
  // on.
  if (!m_lines.Discount().Caption.empty()) input.DiscountText = m_lines.Discount().Money;
  // InvLineCount is signed: -1 is raised to 0 before the cast, which would otherwise turn it into
  // a huge number. A count of 0 gives no lines, and one above kMaxInvoiceLines is cut to the lines
  // the form has.
  const size_t count = std::min(kMaxInvoiceLines, static_cast<size_t>(std::max(m_state.taxpayer.InvLineCount, 0)));
  for (size_t n = 1; n <= count; ++n) {
    const InvoiceLine& line = m_lines.Line(n);
    IssueLineInput in;
    in.ItemText = line.Item;
    in.NumText = line.Num;
    in.PriceText = line.Price;
    in.MoneyText = line.Money;
    in.Unit = line.Unit;
    const auto& products = m_lines.Products();
    // A typed item that is no entry of the catalogue goes on as text alone: ItemSelected is not
    // set here, and TakeBackInput later looks at that flag.
    if (line.ItemIndex >= 0 && static_cast<size_t>(line.ItemIndex) < products.size()) {
      in.ItemSelected = true;
      in.TaxItemIndex = products[static_cast<size_t>(line.ItemIndex)].TaxItemIndex;
      in.ProductNo = products[static_cast<size_t>(line.ItemIndex)].ProductNo;
    }
    // Marks and numbers travel in the product-number field instead.
    if (m_family.hasMarksColumn && IsMarksText(line.ProdNo)) in.ProductNo = line.ProdNo;
    input.Lines.push_back(std::move(in));
  }
  return input;
}

void TFrm_ServInvZMTY::RunLineExitRules() {
  // Every line's exit rule runs once more, as moving the focus through the
  // line edits would make it: the amounts in money-first entry, else the
  // quantities. The last lines do not exist on the narrow paper nor beyond
  // the trade type's entry lines.
  const int entryLines = TradeTypeProfileOf(m_state.taxpayer.CurTradeType).entryLines;
  // The paper is asked first: a trade type with 4 entry lines gets 3 on paper kind 2 and 4 on any
  // other. An entryLines of 0 sets no limit of its own.
  const size_t lines = m_state.printer.RollPaperKind == 2 ? 3
                       : entryLines > 0                   ? static_cast<size_t>(entryLines)
                                                          : kMaxInvoiceLines;
  const bool isMoneyFirst = m_state.printer.MoneyFirstEntry;
  QWidget* first = isMoneyFirst ? static_cast<QWidget*>(m_line[0].edmoney) : m_line[0].ednum;
  // With the first line locked, as after loading an original, the whole pass is skipped, and the
  // stored amounts are not worked over again.
  if (!first->isEnabled()) return;
  for (size_t n = 1; n <= lines; ++n) {
    const LineControls& c = m_line[n - 1];
    if (!(isMoneyFirst ? c.edmoney : c.ednum)->isEnabled()) continue;
    if (isMoneyFirst) {
      MoneyExit(n);
    } else {
      NumOrPriceExit(n, LineField::Num);
    }
  }
}

// Brings the form into line with the given input: a line without a selected item loses its item,
// product number and unit, and its amount goes back to 0. The quantity and the price are not
// touched.
void TFrm_ServInvZMTY::TakeBackInput(const IssueInput& input) {
  for (size_t n = 1; n <= input.Lines.size() && n <= kMaxInvoiceLines; ++n) {
    const IssueLineInput& in = input.Lines[n - 1];
    InvoiceLine& line = m_lines.Line(n);
    if (in.ItemSelected) continue;
    // A line that is already blank needs no writing.
    if (line.Item.empty() && line.ProdNo.empty() && line.Unit.empty() && line.Money == "0") continue;
    line.Item.clear();
    line.ItemIndex = -1;
    line.ProdNo.clear();
    line.Unit.clear();
    line.Money.assign(1, '0');  // not = "0": g++ 12 warns falsely on that
    WriteLine(n);
  }
}

// Whatever is neither the drawer nor the original's number leads to the amount of the first line.
// If the target is disabled, the focus stays where it is.
void TFrm_ServInvZMTY::FocusIssueField(IssueFocus field) {
  QWidget* target = field == IssueFocus::Drawer     ? static_cast<QWidget*>(m_edUserName)
                    : field == IssueFocus::ReturnNo ? static_cast<QWidget*>(m_edReturnNo)
                                                    : static_cast<QWidget*>(m_line[0].edmoney);
  if (target != nullptr && target->isEnabled()) target->setFocus();
}

// Taken from the label and not worked out again, so it is what WriteTotals or spBtnClick last
// showed.
std::string TFrm_ServInvZMTY::AmountInWordsText() const { return QStringToGbk(m_lbTransMoney->text()); }
std::string TFrm_ServInvZMTY::PayeeText() const { return QStringToGbk(m_edPayee->text()); }

// Red-letter mode is switched off before ResetForm, which chooses the focus and the visible fields
// by it. The caption of the mode button has to follow, as nothing in the reset changes it.
void TFrm_ServInvZMTY::ResetAfterIssue() {
  repaint();
  m_edPayUser->setEnabled(true);
  m_lbCheckCode->clear();
  m_state.invoice.RedInvoiceMode = false;
  ResetForm();
  ShowRedLetterFields();
  m_buttons.btntp->setText(U("红字票"));
}

// Closes nothing, despite its name: it opens the print setup and then takes over what was chosen
// there. The captions are set again, since the setup may have swapped quantity and price.
void TFrm_ServInvZMTY::BtnCloseClick() {
  OpenForm("TFrm_PrintSetup");
  if (m_family.keepsEntrySettings) {
    // The print setup has written its modes to the file: closing this form
    // must not write them back over a mode it chose there.
    Settings settings(m_deps.DataRoot);
    m_readCalculate = settings.Read(settings::kCalculate);
    m_readNumPrice = settings.Read(settings::kNumPrice);
  }
  ShowColumnHeaders();
}

void TFrm_ServInvZMTY::btnProdClick() {
  // What the clerk typed stays: the payer, the lines and the family's
  // fields; only the lists follow the catalogue.
  OpenForm("TFrm_ProdItem");
  LoadProductLists();
}

void TFrm_ServInvZMTY::cbOnLineClick() {
  entry_form::TakeOnlineBox(m_state, m_buttons.cbOnLine, [this](const QString& text) { SetInfoText(text); });
}

// Consumes Enter in the drawer and in the original's code and number; focus events are only
// observed and go on to their receiver. This is where entering and leaving a line's controls is
// turned into calls of the rules.
bool TFrm_ServInvZMTY::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edUserName && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Consumed: the form's own Return handling would move the focus on
      // after the sequence has put it where it belongs.
      if (m_buttons.btnPrt->isEnabled()) m_buttons.btnPrt->click();
      return true;
    }
  }
  if ((watched == m_edReturnInvNo || watched == m_edReturnNo) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter moves the focus to the print button; leaving the field looks
      // the original up, which leaves the focus there too. Consumed, so
      // that the form's Return does not move it on once more.
      if (m_buttons.btnPrt->isEnabled()) m_buttons.btnPrt->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn && !m_isInRule && !m_isClosing) {
    // Entering an item box starts a visit: leaving it unchanged keeps the line.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    for (size_t i = 0; i < kMaxInvoiceLines; ++i) {
      const LineControls& c = m_line[i];
      // The popup reason comes from the box opening or closing its own list; that is part of the
      // same visit, and counting it would record the item anew in the middle of it.
      if ((watched == c.cbItem || watched == c.cbItem->lineEdit()) && reason != Qt::PopupFocusReason) {
        ReadLine(i + 1);
        m_lines.ItemEntered(i + 1);
      }
    }
  }
  if (event->type() == QEvent::FocusOut && !m_isInRule && !m_isClosing) {
    // Leaving a line's control runs its exit rule, as the system's exit
    // events do.
    for (size_t i = 0; i < kMaxInvoiceLines; ++i) {
      const LineControls& c = m_line[i];
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const bool isPopup = reason == Qt::PopupFocusReason;
      if ((watched == c.cbItem || watched == c.cbItem->lineEdit()) && !isPopup) {
        // If the box still has the focus, it was not really left, and no rule runs. The mouse as
        // the reason tells cbItemExit to leave the focus where the clerk clicked.
        if (!c.cbItem->hasFocus()) cbItemExit(i + 1, reason == Qt::MouseFocusReason);
      } else if (watched == c.ednum) {
        NumOrPriceExit(i + 1, LineField::Num);
      } else if (watched == c.edprice) {
        NumOrPriceExit(i + 1, LineField::Price);
      } else if (watched == c.edmoney) {
        MoneyExit(i + 1);
      } else if (watched == c.edProdNo && m_family.hasMarksColumn) {
        edProdNoExit(i + 1);
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// F3 opens the product search for the line that has the focus, and F2 the discount dialog, from
// the first line only. The event is never consumed here, so the focused control still receives the
// key.
void TFrm_ServInvZMTY::HandleAppMessage(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_F2 && key != Qt::Key_F3) return;
  // Once an original is loaded, its lines are fixed, and neither a product nor a discount may
  // change them.
  if (m_isHookBusy || (m_state.invoice.RedInvoiceMode && m_state.invoice.OrigInvFound)) return;
  // Only while this form is the active window: a dialog over it, or another
  // window, keeps its keys to itself.
  if (!isActiveWindow()) return;
  // A key the focused control ignores travels on to its parents; the hook
  // acts once, where the key was sent first.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || watched != focus) return;
  size_t n = 0;
  bool isItemCombo = false;
  for (size_t i = 0; i < kMaxInvoiceLines && n == 0; ++i) {
    const LineControls& c = m_line[i];
    if (focus == c.cbItem || focus == c.cbItem->lineEdit()) {
      n = i + 1;
      isItemCombo = true;
    } else if (focus == c.ednum || focus == c.edprice || focus == c.edmoney || focus == c.EDUNIT ||
               focus == c.edProdNo) {
      n = i + 1;
    }
  }
  if (n == 0) return;
  // Takes the focus out of the item box, so that its exit rule runs now, on the typed item, and
  // not in the middle of opening the dialog.
  if (isItemCombo && m_line[0].edprice->isEnabled()) m_line[0].edprice->setFocus();
  // Keeps a second F2 or F3 from opening another dialog while the one started here is still on the
  // screen.
  m_isHookBusy = true;
  if (key == Qt::Key_F3) {
    btnFindClick(n);
  } else if (n == 1) {
    ApplyDiscount();
  }
  m_isHookBusy = false;
}

bool TFrm_ServInvZMTY::HoldsOriginal(const std::string& code, const std::string& number) const {
  return m_flow->HoldsOriginal(code, number);
}

// Looks up the original of a red-letter invoice and shows it locked, ready to print. It runs when
// the clerk leaves either the code or the number.
void TFrm_ServInvZMTY::edReturnNoExit() {
  if (!m_state.invoice.RedInvoiceMode) return;
  const std::string numberText = QStringToGbk(m_edReturnNo->text());
  const std::string codeText = QStringToGbk(m_edReturnInvNo->text());
  std::string code, number;
  // Without a usable key from the two texts, the method ends before it touches the form, so one
  // field can be filled after the other.
  if (!EntryFlow::OriginalKey(codeText, numberText, code, number)) return;
  m_edReturnNo->setText(GbkToQString(number));
  m_edReturnInvNo->setText(GbkToQString(code));
  const OriginalLoad found = m_flow->LoadOriginal(codeText, numberText);
  // Cleared empties the form; after that, or after any other step but Found, nothing is filled in.
  if (found.step == OriginalStep::Cleared) ResetForm();
  if (found.step != OriginalStep::Found) return;

  // Puts the stored lines into m_lines and returns the header, so WriteAllLines and WriteTotals
  // have to follow before the clerk can see them.
  const OriginalHeader header = m_flow->TakeOriginalLines(found, m_lines);
  m_edPayUser->setText(GbkToQString(header.payer));
  m_edPayee->setText(GbkToQString(header.payee));
  m_edUserName->setText(GbkToQString(header.drawer));
  for (size_t r = 0; r < m_edRemark.size(); ++r) m_edRemark[r]->setText(GbkToQString(header.remarks[r]));
  m_edTradeName->setText(GbkToQString(header.tradeName));
  WriteAllLines();
  WriteTotals();
  // Called once the common fields are shown, so that a derived form can add its own from the same
  // stored invoice.
  ShowOriginalFamilyFields(found.original);
  m_edPayUser->setEnabled(false);
  // Locks the lines after they are filled, so that the reversal repeats the original as stored.
  // btntpClick opens them again.
  EnableLineControls(false);
  m_buttons.btnPrt->setEnabled(true);
  m_buttons.btnPrt->setFocus();
}

// Receives the keys the focused control did not take. Enter in the drawer and in the original's
// two fields does not get this far, because eventFilter consumes it.
void TFrm_ServInvZMTY::keyPressEvent(QKeyEvent* event) {
  // Enter moves to the next control; Escape does not close the invoice.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// The form is created inside the function handed to ShowFormModal, so it is built only when that
// runs. The result is the one ShowFormModal returns.
bool ShowServInvZMTY(const FormServices& services) {
  return ui::ShowFormModal(
      [&services]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_ServInvZMTY>(services); });
}

}  // namespace desk
