/*
 * Runs the entry form of the used-car invoice, laid over a drawn picture of the paper. Leaving a
 * field triggers its rule through eventFilter, which fills in known parties, settles the price or
 * loads the original of a red-letter invoice. The preview button checks a loaded original, then
 * hands control to IssueSequence, which works back through FormIssueEnv and this form's own
 * methods. The mode and total live in the shared session state, so they must be set before the
 * methods that read them. Database and record texts are GBK, while the widgets hold QString.
 */
#include "issuing/ui/FrmServInvZMESC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QValidator>

#include "commands/DateTime.h"
#include "core/SendLog.h"
#include "data/Dataset.h"
#include "data/InvoiceStore.h"
#include "issuing/EntryFamily.h"
#include "issuing/FamilyPreview.h"
#include "issuing/IssueSequence.h"
#include "issuing/RedLetterOriginal.h"
#include "issuing/ui/FormIssueEnv.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "core/Common.h"
#include "core/Money.h"
#include "core/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "data/BuyerStore.h"
#include "data/DealerStore.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "data/dmMain.h"
#include "issuing/GbkLimit.h"
#include "issuing/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

// Literals in this source are UTF-8 and go through U; texts from the database or bound for the
// record are GBK and go through Q and G. Mixing them up garbles Chinese text.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& gbk) { return ui::GbkToQString(gbk); }
std::string G(const QString& text) { return ui::QStringToGbk(text); }

// Limits count GBK bytes, as the collector does. The list boxes refuse the
// lead byte 0xA1 of GBK's full-width punctuation row, which the collector's
// fonts cannot print.
class ByteLimitValidator : public QValidator {
 public:
  ByteLimitValidator(QObject* parent, size_t limitBytes, bool isPunctuationRefused)
      : QValidator(parent), m_limitBytes(limitBytes), m_isPunctuationRefused(isPunctuationRefused) {}
  State validate(QString& input, int&) const override {
    // Invalid makes the line edit refuse the keystroke outright, so the text never grows past the
    // limit by typing. A Chinese character counts as two bytes here: a limit of 20 holds ten of
    // them.
    if (!FitsGbkBytes(ui::QStringToGbk(input), m_limitBytes)) return Invalid;
    if (!m_isPunctuationRefused) return Acceptable;
    for (const QChar c : input) {
      // Each character is converted on its own, because 0xA1 can also be the second byte of an
      // ordinary GBK character. Searching the bytes of the whole text would refuse those too.
      const std::string gbk = ui::QStringToGbk(QString(c));
      if (!gbk.empty() && static_cast<unsigned char>(gbk[0]) == 0xA1) return Invalid;
    }
    return Acceptable;
  }

 private:
  size_t m_limitBytes;
  bool m_isPunctuationRefused;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint = "") {
  auto* button = new QPushButton(U(caption), parent);
  button->setObjectName(name);
  if (*hint) button->setToolTip(U(hint));
  // In a dialog, push buttons are auto-default unless told otherwise, and Enter on a focused one
  // would press it. Here Enter has to reach keyPressEvent, which moves to the next field.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// Where a control sits on the paper: its cell's caption printed on the
// picture, then the control in the rest of the cell.
struct PaperCell {
  const char* caption;  // UTF-8, printed on the picture
  const char* control;  // object name of the control over the cell
  int x, y, captionWidth, width;
};

constexpr int kRowHeight = 30;
constexpr int kPaperWidth = 940;
constexpr int kTop = 70;

// Top edge of row n, counted from 0: Row(6) is 70 + 6 * 30 = 250. Row(14) is the bottom edge of
// the frame.
constexpr int Row(int n) { return kTop + n * kRowHeight; }

// The object names tie this table to BuildControls: PlaceControls finds each control by its name
// and passes over a name it cannot find, so a renamed control would lose its place without an
// error. The width is that of the whole cell, caption included.
const PaperCell kCells[] = {
    {"买方单位/个人", "CBMFMC1", 0, Row(0), 120, 470},
    {"单位代码/身份证号码", "cbSFZH1", 470, Row(0), 150, 470},
    {"买方单位/个人住址", "cbMFDZ1", 0, Row(1), 120, 640},
    {"电话", "cbMFDH1", 640, Row(1), 50, 300},
    {"卖方单位/个人", "CBMFMC2", 0, Row(2), 120, 470},
    {"单位代码/身份证号码", "cbSFZH2", 470, Row(2), 150, 470},
    {"卖方单位/个人住址", "cbMFDZ2", 0, Row(3), 120, 640},
    {"电话", "cbMFDH2", 640, Row(3), 50, 300},
    {"车牌照号", "edCPZH", 0, Row(4), 120, 300},
    {"登记证号", "edDJZH", 300, Row(4), 80, 320},
    {"车辆类型", "cbCLLX", 620, Row(4), 80, 320},
    {"车架号/车辆识别代码", "edCJHM", 0, Row(5), 140, 300},
    {"厂牌型号", "cbCPXH", 300, Row(5), 80, 320},
    {"转入地车辆管理所名称", "cbCGS", 620, Row(5), 150, 320},
    {"车价合计（大写）", "lbTransMoney", 0, Row(6), 140, 640},
    {"小写", "edmoney1", 640, Row(6), 50, 300},
    {"经营、拍卖单位", "cbPMDW", 0, Row(7), 120, 940},
    {"经营、拍卖单位地址", "edPMDZ", 0, Row(8), 140, 640},
    {"纳税人识别号", "edPMSFZH", 640, Row(8), 100, 300},
    {"开户银行、账号", "edPMZH", 0, Row(9), 120, 640},
    {"电话", "edPMDH", 640, Row(9), 50, 300},
    {"二手车市场", "lbCompName", 0, Row(10), 120, 470},
    {"纳税人识别号", "lbTaxNo", 470, Row(10), 100, 470},
    {"地址", "edAddr", 0, Row(11), 120, 640},
    {"开户银行、账号", "edBankInfo", 0, Row(12), 120, 640},
    {"电话", "edTel", 640, Row(11), 50, 300},
    {"备注", "edRemark", 0, Row(13), 120, 940},
};

// The paper invoice behind the controls: its frame, cell lines and captions.
class UsedCarPaper : public QWidget {
 public:
  explicit UsedCarPaper(QWidget* parent) : QWidget(parent) {
    setObjectName("Image1");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(250, 250, 240));
    setPalette(p);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor ink(120, 60, 40);
    painter.setPen(ink);
    QFont title = font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 4, kPaperWidth, 34), Qt::AlignCenter, U("二手车销售统一发票"));
    painter.setFont(font());
    painter.drawRect(0, kTop, kPaperWidth - 1, Row(14) - kTop);
    // Draws the 13 lines between the 14 rows; the frame above already supplies the top and bottom
    // edges.
    for (int n = 1; n < 14; ++n) painter.drawLine(0, Row(n), kPaperWidth - 1, Row(n));
    for (const PaperCell& c : kCells) {
      // One line at the cell's left edge and one after its caption. The right edge is drawn by the
      // next cell or by the frame.
      painter.drawLine(c.x, c.y, c.x, c.y + kRowHeight);
      painter.drawLine(c.x + c.captionWidth, c.y, c.x + c.captionWidth, c.y + kRowHeight);
      painter.drawText(QRect(c.x + 4, c.y, c.captionWidth - 8, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       U(c.caption));
    }
    for (const auto& [text, x] : {std::pair{"发票代码", 0}, std::pair{"发票号码", 240}, std::pair{"机器编号", 470},
                                  std::pair{"开票日期", 720}}) {
      painter.drawText(QRect(x, 40, 80, 24), Qt::AlignVCenter | Qt::AlignLeft, U(text));
    }
    painter.drawText(QRect(0, Row(14) + 4, 80, 24), Qt::AlignVCenter | Qt::AlignLeft, U("开票人"));
    painter.drawText(QRect(240, Row(14) + 4, 80, 24), Qt::AlignVCenter | Qt::AlignLeft, U("税控码"));
  }
};

}  // namespace

