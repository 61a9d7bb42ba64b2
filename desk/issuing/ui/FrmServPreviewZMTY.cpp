/*
 * Shows an invoice on screen before it is printed or voided and lets the operator accept or
 * cancel. The constructor lays out named labels, and the first show runs FormShow, which blanks
 * the data labels and picks the stage from the shared session flags PreviewPrintStage and
 * VoidPreviewMode. In the confirm stage the labels are then filled from CurRecordIn and other
 * session values, so those must be set before the dialog is shown. In the other stages FormShow
 * leaves the data labels blank, and text put there before the first show is lost.
 */
#include "issuing/ui/FrmServPreviewZMTY.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "core/Common.h"
#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "issuing/ui/FrmMoney1.h"

namespace desk {
namespace {

constexpr int kFixedTag = 255;
using ui::GbkToQString;

// Rounds before formatting because %.2f alone works on the binary value: 2.675 is stored slightly
// low and would print as 2.67.
QString Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", RoundHalfUp(-2, v));
  return QString::fromLatin1(buf);
}

// Strips spaces only, and text that is all blank becomes empty. Working by bytes is fine for GBK,
// since the second byte of a character is never a space.
std::string TrimGbk(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

double Digits(const std::string& s) { return s.empty() ? 0.0 : std::atof(s.c_str()); }

}  // namespace

TFrm_ServPreviewZMTY::TFrm_ServPreviewZMTY(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_ServPreviewZMTY");
  setWindowTitle(QString::fromUtf8("预览"));
  auto* layout = new QVBoxLayout(this);
  auto* paper = new QGridLayout;
  layout->addLayout(paper);
  int row = 0;
  // A value spans four columns so that it lines up with the five-column line table. A null value
  // leaves the caption alone on its row.
  auto put = [&](QLabel* caption, QLabel* value) {
    paper->addWidget(caption, row, 0);
    if (value) paper->addWidget(value, row, 1, 1, 4);
    ++row;
  };
  put(AddLabel("lbTitle", QString()), nullptr);
  put(AddLabel("fixPay", QString::fromUtf8("付款单位(个人)")), AddLabel("lbPayUser1"));
  put(AddLabel("fixPay2", QString()), AddLabel("lbPayUser2"));
  put(AddLabel("fixTrade", QString::fromUtf8("纳税人识别号")), AddLabel("lbTradeName"));
  put(AddLabel("fixNo", QString::fromUtf8("机打号码")), AddLabel("lbPrtInvNo"));
  put(AddLabel("fixMac", QString::fromUtf8("机器编号")), AddLabel("lbMacNo"));
  paper->addWidget(AddLabel("fixItem", QString::fromUtf8("品名及规格")), row, 0);
  paper->addWidget(AddLabel("fixUnit", QString::fromUtf8("单    位")), row, 1);
  paper->addWidget(AddLabel("lbNumber", QString::fromUtf8("数   量")), row, 2);
  paper->addWidget(AddLabel("lbPrice", QString::fromUtf8("单   价")), row, 3);
  paper->addWidget(AddLabel("fixMoney", QString::fromUtf8("金    额")), row, 4);
  ++row;
  // The suffixes 1 to 6 are how ShowFromRecord finds these labels again, so its limit of six must
  // change together with this loop.
  for (int i = 1; i <= 6; ++i, ++row) {
    const QString n = QString::number(i);
    paper->addWidget(AddLabel("lbItem" + n), row, 0);
    paper->addWidget(AddLabel("LBUNIT" + n), row, 1);
    paper->addWidget(AddLabel("labNum" + n), row, 2);
    paper->addWidget(AddLabel("labPrice" + n), row, 3);
    paper->addWidget(AddLabel("lbMoney" + n), row, 4);
  }
  put(AddLabel("fixWords", QString::fromUtf8("合计金额(大写)")), AddLabel("lbTransMoney"));
  put(AddLabel("fixYuan", QString::fromUtf8("￥")), AddLabel("lbTotalMoney"));
  put(AddLabel("fixComp", QString::fromUtf8("收款单位")), AddLabel("lbCompname1"));
  put(AddLabel("fixComp2", QString()), AddLabel("lbCompname2"));
  put(AddLabel("fixTax", QString::fromUtf8("纳税人识别号")), AddLabel("lbTaxNo"));
  put(AddLabel("fixDate", QString()), AddLabel("lbInvDate"));
  put(AddLabel("fixCode", QString::fromUtf8("防 伪 码")), AddLabel("lbCheckCode"));
  put(AddLabel("fixMark", QString::fromUtf8("备注：")), AddLabel("lbMark1"));
  put(AddLabel("fixMark2", QString()), AddLabel("lbmark2"));
  put(AddLabel("fixMark3", QString()), AddLabel("lbmark3"));
  put(AddLabel("fixUser", QString::fromUtf8("开票人")), AddLabel("lbUserName"));
  put(AddLabel("fixPayee", QString::fromUtf8("收款人")), AddLabel("LbPayee"));
  put(AddLabel("lbPrtTest1"), nullptr);
  m_lbFeipiao = AddLabel("lbFeipiao", QString::fromUtf8("作废当前发票？？？"));
  m_lbFeipiao->setStyleSheet("color: red; font-weight: bold;");
  m_lbFeipiao->hide();
  layout->addWidget(m_lbFeipiao);

  auto* panel = new QHBoxLayout;
  m_label4 = AddLabel("Label4", QString::fromUtf8("选择打印机："));
  m_comboBox1 = new QComboBox(this);
  m_comboBox1->setObjectName("ComboBox1");
  m_btnOK = new QPushButton(QString::fromUtf8("确定[&O]"), this);
  m_btnOK->setObjectName("btnOK");
  m_btnCancel = new QPushButton(QString::fromUtf8("取消[&C]"), this);
  m_btnCancel->setObjectName("BtnCancel");
  m_btnPrt = new QPushButton(QString::fromUtf8("打印[&P]"), this);
  m_btnPrt->setObjectName("BtnPrt");
  m_btnPrt->setToolTip(QString::fromUtf8("点此按钮将预览的发票数据发送到打印机"));
  // Both cancel buttons use the C shortcut. They do not clash because FormShow shows only one of
  // the two pairs at a time.
  m_btnClose = new QPushButton(QString::fromUtf8("取消[&C]"), this);
  m_btnClose->setObjectName("BtnClose");
  for (QWidget* w : std::initializer_list<QWidget*>{m_label4, m_comboBox1, m_btnOK, m_btnCancel, m_btnPrt, m_btnClose})
    panel->addWidget(w);
  layout->addLayout(panel);
  // No button is a default button: Enter must not accept the preview.
  for (QPushButton* b : {m_btnOK, m_btnCancel, m_btnPrt, m_btnClose}) {
    // Qt turns autoDefault on for buttons inside a dialog, so clearing the default flag alone
    // would still let a focused button take Enter.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(m_btnOK, &QPushButton::clicked, this, &TFrm_ServPreviewZMTY::btnOKClick);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_ServPreviewZMTY::BtnCloseClick);
}

// The tag decides whether FormShow wipes the label. A label with starting text is fixed, and so is
// an empty one named fix..., such as fixPay2; lbPrtTest1 starts empty and counts as data.
QLabel* TFrm_ServPreviewZMTY::AddLabel(const QString& name, const QString& fixedText) {
  auto* label = new QLabel(fixedText, this);
  label->setObjectName(name);
  // Captions keep their text at show; every other label is data.
  const bool fixed = !fixedText.isEmpty() || name.startsWith("fix") || name == "lbTitle";
  label->setProperty("tag", fixed ? kFixedTag : 0);
  return label;
}

// Gives null for an unknown name, and the callers use the result unchecked. Names must match the
// constructor exactly, including case, as in LBUNIT1.
QLabel* TFrm_ServPreviewZMTY::Label(const QString& name) const { return findChild<QLabel*>(name); }

void TFrm_ServPreviewZMTY::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_isShown) {
    m_isShown = true;
    FormShow();
  }
}