TFrm_ServInvZMESC::TFrm_ServInvZMESC(TDm_Tax& dm, SessionState& state, ServInvDeps deps, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_state(state), m_deps(std::move(deps)) {
  setObjectName("Frm_ServInvZMESC");
  setWindowTitle(U("二手车销售统一发票"));
  // The order matters: PlaceControls looks the controls up by name and LoadVehicleLists fills
  // their lists, so both need them built. Values that depend on the session wait for the first
  // show.
  BuildControls();
  PlaceControls();
  LoadVehicleLists();
}

TFrm_ServInvZMESC::~TFrm_ServInvZMESC() {
  m_isClosing = true;
  SaveDrawer();
  // The child widgets are destroyed later, by the base class, and may still send events then.
  // Without this they would reach an event filter whose object is already partly gone.
  for (QObject* child : findChildren<QWidget*>()) child->removeEventFilter(this);
}

QLineEdit* TFrm_ServInvZMESC::AddEdit(const char* name, size_t limitBytes, bool isPunctuationRefused) {
  auto* edit = new QLineEdit(m_pInv);
  edit->setObjectName(name);
  // A limit of 0 means no byte limit. Such a field is read-only or gets a validator of its own
  // from BuildControls.
  if (limitBytes > 0) edit->setValidator(new ByteLimitValidator(edit, limitBytes, isPunctuationRefused));
  edit->installEventFilter(this);
  return edit;
}

QComboBox* TFrm_ServInvZMESC::AddCombo(const char* name, size_t limitBytes) {
  auto* box = new QComboBox(m_pInv);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setValidator(new ByteLimitValidator(box, limitBytes, true));
  box->installEventFilter(this);
  // In an editable box the keyboard focus and the typing belong to the inner line edit, so
  // watching the box alone could miss the moment the user leaves it. eventFilter treats both as
  // one field.
  box->lineEdit()->installEventFilter(this);
  return box;
}

void TFrm_ServInvZMESC::BuildControls() {
  m_pMain = new QWidget(this);
  m_pMain->setObjectName("PMain");
  m_pInv = new QWidget(m_pMain);
  m_pInv->setObjectName("pInv");
  m_image1 = new UsedCarPaper(m_pInv);

  m_lbInvNO = MakeLabel(m_pInv, "lbInvNO");
  m_lbPrtInvNo = MakeLabel(m_pInv, "lbPrtInvNo");
  m_lbMacNo = MakeLabel(m_pInv, "lbMacNo");
  m_lbInvDate = MakeLabel(m_pInv, "lbInvDate");
  m_lbCheckCode = MakeLabel(m_pInv, "lbCheckCode");
  m_LbReturnInvNO = MakeLabel(m_pInv, "LbReturnInvNO");
  m_LbReturnInvNO->setText(U("原发票代码"));
  m_LbReturn = MakeLabel(m_pInv, "LbReturn");
  m_LbReturn->setText(U("原发票号码"));

  // Created in the order Enter follows.
  m_edReturnInvNo = AddEdit("edReturnInvNo", 0);
  // Digits only; leading zeros may be left out, since edReturnNoExit pads the text when the field
  // is left.
  m_edReturnInvNo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_edReturnInvNo));
  m_edReturnNo = AddEdit("edReturnNo", 0);
  m_edReturnNo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_edReturnNo));
  m_CBMFMC1 = AddCombo("CBMFMC1", 58);
  m_cbSFZH1 = AddEdit("cbSFZH1", 20);
  m_cbMFDZ1 = AddEdit("cbMFDZ1", 60);
  m_cbMFDH1 = AddEdit("cbMFDH1", 40);
  m_CBMFMC2 = AddCombo("CBMFMC2", 40);
  m_cbSFZH2 = AddEdit("cbSFZH2", 20);
  m_cbMFDZ2 = AddEdit("cbMFDZ2", 60);
  m_cbMFDH2 = AddEdit("cbMFDH2", 20);
  m_edCPZH = AddEdit("edCPZH", 20);
  m_edDJZH = AddEdit("edDJZH", 20);
  m_cbCLLX = AddCombo("cbCLLX", 20);
  m_edCJHM = AddEdit("edCJHM", 20);
  m_cbCPXH = AddCombo("cbCPXH", 30);
  m_cbCGS = AddCombo("cbCGS", 20);
  m_edmoney1 = AddEdit("edmoney1", 0);
  m_edmoney1->setProperty("tag", 1);
  m_edmoney1->setMaxLength(12);
  // The pattern admits unfinished input such as "-" or "12." so that an amount can be typed from
  // left to right. edmoney1Exit judges the result when the field is left.
  m_edmoney1->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*\\.?[0-9]*"), m_edmoney1));
  m_lbTransMoney = MakeLabel(m_pInv, "lbTransMoney");
  m_cbPMDW = AddCombo("cbPMDW", 60);
  m_edPMDZ = AddEdit("edPMDZ", 40);
  m_edPMSFZH = AddEdit("edPMSFZH", 20);
  m_edPMZH = AddEdit("edPMZH", 50);
  m_edPMDH = AddEdit("edPMDH", 20);
  m_lbCompName = AddEdit("lbCompName", 0);
  m_lbCompName->setReadOnly(true);
  m_lbTaxNo = MakeLabel(m_pInv, "lbTaxNo");
  m_edAddr = AddEdit("edAddr", 0);
  m_edBankInfo = AddEdit("edBankInfo", 0);
  m_edTel = AddEdit("edTel", 0);
  for (QLineEdit* e : {m_edAddr, m_edBankInfo, m_edTel}) e->setReadOnly(true);
  m_edRemark = AddEdit("edRemark", 80);
  m_edUserName = AddEdit("edUserName", kDrawerBytes);
  m_lbInfo = MakeLabel(m_pMain, "lbInfo");

  // Enter moves with focusNextChild, so this chain is the path of the keyboard through the form. A
  // new entry field needs its place here as well as in kCells.
  const QWidget* order[] = {m_edReturnInvNo, m_edReturnNo, m_CBMFMC1,  m_cbSFZH1,   m_cbMFDZ1,    m_cbMFDH1,
                            m_CBMFMC2,       m_cbSFZH2,    m_cbMFDZ2,  m_cbMFDH2,   m_edCPZH,     m_edDJZH,
                            m_cbCLLX,        m_edCJHM,     m_cbCPXH,   m_cbCGS,     m_edmoney1,   m_cbPMDW,
                            m_edPMDZ,        m_edPMSFZH,   m_edPMZH,   m_edPMDH,    m_lbCompName, m_edAddr,
                            m_edBankInfo,    m_edTel,      m_edRemark, m_edUserName};
  for (size_t i = 1; i < std::size(order); ++i)
    QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

  m_pBtn = new QWidget(m_pMain);
  m_pBtn->setObjectName("pBtn");
  m_BtnProd = MakeButton(m_pMain, "BtnProd", "产品目录[&I]", "项目管理");
  m_BtnClose = MakeButton(m_pMain, "BtnClose", "打印设置[&C]");
  m_BtnClear = MakeButton(m_pMain, "BtnClear", "清  屏");
  m_BtnPrt = MakeButton(m_pMain, "BtnPrt", "预览[&P]");
  m_btnInv = MakeButton(m_pMain, "btnInv", "发票管理");
  m_btntp = MakeButton(m_pMain, "btntp", "红字票");
  m_btnFp = MakeButton(m_pMain, "btnFp", "废  票");
  m_btnYJ = MakeButton(m_pMain, "btnYJ", "发票查询");
  m_btnKp = MakeButton(m_pMain, "btnKp", "开票明细");
  m_ckPrtTest = new QCheckBox(U("打印测试"), m_pMain);
  m_ckPrtTest->setObjectName("ckPrtTest");
  m_ckPrtTest->setEnabled(false);
  m_cbOnLine = new QCheckBox(U("在线开票"), m_pMain);
  m_cbOnLine->setObjectName("cbOnLine");
  m_cbOnLine->setChecked(true);
  m_cbOnLine->setVisible(false);

  // The signal also fires when code sets the text, so names filled in from a loaded original get
  // their tooltip too.
  for (QComboBox* box : {m_CBMFMC1, m_CBMFMC2, m_cbCPXH}) {
    connect(box, &QComboBox::editTextChanged, this, [this, box] { cbCPXHChange(box); });
  }
  connect(m_BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(m_BtnPrt, &QPushButton::clicked, this, [this] { BtnPrtClick(); });
  connect(m_btntp, &QPushButton::clicked, this, [this] { btntpClick(); });
  connect(m_BtnProd, &QPushButton::clicked, this, [this] { BtnProdClick(); });
}

void TFrm_ServInvZMESC::PlaceControls() {
  constexpr int kMargin = 8;
  m_pMain->setGeometry(0, 0, kPaperWidth + 2 * kMargin, Row(14) + 140);
  m_pInv->setGeometry(kMargin, kMargin, kPaperWidth, Row(14) + 40);
  m_image1->setGeometry(0, 0, kPaperWidth, Row(14) + 40);
  // The picture covers the whole of pInv, so it has to lie beneath its siblings or it would hide
  // them.
  m_image1->lower();
  m_lbInvNO->setGeometry(80, 40, 150, 24);
  m_lbPrtInvNo->setGeometry(320, 40, 140, 24);
  m_lbMacNo->setGeometry(550, 40, 160, 24);
  m_lbInvDate->setGeometry(800, 40, 130, 24);
  m_LbReturnInvNO->setGeometry(0, 8, 80, 24);
  m_edReturnInvNo->setGeometry(80, 8, 130, 24);
  m_LbReturn->setGeometry(620, 8, 80, 24);
  m_edReturnNo->setGeometry(700, 8, 120, 24);
  for (const PaperCell& c : kCells) {
    auto* w = m_pInv->findChild<QWidget*>(c.control);
    if (w == nullptr) continue;
    const int right = c.x + c.width;
    // The control starts 2 pixels after the caption and ends 2 before the cell's edge. For
    // edmoney1, x is 640 + 50 + 2 = 692, the right edge is 940 and the width is 246.
    const int x = c.x + c.captionWidth + 2;
    int width = right - x - 2;
    // Cells sharing a row end where the next one starts.
    for (const PaperCell& other : kCells) {
      if (other.y == c.y && other.x > c.x && other.x < right) width = std::min(width, other.x - x - 2);
    }
    w->setGeometry(x, c.y + 3, width, kRowHeight - 6);
  }
  m_edUserName->setGeometry(60, Row(14) + 4, 150, 24);
  m_lbCheckCode->setGeometry(300, Row(14) + 4, 300, 24);
  const int buttonsY = Row(14) + 50 + kMargin;
  int x = kMargin;
  for (QPushButton* b : {m_BtnProd, m_BtnClose, m_BtnClear, m_BtnPrt, m_btnInv, m_btntp, m_btnFp, m_btnYJ, m_btnKp}) {
    b->setGeometry(x, buttonsY, 96, 30);
    x += 102;
  }
  m_ckPrtTest->setGeometry(kMargin, buttonsY + 36, 100, 24);
  m_pBtn->setGeometry(x, buttonsY, 10, 30);
  m_lbInfo->setGeometry(120, buttonsY + 36, 600, 24);
  resize(kPaperWidth + 2 * kMargin, buttonsY + 70);
}

void TFrm_ServInvZMESC::FillCombo(QComboBox* box, const std::vector<std::string>& texts) {
  // Clearing the box wipes its text, and the first item added would become the current one. The
  // typed text is put back at the end so that reloading a list does not change the entry.
  const QString kept = box->currentText();
  box->clear();
  for (const std::string& t : texts) box->addItem(Q(t));
  box->setEditText(kept);
}