void TFrm_ServPreviewZMTY::FormShow() {
  for (QLabel* l : findChildren<QLabel*>())
    if (l->property("tag").toInt() != kFixedTag) l->clear();
  // Both flags set means void, only PreviewPrintStage means print, and PreviewPrintStage off means
  // confirm whatever VoidPreviewMode says.
  const bool voidStage = PreviewPrintStage && VoidPreviewMode;
  const bool confirmOrVoid = !PreviewPrintStage || VoidPreviewMode;
  m_comboBox1->clear();
  if (UseRollPrinter == 1) {
    m_label4->setText(QString::fromUtf8("您将要往微型票据打印机发送数据！"));
    m_comboBox1->hide();
  } else {
    const QString current = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) m_comboBox1->addItem(name);
    const int at = m_comboBox1->findText(current);
    // If the default printer is not in the list, the first entry stays selected.
    if (at >= 0) m_comboBox1->setCurrentIndex(at);
    m_comboBox1->setVisible(!voidStage);
  }
  m_btnOK->setVisible(confirmOrVoid);
  m_btnCancel->setVisible(confirmOrVoid);
  m_btnPrt->setVisible(!confirmOrVoid);
  m_btnClose->setVisible(!confirmOrVoid);
  m_label4->setVisible(!voidStage);
  m_lbFeipiao->setVisible(voidStage);
  if (!PreviewPrintStage) ShowFromRecord();
}