void TFrm_ServInvZMESC::LoadVehicleLists() {
  std::vector<TaxItemRow> items;
  // The first tax item serves for the invoice's single line. If the list cannot be read or is
  // empty, the earlier index stays.
  if (ProductStore(m_dm).ListTaxItems(items) && !items.empty()) m_firstTaxItemIndex = items.front().TaxItemIndex;
  std::vector<BuyerRow> buyers;
  BuyerStore(m_dm).List(buyers);
  std::vector<std::string> names;
  for (const BuyerRow& b : buyers) names.push_back(k7text::TrimBlanks(b.UserName));
  FillCombo(m_CBMFMC1, names);
  // Buyer and seller choose from the same stored people, as either may appear on the other side of
  // a sale.
  FillCombo(m_CBMFMC2, names);
  std::vector<std::string> texts;
  DealerStore(m_dm).Names(texts);
  FillCombo(m_cbPMDW, texts);
  BuyerStore lists(m_dm);
  lists.ListValues(VehicleList::CPXH, texts);
  FillCombo(m_cbCPXH, texts);
  lists.ListValues(VehicleList::CLLX, texts);
  FillCombo(m_cbCLLX, texts);
  lists.ListValues(VehicleList::CGS, texts);
  FillCombo(m_cbCGS, texts);
  ReloadMarket();
}

void TFrm_ServInvZMESC::ReloadMarket() {
  UserInfoRow row;
  // With no user record the market fields keep what they show.
  if (SystemValues(m_dm).ReadUserInfo(row) <= 0) return;
  const UsedCarMarket market = UsedCarMarketFrom(row.Bank, row.Account, row.Addr, row.Tel);
  m_edBankInfo->setText(Q(market.BankInfo));
  m_edAddr->setText(Q(market.Addr));
  m_edTel->setText(Q(market.Tel));
}

UsedCarMarket TFrm_ServInvZMESC::Market() const {
  return {G(m_edBankInfo->text()), G(m_edAddr->text()), G(m_edTel->text())};
}

void TFrm_ServInvZMESC::CBMFMC1Exit() {
  // The buyer's text passes through its own rule first, and the search uses the result, so the box
  // and the lookup agree. The seller's text is searched as typed.
  const std::string buyer = UsedCarBuyerOnExit(G(m_CBMFMC1->currentText()));
  m_CBMFMC1->setEditText(Q(buyer));
  BuyerRow row;
  // A name that is not stored leaves the other fields alone, so details typed for a new buyer
  // survive leaving the box.
  if (BuyerStore(m_dm).FindByName(buyer, row) > 0) {
    m_cbSFZH1->setText(Q(row.UserID));
    m_cbMFDZ1->setText(Q(row.String1));
    m_cbMFDH1->setText(Q(row.String2));
  }
  m_CBMFMC1->setToolTip(m_CBMFMC1->currentText());
}

void TFrm_ServInvZMESC::CBMFMC2Exit() {
  BuyerRow row;
  if (BuyerStore(m_dm).FindByName(G(m_CBMFMC2->currentText()), row) > 0) {
    m_cbSFZH2->setText(Q(row.UserID));
    m_cbMFDZ2->setText(Q(row.String1));
    m_cbMFDH2->setText(Q(row.String2));
  }
}

void TFrm_ServInvZMESC::cbPMDWExit() {
  DealerRow row;
  if (DealerStore(m_dm).FindByName(G(m_cbPMDW->currentText()), row) > 0) {
    m_edPMDZ->setText(Q(row.UserADDr));
    m_edPMSFZH->setText(Q(row.UserID));
    m_edPMZH->setText(Q(row.UserZH));
    m_edPMDH->setText(Q(row.UserDH));
  }
}

void TFrm_ServInvZMESC::cbCPXHChange(QComboBox* box) { box->setToolTip(box->currentText()); }

void TFrm_ServInvZMESC::Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

void TFrm_ServInvZMESC::edmoney1Exit() {
  int64_t fen = 0;
  const std::string typed = k7text::TrimBlanks(G(m_edmoney1->text()));
  // Text that is no amount is replaced by 0 and the focus is sent back. The warning box itself
  // takes the focus, but m_isInRule in eventFilter keeps that from starting this rule again.
  if (!DecimalTextToFenHalfUp(typed, fen)) {
    Warn(k7text::Gbk("金额输入错误！"));
    m_edmoney1->setText("0");
    m_edmoney1->setFocus();
    return;
  }
  const bool isRed = m_state.invoice.RedInvoiceMode;
  // A red-letter amount is negative whichever way it is typed: 500 and -500 both become -50000
  // fen. Zero is left as it stands.
  if (isRed && fen != 0) {
    m_edmoney1->setText(Q(FenText(fen < 0 ? fen : -fen)));
  } else if (fen > 0) {
    m_edmoney1->setText(Q(FenText(fen)));
  } else if (!isRed && fen < 0) {
    Warn(k7text::Gbk("金额不能小于0！"));
    m_edmoney1->setFocus();
  }
  CalcTotals();
}

void TFrm_ServInvZMESC::CalcTotals() {
  int64_t fen = 0;
  // Unreadable text counts as zero, so the total always follows the field and not an earlier
  // amount. The whole number of fen is kept for exact comparison; the session gets yuan, 123456
  // fen becoming 1234.56.
  if (!DecimalTextToFenHalfUp(k7text::TrimBlanks(G(m_edmoney1->text())), fen)) fen = 0;
  m_totalFen = fen;
  m_state.invoice.InvTotalMoney = static_cast<double>(fen) / 100.0;
  std::string words;
  MoneyToChinese(words, m_state.invoice.InvTotalMoney, m_state.invoice);
  m_lbTransMoney->setText(Q(words));
}

std::string TFrm_ServInvZMESC::AmountInWordsText() const { return G(m_lbTransMoney->text()); }

// Entry is blocked in two ways: the first group is disabled, while the second turns read-only and
// can still be selected and copied. The price gets both. ShowOriginal switches entry off, so that
// the fields of a loaded original cannot be altered by typing.
void TFrm_ServInvZMESC::SetLinesEnabled(bool isOn) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_CBMFMC1, m_CBMFMC2, m_cbCLLX, m_cbCPXH, m_cbCGS, m_cbPMDW,
                                                    m_edPMZH, m_edRemark, m_edPMDZ, m_edPMSFZH, m_edPMDH}) {
    w->setEnabled(isOn);
  }
  for (QLineEdit* e :
       {m_cbMFDZ1, m_cbMFDH1, m_cbMFDZ2, m_cbMFDH2, m_cbSFZH1, m_cbSFZH2, m_edCPZH, m_edDJZH, m_edCJHM, m_edmoney1}) {
    e->setReadOnly(!isOn);
  }
  m_edmoney1->setEnabled(isOn);
}

void TFrm_ServInvZMESC::ResetForm() {
  ui::BusyCursor busy;
  // Forgetting the original first means that a red-letter invoice needs a fresh lookup after each
  // reset; BtnPrtClick refuses typed numbers that do not match a loaded one.
  m_original = LoadedOriginal{};
  m_CBMFMC1->setEnabled(true);
  m_CBMFMC1->setEditText(QString());
  m_CBMFMC2->setEditText(QString());
  for (QLineEdit* e : {m_cbMFDZ1, m_cbMFDH1, m_cbMFDZ2, m_cbMFDH2}) e->clear();
  for (QLabel* l : {m_lbInfo, m_lbTransMoney, m_lbCheckCode}) l->clear();
  m_edmoney1->setText("0");
  // The total goes with the price, so the next checks never pass on the
  // amount of the invoice issued before.
  m_totalFen = 0;
  m_state.invoice.InvTotalMoney = 0;
  if (!m_state.taxpayer.UserInfoLoaded && !m_state.invoice.TestInvoiceMode && m_deps.LoadUserMacInfo) {
    // If the machine data cannot be loaded, the reset ends here: the fields above are already
    // cleared, and the labels and fields below keep their contents.
    if (!m_deps.LoadUserMacInfo()) return;
  }
  if (m_state.invoice.TestInvoiceMode) {
    // Test mode takes the machine number and name from the taxpayer data and the date from this
    // computer. Outside it, the number, the name and the date all come from the machine data.
    m_lbMacNo->setText(Q(m_state.taxpayer.MachineNo));
    m_lbInvDate->setText(QDate::currentDate().toString("yyyy/MM/dd"));
    m_lbCompName->setText(Q(m_state.taxpayer.TaxpayerName));
  } else {
    const TUserMacTime& mac = m_state.taxpayer.CurrUserMacTime;
    // Shows the last 12 characters of a longer number; the length test keeps the subtraction from
    // wrapping below zero.
    m_lbMacNo->setText(Q(mac.MacNo.size() > 12 ? mac.MacNo.substr(mac.MacNo.size() - 12) : mac.MacNo));
    m_lbTaxNo->setText(Q(mac.TaxNo));
    int year = 0, month = 0, day = 0;
    k7cmd::DecodeDate(mac.MacTime, year, month, day);
    m_lbInvDate->setText(QString::asprintf("%04d/%02d/%02d", year, month, day));
    m_lbCompName->setText(Q(mac.CompName));
  }
  m_lbInvNO->setText(Q(m_state.invoice.CurInvCode));
  m_lbPrtInvNo->setText(Q(m_state.invoice.CurInvNo));
  for (QWidget* w : std::initializer_list<QWidget*>{m_LbReturn, m_edReturnNo, m_LbReturnInvNO, m_edReturnInvNo})
    w->setVisible(m_state.invoice.RedInvoiceMode);
  for (QLineEdit* e :
       {m_cbSFZH1, m_cbSFZH2, m_edCPZH, m_edDJZH, m_edCJHM, m_edPMZH, m_edRemark, m_edPMDZ, m_edPMSFZH, m_edPMDH})
    e->clear();
  for (QComboBox* b : {m_cbCLLX, m_cbCPXH, m_cbCGS, m_cbPMDW}) b->setEditText(QString());
  if (m_state.invoice.RedInvoiceMode) {
    // A code already typed is kept, while the number is cleared because it names one particular
    // invoice.
    if (k7text::TrimBlanks(G(m_edReturnInvNo->text())).empty()) m_edReturnInvNo->setText(Q(m_state.invoice.CurInvCode));
    m_edReturnNo->clear();
    m_edReturnInvNo->setFocus();
  } else {
    m_CBMFMC1->setEnabled(true);
    m_CBMFMC1->setFocus();
  }
}

// Fits the form to the mode that is already set, so callers change RedInvoiceMode first. Entering
// red-letter mode also ends test mode and hides its check box, which BuildIssueInput counts only
// while visible.
void TFrm_ServInvZMESC::ShowRedFields() {
  const bool isRed = m_state.invoice.RedInvoiceMode;
  for (QWidget* w : std::initializer_list<QWidget*>{m_LbReturn, m_edReturnNo, m_LbReturnInvNO, m_edReturnInvNo})
    w->setVisible(isRed);
  m_ckPrtTest->setVisible(m_state.invoice.TestInvoiceMode && !isRed);
  if (isRed) {
    m_edReturnInvNo->setText(Q(m_state.invoice.CurInvCode));
    m_edReturnNo->clear();
    m_state.invoice.TestInvoiceMode = false;
  } else if (m_CBMFMC1->isEnabled()) {
    m_CBMFMC1->setFocus();
  }
  // The lengths 8 and 12 match the padding in edReturnNoExit and HoldsOriginal, so padded text
  // fits its field.
  m_edReturnNo->setMaxLength(8);
  m_edReturnInvNo->setMaxLength(12);
}

void TFrm_ServInvZMESC::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once, and running FormShow again would wipe what has been
  // typed.
  if (!m_isShown) FormShow();
}

void TFrm_ServInvZMESC::FormShow() {
  // From here on the exit rules in eventFilter run and SaveDrawer may write.
  m_isShown = true;
  SetLinesEnabled(true);
  ResetForm();
  Settings settings(m_deps.DataRoot);
  // The validator does not hold back text set by code, so a long stored name is cut here, without
  // splitting a character.
  m_state.invoice.DrawerName = GbkHeadWithin(settings.Read(settings::kUserName), kDrawerBytes);
  m_edUserName->setText(Q(m_state.invoice.DrawerName));
  // The caption is more than a label: btntpClick reads it to decide which mode comes next.
  m_btntp->setText(U(m_state.invoice.RedInvoiceMode ? "开  票" : "红字票"));
  ShowRedFields();
}

void TFrm_ServInvZMESC::BtnClearClick() { ResetForm(); }

void TFrm_ServInvZMESC::BtnProdClick() {
  if (m_deps.MakeForm) {
    ui::ShowFormModal([this] { return m_deps.MakeForm("TFrm_ProdItem"); });
  }
  // The product window may have changed the stored lists, so they are read again before the form
  // is cleared.
  LoadVehicleLists();
  ResetForm();
}

UsedCarFields TFrm_ServInvZMESC::CollectFields() const {
  UsedCarFields f;
  f.Buyer = G(m_CBMFMC1->currentText());
  f.BuyerId = G(m_cbSFZH1->text());
  f.BuyerAddress = G(m_cbMFDZ1->text());
  f.BuyerTelephone = G(m_cbMFDH1->text());
  f.Seller = G(m_CBMFMC2->currentText());
  f.SellerId = G(m_cbSFZH2->text());
  f.SellerAddress = G(m_cbMFDZ2->text());
  f.SellerTelephone = G(m_cbMFDH2->text());
  f.Plate = G(m_edCPZH->text());
  f.Registration = G(m_edDJZH->text());
  f.VehicleType = G(m_cbCLLX->currentText());
  f.Frame = G(m_edCJHM->text());
  f.Model = G(m_cbCPXH->currentText());
  f.Office = G(m_cbCGS->currentText());
  // The order is that of the memo's columns: remark, dealer, address, tax number, bank account,
  // telephone. Swapping two entries would write them at each other's bytes, since a column is
  // known by its position alone.
  f.Memo = {G(m_edRemark->text()), G(m_cbPMDW->currentText()), G(m_edPMDZ->text()),
            G(m_edPMSFZH->text()), G(m_edPMZH->text()),        G(m_edPMDH->text())};
  f.Drawer = G(m_edUserName->text());
  f.Price = G(m_edmoney1->text());
  f.TaxItemIndex = m_firstTaxItemIndex;
  f.OldInvCode = G(m_edReturnInvNo->text());
  f.OldInvNo = G(m_edReturnNo->text());
  const QDate today = QDate::currentDate();
  f.Year = today.year();
  f.Month = today.month();
  f.Day = today.day();
  return f;
}