void TFrm_ServPreviewZMTY::ShowFromRecord() {
  const int count = std::atoi(CurRecordIn.LineCount.c_str());
  // Stops at the smallest of the stated count, the six rows and the lines held: a count of 8 with
  // 5 lines shows five. A blank count reads as 0 and shows none.
  for (int i = 1; i <= count && i <= 6 && static_cast<size_t>(i) <= CurRecordIn.Lines.size(); ++i) {
    const TInvoiceDTL& line = CurRecordIn.Lines[static_cast<size_t>(i - 1)];
    const QString n = QString::number(i);
    std::string name = TrimGbk(line.ItemName), head;
    TakeHeadDBCS(40, name, head);
    Label("lbItem" + n)->setText(GbkToQString(head));
    // A line without an amount shows its name only; its other cells stay blank from the clearing
    // in FormShow.
    if (Digits(line.ItemMoney) == 0) continue;
    const int dec = std::atoi(line.NumDec.c_str());
    // The quantity is stored as a whole number with its decimals apart: ItemNum 1500 with NumDec 3
    // gives 1.5.
    const double qty = Digits(line.ItemNum) / std::pow(10.0, dec);
    // At 0.00001 or below, eight fixed decimals are used, giving 0.00001000 where the general
    // format would give 1e-05.
    Label("labNum" + n)->setText(qty <= 0.00001 ? QString::asprintf("%.8f", qty) : QString::number(qty, 'g', 15));
    Label("labPrice" + n)->setText(Fixed2(Digits(line.ItemPrice) / 100));
    Label("LBUNIT" + n)->setText(GbkToQString(TrimGbk(line.ItemUnit)));
    // Amounts are in hundredths, so 12345 shows as 123.45, or as -123.45 in red-letter mode, where
    // the sign is added here.
    Label("lbMoney" + n)->setText((RedInvoiceMode ? "-" : "") + Fixed2(Digits(line.ItemMoney) / 100));
  }
  Label("lbTransMoney")->setText(GbkToQString(AmountInWords));
  // Unlike the line amounts, the total is neither divided by 100 nor given a sign here.
  Label("lbTotalMoney")->setText(Fixed2(InvTotalMoney));
  Label("lbPrtInvNo")->setText(QString::fromStdString(CurInvNo));
  Label("lbTaxNo")->setText(QString::fromStdString(TaxNo));
  // Keeps the last 12 characters, so a 15-character number loses its first three. The length test
  // keeps the subtraction from wrapping below zero on shorter ones.
  Label("lbMacNo")->setText(QString::fromStdString(MachineNo.size() > 12 ? MachineNo.substr(MachineNo.size() - 12) : MachineNo));
  Label("lbUserName")->setText(GbkToQString(DrawerName));
  // Works on a copy because the splitting goes through the same variable twice, first for the
  // upper payer row and then for the lower, and the record must stay whole.
  std::string payer = CurRecordIn.Customer, part;
  TakeHeadDBCS(40, payer, part);
  Label("lbPayUser1")->setText(GbkToQString(TrimGbk(part)));
  TakeHeadDBCS(55, payer, part);
  Label("lbPayUser2")->setText(GbkToQString(TrimGbk(part)));
  Label("lbTradeName")->setText(GbkToQString(TrimGbk(CurRecordIn.CustomerID) + TrimGbk(CurRecordIn.String9)));
  if (TestInvoiceMode) Label("lbPrtTest1")->setText(QString::fromUtf8("测试票，不可报销！"));
}

void TFrm_ServPreviewZMTY::btnOKClick() {
  // Voiding is accepted at once, without the number check below.
  if (PreviewPrintStage && VoidPreviewMode) {
    accept();
    return;
  }
  // The paper in the printer must carry this invoice's number first.
  if (!ui::ShowFormModal([] { return std::unique_ptr<QDialog>(new TFrm_Money1(nullptr)); })) return;
  accept();
}

// In the print stage Enter presses print, or close when print is disabled. Other keys keep the
// standard dialog behaviour, so Escape still rejects.
void TFrm_ServPreviewZMTY::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Enter accepts nothing in the confirm and void stages.
  if (m_btnPrt->isVisible() && m_btnPrt->isEnabled()) m_btnPrt->click();
  else if (m_btnClose->isVisible()) m_btnClose->click();
  // Enter is consumed even when no button was pressed, so it does not travel on to a parent
  // widget.
  event->accept();
}

}  // namespace desk