std::vector<UsedCarCheck> TFrm_ServInvZMESC::FamilyChecks() const {
  // The market's address is passed separately because the collected fields do not hold it.
  return UsedCarChecks(CollectFields(), G(m_edAddr->text()));
}

void TFrm_ServInvZMESC::ShowOriginal(const UsedCarOriginal& o) {
  const UsedCarFields& f = o.fields;
  m_CBMFMC1->setEditText(Q(f.Buyer));
  m_CBMFMC1->setEnabled(false);
  m_edUserName->setText(Q(f.Drawer));
  m_cbSFZH1->setText(Q(f.BuyerId));
  m_cbMFDZ1->setText(Q(f.BuyerAddress));
  m_cbMFDH1->setText(Q(f.BuyerTelephone));
  m_CBMFMC2->setEditText(Q(f.Seller));
  m_cbMFDZ2->setText(Q(f.SellerAddress));
  m_cbMFDH2->setText(Q(f.SellerTelephone));
  m_cbSFZH2->setText(Q(f.SellerId));
  m_lbTaxNo->setText(Q(o.TaxNo));
  m_lbCompName->setText(Q(o.CompName));
  // The memo's columns as stored; the validators' limits bind typing only.
  m_edRemark->setText(Q(f.Memo[0]));
  m_cbPMDW->setEditText(Q(f.Memo[1]));
  m_edPMDZ->setText(Q(f.Memo[2]));
  m_edPMSFZH->setText(Q(f.Memo[3]));
  m_edPMZH->setText(Q(f.Memo[4]));
  m_edPMDH->setText(Q(f.Memo[5]));
  m_edCPZH->setText(Q(f.Plate));
  m_edDJZH->setText(Q(f.Registration));
  m_edCJHM->setText(Q(f.Frame));
  m_cbCLLX->setEditText(Q(f.VehicleType));
  m_cbCPXH->setEditText(Q(f.Model));
  m_cbCGS->setEditText(Q(f.Office));
  m_edmoney1->setText(Q(o.priceText));
  // The total is taken from the stored invoice and not calculated from the field. edReturnNoExit
  // then copies it as the amount the red-letter invoice has to match.
  m_totalFen = o.totalFen;
  m_state.invoice.InvTotalMoney = static_cast<double>(o.totalFen) / 100.0;
  std::string words;
  MoneyToChinese(words, m_state.invoice.InvTotalMoney, m_state.invoice);
  m_lbTransMoney->setText(Q(words));
  // Comes after the texts are in place, as what follows is meant to be issued unchanged. The focus
  // goes to the preview button, the next step.
  SetLinesEnabled(false);
  m_BtnPrt->setEnabled(true);
  m_BtnPrt->setFocus();
}

bool TFrm_ServInvZMESC::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edUserName && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the last field starts the preview. Returning true stops the key here, so that
      // keyPressEvent does not move the focus as well.
      if (m_BtnPrt->isEnabled()) m_BtnPrt->click();
      return true;
    }
  }
  // m_isInRule blocks rules set off by another rule, whose message boxes and setFocus calls move
  // the focus themselves. m_isClosing keeps warnings and lookups from starting while the form goes
  // away.
  if (event->type() == QEvent::FocusOut && !m_isInRule && !m_isClosing && m_isShown) {
    const bool isPopup = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    auto leaves = [&](QComboBox* box) {
      // Opening the drop-down list takes the focus with a popup reason, and the focus can also
      // pass between the box and its inner edit. Neither counts as leaving the field.
      return (watched == box || watched == box->lineEdit()) && !isPopup && !box->hasFocus();
    };
    m_isInRule = true;
    if (leaves(m_CBMFMC1)) {
      CBMFMC1Exit();
    } else if (leaves(m_CBMFMC2)) {
      CBMFMC2Exit();
    } else if (leaves(m_cbPMDW)) {
      cbPMDWExit();
    } else if (watched == m_edmoney1) {
      edmoney1Exit();
    } else if (watched == m_edReturnNo || watched == m_edReturnInvNo) {
      edReturnNoExit();
    }
    m_isInRule = false;
  }
  // The rule runs first, then the event goes on, so the widget still does its own work on losing
  // the focus.
  return QDialog::eventFilter(watched, event);
}

void TFrm_ServInvZMESC::SetCommandsEnabled(bool isEnabled) {
  for (QPushButton* b : {m_BtnClear, m_BtnPrt, m_BtnClose, m_BtnProd}) b->setEnabled(isEnabled);
}

const EntryFamily& TFrm_ServInvZMESC::Family() const { return UsedCarEntryFamily(); }

void TFrm_ServInvZMESC::btntpClick() {
  SetLinesEnabled(true);
  // The caption names the mode the button leads to: "开  票" means red-letter mode is on and this
  // press ends it. The flag is set before the two calls below because both read it.
  m_state.invoice.RedInvoiceMode = m_btntp->text() != U("开  票");
  ResetForm();
  ShowRedFields();
  if (m_state.invoice.RedInvoiceMode) {
    Warn(k7text::Gbk("请输入需要作红冲的原发票代码与原发票号码！"));
    m_btntp->setText(U("开  票"));
    m_btntp->setToolTip(U("正常发票开具"));
  } else {
    m_btntp->setText(U("红字票"));
    m_btntp->setToolTip(U("冲红票处理：开具发票的单位和个人出现退货和折让，需要出具红字票"));
  }
  m_lbPrtInvNo->setText(Q(m_state.invoice.CurInvNo));
}

void TFrm_ServInvZMESC::BtnPrtClick() {
  // The sequence takes these by reference, so without them the press does nothing.
  if (m_deps.Session == nullptr || m_deps.Store == nullptr || m_deps.SessionBoxes == nullptr) return;
  if (m_state.invoice.RedInvoiceMode && !k7text::TrimBlanks(G(m_edReturnNo->text())).empty() &&
      !k7text::TrimBlanks(G(m_edReturnInvNo->text())).empty()) {
    // A red-letter invoice reverses the invoice loaded on the form, for its
    // total and no more.
    if (!HoldsOriginal(G(m_edReturnInvNo->text()), G(m_edReturnNo->text()))) {
      Warn(k7text::Gbk("未找到原票记录，不能作退票！"));
      return;
    }
    // m_original.totalFen was copied from m_totalFen when the original was loaded, so the two stay
    // equal unless the price was changed since. Whole fen make the comparison exact.
    if (m_totalFen != m_original.totalFen) {
      Warn(k7text::Gbk("红字发票金额必须与原发票金额一致！"));
      return;
    }
  }
  FormIssueEnv env(*this, m_dm, *m_deps.Session, *m_deps.Store, *m_deps.SessionBoxes, m_deps.DataRoot);
  if (m_deps.WriteTimeOutMs > 0) env.SetWriteTimeOut(m_deps.WriteTimeOutMs);
  // Stands in when no uploader is configured, as the sequence needs a reference. It is declared
  // before the sequence so that it outlives it.
  InvoiceUploader noUpload;
  IssueSequence sequence(m_state, env, m_deps.Uploader != nullptr ? *m_deps.Uploader : noUpload);
  SetCommandsEnabled(false);
  ui::BusyCursor busy;
  IssueInput input;
  // FormIssueEnv::Preview reads the drawer, remarks and lines through this pointer. It is taken
  // back after the run, since input exists just in this call.
  env.SetInput(&input);
  const IssueOutcome outcome = sequence.Run(input);
  env.SetInput(nullptr);
  // After Stopped or Pending the form keeps its numbers and its locked or open fields as they are.
  if (outcome != IssueOutcome::Stopped && outcome != IssueOutcome::Pending) {
    if (!m_state.invoice.TestInvoiceMode) {
      std::string grouped;
      Group4Digits(sequence.TaxCtrlCode(), grouped);
      const QString issued = U("已开具发票 ") + Q(sequence.IssuedInvCode()) + U(" ") + Q(sequence.IssuedInvNo()) +
                             U("，税控码 ") + Q(grouped);
      // The sequence may have left a message of its own in the line, so the notice is added after
      // it instead of replacing it.
      SetInfoText(InfoText().isEmpty() ? issued : InfoText() + U("  ") + issued);
    }
    m_lbInvNO->setText(Q(m_state.invoice.CurInvCode));
    m_lbPrtInvNo->setText(Q(m_state.invoice.CurInvNo));
    SetLinesEnabled(true);
  }
  SetCommandsEnabled(true);
}

IssueInput TFrm_ServInvZMESC::BuildIssueInput() {
  // Leaving the field in hand runs its exit rule before the form is read.
  m_BtnPrt->setFocus();
  // The exit rule runs only if the price field had the focus, so the total is worked out again
  // here in either case.
  CalcTotals();
  IssueInput input;
  // The form's mode follows the check box at each press, and a hidden box counts as unchecked.
  // This keeps a red-letter invoice out of test mode.
  input.TestMode = m_state.invoice.TestInvoiceMode = m_ckPrtTest->isChecked() && m_ckPrtTest->isVisible();
  input.RedLetter = m_state.invoice.RedInvoiceMode;
  const UsedCarFields fields = CollectFields();
  input.Payer = fields.Buyer;
  input.Drawer = fields.Drawer;
  input.ReturnNo = fields.OldInvNo;
  input.ReturnInvNo = fields.OldInvCode;
  // The plate names the one line; it always counts, so that a missing plate
  // is refused by its own check rather than as a missing amount.
  IssueLineInput line;
  line.ItemText = fields.Plate;
  line.ItemSelected = true;
  line.NumText = "1";
  // With a quantity of 1, the unit price and the amount are the same text.
  line.MoneyText = line.PriceText = k7text::TrimBlanks(fields.Price);
  line.TaxItemIndex = m_firstTaxItemIndex;
  input.Lines = {line};
  for (const UsedCarCheck& c : FamilyChecks()) input.FamilyChecks.push_back({c.passes, c.message, c.focusControl});
  const bool isRed = input.RedLetter;
  // The fields are captured by value, so the record is filled from what was read here even if the
  // form changes before the sequence calls this.
  input.FillFamilyFields = [this, fields, isRed](TrecordIn& rec, IssueEnv& env) {
    return FillFamilyFields(fields, isRed, rec, env);
  };
  return input;
}

bool TFrm_ServInvZMESC::FillFamilyFields(const UsedCarFields& fields, bool isRedLetter, TrecordIn& rec, IssueEnv& env) {
  // The used-car record is built apart and just its family fields are copied over, so what the
  // sequence has already put in rec, such as the line's amount, stays. On a refusal rec is not
  // touched.
  TrecordIn used;
  const std::string refusal = FillUsedCarRecord(fields, isRedLetter, used);
  if (!refusal.empty()) {
    // The refusal comes as GBK, but ShowMessage takes UTF-8 and converts it back for the box.
    env.ShowMessage(k7text::GbkToUtf8(refusal));
    return false;
  }
  rec.UserDTLNO = used.UserDTLNO;
  rec.Customer = used.Customer;
  rec.Memo = used.Memo;
  rec.UserName = used.UserName;
  rec.CustomerID = used.CustomerID;
  rec.String9 = used.String9;
  rec.String10 = used.String10;
  rec.FromAddr = used.FromAddr;
  rec.ToAddr = used.ToAddr;
  rec.YBF = used.YBF;
  rec.BZ = used.BZ;
  rec.HTNo = used.HTNo;
  rec.RQ = used.RQ;
  rec.MYFS = used.MYFS;
  // The line's descriptive fields are taken over when both records have a line; otherwise the
  // header fields alone are copied.
  if (!rec.Lines.empty() && !used.Lines.empty()) {
    TInvoiceDTL& d = rec.Lines[0];
    const TInvoiceDTL& u = used.Lines[0];
    d.ItemName = u.ItemName;
    d.ItemNameFull = u.ItemNameFull;
    d.NumDec = u.NumDec;
    d.ItemNum = u.ItemNum;
    d.ItemCode = u.ItemCode;
    d.ProductNo = u.ProductNo;
    d.DtlString2 = u.DtlString2;
    d.ItemUnit = u.ItemUnit;
    d.Discount = u.Discount;
  }
  return true;
}

void TFrm_ServInvZMESC::TakeBackInput(const IssueInput& input) {
  // The sequence drops a line of no amount; the price then reads 0.
  if (!input.Lines.empty() && !input.Lines[0].ItemSelected) m_edmoney1->setText("0");
}

void TFrm_ServInvZMESC::SetInfoText(const QString& text) {
  m_lbInfo->setText(text);
  // The sequence runs inside the button's click, so a queued paint would wait until it ends.
  // Painting at once shows progress while it works.
  m_lbInfo->repaint();
}

QString TFrm_ServInvZMESC::InfoText() const { return m_lbInfo->text(); }

// A field other than the drawer or the original's number leads to the price, the one amount on
// this form.
void TFrm_ServInvZMESC::FocusIssueField(IssueFocus field) {
  QWidget* target = field == IssueFocus::Drawer     ? static_cast<QWidget*>(m_edUserName)
                    : field == IssueFocus::ReturnNo ? static_cast<QWidget*>(m_edReturnNo)
                                                    : static_cast<QWidget*>(m_edmoney1);
  if (target->isEnabled()) target->setFocus();
}

void TFrm_ServInvZMESC::FocusControl(const std::string& objectName) {
  if (objectName == "edAddr") {
    // The market's data are kept in the common information lists: they
    // open, and the market block is read again for the next press.
    if (m_deps.MakeForm) ui::ShowFormModal([this] { return m_deps.MakeForm("TFrm_AllInfo"); });
    ReloadMarket();
    return;
  }
  auto* w = findChild<QWidget*>(QString::fromStdString(objectName));
  // The names come from the family checks and must match the object names given in BuildControls;
  // an unknown or disabled control is passed over.
  if (w != nullptr && w->isEnabled()) w->setFocus();
}

void TFrm_ServInvZMESC::ShowCurInvNo(const QString& invNo) { m_lbPrtInvNo->setText(invNo); }

void TFrm_ServInvZMESC::ShowIssuedCode(const QString& grouped, const QString& dateText) {
  m_lbCheckCode->setText(grouped);
  m_lbInvDate->setText(dateText);
  repaint();
}

std::string TFrm_ServInvZMESC::PayeeText() const { return m_state.invoice.PayeeName; }

void TFrm_ServInvZMESC::ResetAfterIssue() {
  repaint();
  m_CBMFMC1->setEnabled(true);
  m_lbCheckCode->clear();
  // Cleared before the two calls below, which read it, so the form returns to ordinary invoices
  // after a red-letter one. The button's caption has to follow, as btntpClick takes the mode from
  // it.
  m_state.invoice.RedInvoiceMode = false;
  ResetForm();
  ShowRedFields();
  m_btntp->setText(U("红字票"));
}

bool TFrm_ServInvZMESC::HoldsOriginal(const std::string& code, const std::string& number) const {
  // Both texts are padded before comparing, so a number typed as "123" matches the loaded
  // "00000123".
  return m_original.isLoaded && m_original.code == k7text::PadStr(k7text::TrimBlanks(code), "0", "L", 12) &&
         m_original.number == k7text::PadStr(k7text::TrimBlanks(number), "0", "L", 8);
}

int TFrm_ServInvZMESC::StagePrintColumns(const TrecordIn& rec, db::Dataset& stagedHeader) {
  if (!stagedHeader.IsOpen() || stagedHeader.IsEmpty()) return db::kDbError;
  // The company name is read from the staged header itself, so the header needs a current row;
  // without one the method ends with an error above.
  const std::string compName = db::AsText(stagedHeader.Field("Comp_Name"));
  return WriteStagedColumns(stagedHeader, UsedCarPrintColumns(rec, compName, m_state));
}

void TFrm_ServInvZMESC::SetPreviewValues() {
  // Works from CurRecordIn, which therefore has to hold the invoice to be shown;
  // FormIssueEnv::Preview stores it there.
  SetUsedCarSessionValues(m_state.invoice.CurRecordIn, CollectFields(), Market(), m_state);
}

void TFrm_ServInvZMESC::edReturnNoExit() {
  if (!m_state.invoice.RedInvoiceMode) return;
  const std::string numberText = k7text::TrimBlanks(G(m_edReturnNo->text()));
  const std::string codeText = k7text::TrimBlanks(G(m_edReturnInvNo->text()));
  // The lookup waits until both code and number are filled in, whichever is left last.
  if (numberText.empty() || codeText.empty()) return;
  const std::string number = k7text::PadStr(numberText, "0", "L", 8);
  const std::string code = k7text::PadStr(codeText, "0", "L", 12);
  m_edReturnNo->setText(Q(number));
  m_edReturnInvNo->setText(Q(code));
  // Leaving a field again with the same invoice loaded does not repeat the lookup.
  if (HoldsOriginal(code, number)) return;
  // The old original goes before the search, so each early return below leaves none loaded and
  // BtnPrtClick refuses the typed numbers.
  m_original = LoadedOriginal{};
  ui::BusyCursor busy;
  RedLetterUi boxes;
  boxes.Warn = [this](const std::string& textGbk) { Warn(textGbk); };
  boxes.Inform = [](const std::string& textGbk) {
    ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Information);
  };
  // Not on the collector: the typed invoice stands in the buyer's box while
  // the server is asked, and the send log says so.
  boxes.AskingServer = [this](const std::string& paddedCode, const std::string& typedNumber) {
    m_CBMFMC1->setEditText(Q(k7text::PadStr(paddedCode, "0", "L", 20) + " " + typedNumber));
    m_CBMFMC1->setEnabled(false);
    WriteSendLog(k7text::Gbk("未从采集器找到记录"));
  };
  // Declared before the lookup, which receives it by reference when no uploader is configured.
  InvoiceUploader noServer;
  RedLetterOriginal lookup(m_state, m_dm.ADOConnect(), m_deps.Session, m_deps.Business,
                           m_deps.Uploader != nullptr ? *m_deps.Uploader : noServer, std::move(boxes));
  const RedLetterLookup found = lookup.Find(codeText, numberText);
  if (found.outcome == RedLetterOutcome::Cleared) {
    ResetForm();
    return;
  }
  if (found.outcome != RedLetterOutcome::Found) return;
  StoredVehicleFields stored;
  // The invoice may be found while its vehicle fields are not. It is then not shown and not
  // recorded as loaded.
  if (!InvoiceStore(m_dm).FindVehicleFields(found.original.Inv_No, found.original.Invoice_NO, stored)) return;
  ShowOriginal(UsedCarFromOriginal(stored, found.original.Inv_No, found.original.Invoice_NO));
  // Recorded last, because ShowOriginal has just set m_totalFen and the copy must hold that
  // amount.
  m_original = {true, found.code, found.number, m_totalFen};
}

void TFrm_ServInvZMESC::SaveDrawer() {
  // Both done and the destructor call this, and the first call does the writing. A form that was
  // not shown has not read the stored name, so saving would replace it with an empty one.
  if (m_isSaved || !m_isShown) return;
  m_isSaved = true;
  Settings(m_deps.DataRoot).Write(settings::kUserName, G(m_edUserName->text()));
}

void TFrm_ServInvZMESC::done(int result) {
  // Set before the dialog hides, since hiding takes the focus from the current field and would
  // otherwise start its exit rule.
  m_isClosing = true;
  SaveDrawer();
  SetLinesEnabled(true);
  QDialog::done(result);
}

void TFrm_ServInvZMESC::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  // QDialog would close on Escape and the typed invoice would be lost, so the key is dropped here.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace desk
