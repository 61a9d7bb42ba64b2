#include "print/ui/FrmServPreviewZMTY.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "core/Common.h"
#include "core/SessionState.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/KeyboardRules.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "data/InvoiceStore.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PreviewTexts.h"
#include "print/PreviewFlow.h"
#include "print/PrintSetup.h"
#include "print/PrinterFunc.h"
#include "print/RollPrinter.h"
#include "print/ReportFrame.h"
#include "print/ui/FrmMoney1.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrinterChoice.h"
#include "print/ui/PreviewStage.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {
namespace {

using ui::kDataFontPt;
using ui::kFixedTag;

constexpr int kLineLabels = 6;
// The blank the roll's paper keeps around its lines, in pixels.
constexpr int kRollMargin = 8;
// The smallest size the roll's lines are set at to show whole.
constexpr double kRollMinPt = 5;

using ui::GbkToQString;

using ui::U;

// The roll's paper: a byte a column, as the roll printer sets its text (a
// double-byte character takes two columns, an ASCII one one), whatever
// widths the screen's faces give the glyphs: a face of fixed pitch seldom
// holds the ideographs, and the face that draws them sets them narrower or
// wider than two of its columns. The text stays the label's, one line a
// paper line.
class RollPaperLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The columns a line takes on the roll: its GBK bytes.
  static int ColumnsOf(const QString& line) {
    int columns = 0;
    for (const QChar ch : line) columns += ch.unicode() < 0x80 ? 1 : 2;
    return columns;
  }

  // The width of one column in `font`: wide enough for every character of
  // `text` within the columns it takes.
  static int CellOf(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int cell = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    for (const QChar ch : text) {
      if (ch == QLatin1Char('\n')) continue;
      const int columns = ch.unicode() < 0x80 ? 1 : 2;
      cell = std::max(cell, (metrics.horizontalAdvance(ch) + columns - 1) / columns);
    }
    return cell;
  }

  // The room the lines of `text` take in `font`.
  static QSize TextSizeOf(const QFont& font, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    int columns = 0;
    for (const QString& line : lines) columns = std::max(columns, ColumnsOf(line));
    return {columns * CellOf(font, text), QFontMetrics(font).lineSpacing() * static_cast<int>(lines.size())};
  }

  QSize sizeHint() const override {
    if (text().isEmpty()) return QLabel::sizeHint();
    const QSize textSize = TextSizeOf(font(), text());
    const int frameWidth = width() - contentsRect().width();
    const int frameHeight = height() - contentsRect().height();
    return {textSize.width() + 2 * margin() + frameWidth, textSize.height() + 2 * margin() + frameHeight};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The frame and the paper's colour as the style sheet gives them.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const int cell = CellOf(font(), text());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int y = area.top() + metrics.ascent();
    for (const QString& line : text().split(QLatin1Char('\n'))) {
      int x = area.left();
      for (const QChar ch : line) {
        const int width = (ch.unicode() < 0x80 ? 1 : 2) * cell;
        if (!ch.isSpace()) painter.drawText(x + (width - metrics.horizontalAdvance(ch)) / 2, y, QString(ch));
        x += width;
      }
      y += metrics.lineSpacing();
    }
  }
};

StagedPrintTexts PrintTextsOf(const PreviewPrintFields& fields) {
  StagedPrintTexts texts;
  texts.payer = {fields.payer.first, fields.payer.second};
  texts.taxpayer = {fields.taxpayer.first, fields.taxpayer.second};
  texts.remarks = fields.remarks;
  texts.numberCaption = fields.numberCaption;
  texts.priceCaption = fields.priceCaption;
  return texts;
}

}  // namespace

TFrm_ServPreviewZMTY::TFrm_ServPreviewZMTY(TDm_Tax& dm, SessionState& state, QWidget* parent)
    : QDialog(parent), m_flow(dm), m_state(state) {
  BuildForm();
}

void TFrm_ServPreviewZMTY::BuildForm() {
  setObjectName("Frm_ServPreviewZMTY");
  // Enter never issues or voids: not even on a focused OK button.
  setProperty(ui::kEnterPressesNoButton, true);
  setWindowTitle(U("预览"));
  // A dialog of fixed size with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  // The dialog takes its paper's size where the screen has room for it; on
  // a smaller screen the paper scrolls and the buttons below stay in view.
  auto* paperScroll = new ui::FullScrollArea(this);
  paperScroll->setObjectName("PaperScroll");
  layout->addWidget(paperScroll, 1);

  // The picture of the paper form: a light sheet with its printed captions.
  auto* image1 = new QFrame(this);
  image1->setObjectName("Image1");
  image1->setFrameShape(QFrame::Box);
  image1->setStyleSheet(
      "#Image1 { background: #fbf7ec; border: 1px solid #8a6d3b; }"
      "#Image1 QLabel { color: #000; }");
  m_image1 = image1;
  // The roll's own paper: its lines as the roll prints them, a byte a column.
  m_rollPaper = new RollPaperLabel(this);
  m_rollPaper->setObjectName("RollPaper");
  m_rollPaper->setProperty("tag", kFixedTag);
  m_rollPaper->setTextFormat(Qt::PlainText);
  m_rollPaper->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_rollPaper->setMargin(kRollMargin);
  m_rollPaper->setStyleSheet("#RollPaper { background: #ffffff; color: #000; border: 1px solid #8a8a8a; }");
  m_rollPaper->hide();
  auto* papers = new QWidget(this);
  auto* papersLayout = new QVBoxLayout(papers);
  papersLayout->setContentsMargins(0, 0, 0, 0);
  papersLayout->addWidget(image1);
  papersLayout->addWidget(m_rollPaper, 0, Qt::AlignHCenter | Qt::AlignTop);
  paperScroll->setWidget(papers);
  auto* paper = new QGridLayout(image1);
  paper->setHorizontalSpacing(14);
  paper->setVerticalSpacing(4);
  int row = 0;
  auto pair = [&](const char* caption, const QString& valueName, int captionCol, int valueCol, int span) {
    paper->addWidget(AddLabel(QString(), U(caption), kFixedTag), row, captionCol);
    paper->addWidget(AddLabel(valueName), row, valueCol, 1, span);
  };

  QLabel* title = AddLabel("lbTitle", U("国家税务局通用机打发票"), kFixedTag);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("font-size: 16pt; font-weight: bold; color: #8a2a1b;");
  paper->addWidget(title, row++, 0, 1, 5);
  QLabel* shortTitle = AddLabel("lbSTitle", U("通用机打发票"), kFixedTag);
  shortTitle->setAlignment(Qt::AlignCenter);
  paper->addWidget(shortTitle, row++, 0, 1, 5);
  paper->addWidget(AddLabel("lbInvDate"), row, 0);
  paper->addWidget(AddLabel("lbTradeName"), row, 1, 1, 2);
  paper->addWidget(AddLabel("lbPrtTest1"), row++, 3, 1, 2);
  pair("机打号码", "lbPrtInvNo", 0, 1, 2);
  pair("机器编号", "lbMacNo", 3, 4, 1);
  ++row;
  pair("付款单位(个人)", "lbPayUser1", 0, 1, 4);
  ++row;
  paper->addWidget(AddLabel("lbPayUser2"), row++, 1, 1, 4);

  paper->addWidget(AddLabel(QString(), U("品名及规格"), kFixedTag), row, 0);
  paper->addWidget(AddLabel(QString(), U("单    位"), kFixedTag), row, 1);
  m_lbNumber = AddLabel("lbNumber", U("数   量"), kFixedTag);
  m_lbPrice = AddLabel("lbPrice", U("单   价"), kFixedTag);
  QLabel* moneyCaption = AddLabel(QString(), U("金    额"), kFixedTag);
  // The column captions sit over the right-aligned figures.
  for (QLabel* caption : {m_lbNumber, m_lbPrice, moneyCaption})
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  paper->addWidget(m_lbNumber, row, 2);
  paper->addWidget(m_lbPrice, row, 3);
  paper->addWidget(moneyCaption, row++, 4);
  for (int i = 1; i <= kLineLabels; ++i, ++row) {
    const QString n = QString::number(i);
    QLabel* item = AddLabel("lbItem" + n, QString(), i);
    item->setMinimumWidth(260);
    paper->addWidget(item, row, 0);
    paper->addWidget(AddLabel("LBUNIT" + n, QString(), i), row, 1);
    const char* right[] = {"labNum", "labPrice", "lbMoney"};
    for (int k = 0; k < 3; ++k) {
      QLabel* value = AddLabel(right[k] + n, QString(), i);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      value->setMinimumWidth(90);
      paper->addWidget(value, row, 2 + k);
    }
  }
  pair("合计金额(大写)", "lbTransMoney", 0, 1, 2);
  pair("￥", "lbTotalMoney", 3, 4, 1);
  ++row;
  pair("收款单位", "lbCompname1", 0, 1, 4);
  ++row;
  paper->addWidget(AddLabel("lbCompname2"), row++, 1, 1, 4);
  pair("纳税人识别号", "lbTaxNo", 0, 1, 4);
  ++row;
  pair("防 伪 码", "lbCheckCode", 0, 1, 4);
  ++row;
  pair("备注：", "lbMark1", 0, 1, 4);
  ++row;
  paper->addWidget(AddLabel("lbmark2"), row++, 1, 1, 4);
  paper->addWidget(AddLabel("lbmark3"), row++, 1, 1, 4);
  pair("开票人", "lbUserName", 0, 1, 2);
  pair("收款人", "LbPayee", 3, 4, 1);
  ++row;

  m_lbFeipiao = AddLabel("lbFeipiao", U("作废当前发票？？？"), kFixedTag);
  m_lbFeipiao->setStyleSheet("color: red; font-weight: bold; font-size: 14pt;");
  m_lbFeipiao->hide();
  layout->addWidget(m_lbFeipiao);

  m_label4 = AddLabel("Label4", U("选择打印机："), kFixedTag);
  m_lbInfo = AddLabel("lbInfo");
  const ui::PreviewButtonRow buttons = ui::MakePreviewButtonRow(this, m_label4, m_lbInfo);
  m_comboBox1 = buttons.printers;
  m_btnOK = buttons.ok;
  m_btnCancel = buttons.cancel;
  m_btnPrt = buttons.print;
  m_btnClose = buttons.close;
  layout->addWidget(buttons.panel);
  connect(m_btnOK, &QPushButton::clicked, this, &TFrm_ServPreviewZMTY::btnOKClick);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_btnPrt, &QPushButton::clicked, this, &TFrm_ServPreviewZMTY::BtnPrtClick);
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_ServPreviewZMTY::BtnCloseClick);
}

QLabel* TFrm_ServPreviewZMTY::AddLabel(const QString& name, const QString& fixedText, int tag) {
  auto* label = new QLabel(fixedText, this);
  if (!name.isEmpty()) label->setObjectName(name);
  label->setProperty("tag", tag);
  return label;
}

QLabel* TFrm_ServPreviewZMTY::Label(const QString& name) const { return findChild<QLabel*>(name); }

void TFrm_ServPreviewZMTY::SetText(const QString& labelName, const std::string& textGbk) {
  if (QLabel* label = Label(labelName)) label->setText(GbkToQString(textGbk));
}

void TFrm_ServPreviewZMTY::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

void TFrm_ServPreviewZMTY::FormShow() {
  const std::string& dataRoot = m_flow.DataRoot();
  // The staged rows may have been written since they were last read.
  m_flow.Reopen();
  const auto [numberCaption, priceCaption] = ColumnCaptions(m_flow.IsNumPriceSwapped());
  m_lbNumber->setText(GbkToQString(numberCaption));
  m_lbPrice->setText(GbkToQString(priceCaption));
  for (QLabel* l : findChildren<QLabel*>()) {
    if (l->property("tag").toInt() == kFixedTag) continue;
    l->clear();
    QFont f = l->font();
    f.setPointSize(kDataFontPt);
    l->setFont(f);
  }

  const bool isVoidStage = IsVoidStage();
  const bool isConfirmOrVoid = !IsStaged() || isVoidStage;
  m_comboBox1->clear();
  // The print stage shows a staged invoice of the page printer (the reprint
  // sends a roll invoice to the roll without it), whatever printer the
  // session's trade type uses.
  const bool isRollWorkstation = m_state.printer.UseRollPrinter == 1 && isConfirmOrVoid;
  if (isRollWorkstation) {
    m_label4->setText(U("您将要往微型票据打印机发送数据！"));
    m_comboBox1->hide();
  } else {
    m_comboBox1->addItems(ui::PagePrinterNames(dataRoot));
    const int at = m_comboBox1->findText(ui::CurrentPagePrinter(dataRoot));
    if (at >= 0) m_comboBox1->setCurrentIndex(at);
    m_comboBox1->setVisible(!isVoidStage);
  }
  m_btnOK->setVisible(isConfirmOrVoid);
  m_btnCancel->setVisible(isConfirmOrVoid);
  m_btnPrt->setVisible(!isConfirmOrVoid);
  m_btnClose->setVisible(!isConfirmOrVoid);
  m_label4->setVisible(!isVoidStage);
  m_lbFeipiao->setVisible(isVoidStage);
  if (IsStaged()) {
    ShowFromTempInvoice();
  } else {
    ShowFromRecord();
  }
  // The roll shows its own lines; a page shows what it prints.
  const bool isOnRoll = isRollWorkstation && ShowRollPaper(isVoidStage);
  m_image1->setVisible(!isOnRoll);
  m_rollPaper->setVisible(isOnRoll);
  if (isOnRoll) {
    // The picture is not what this invoice prints on.
    for (QLabel* l : m_image1->findChildren<QLabel*>()) {
      if (l->property("tag").toInt() != kFixedTag) l->clear();
    }
  } else {
    m_rollPaper->clear();
    ui::ShowLabelsAsPrinted(*this, m_flow, PrintJob().tradeType, GeneralPaperLabels(), !isVoidStage);
  }
  // The filled paper shows whole where the screen has room for it (a
  // window's first size would be cut to two thirds of the screen); on a
  // smaller screen it scrolls, the buttons below staying in view.
  if (auto* paperScroll = findChild<QScrollArea*>("PaperScroll")) {
    const QScreen* shown = screen();
    const QSize room = shown != nullptr ? shown->availableGeometry().size() - QSize(40, 140) : QSize(800, 500);
    paperScroll->setMinimumSize(paperScroll->sizeHint().boundedTo(room));
  }
  if (layout() != nullptr) layout()->activate();
  resize(size().expandedTo(sizeHint()));
}

void TFrm_ServPreviewZMTY::ShowFromRecord() {
  const size_t count = static_cast<size_t>(std::max(0, std::atoi(m_invoice.Record.LineCount.c_str())));
  for (size_t i = 1; i <= count && i <= kLineLabels && i <= m_invoice.Record.Lines.size(); ++i) {
    const TInvoiceDTL& line = m_invoice.Record.Lines[i - 1];
    const QString n = QString::number(i);
    SetText("lbItem" + n, base::text::TrimSpaces(line.ItemName));
    if (RecordFen(line.ItemMoney) == 0) continue;
    SetText("labNum" + n, RecordQuantityText(RecordQuantity(line.ItemNum, line.NumDec)));
    SetText("labPrice" + n, RecordFenText(line.ItemPrice));
    SetText("LBUNIT" + n, base::text::TrimSpaces(line.ItemUnit));
    SetText("lbMoney" + n, (m_invoice.RedLetter ? "-" : "") + RecordFenText(line.ItemMoney));
  }
  SetText("lbTransMoney", m_invoice.AmountInWords);
  PreviewDiscountRow discount;
  if (!m_invoice.Record.Lines.empty() && MakeDiscountRow(m_invoice.Record.Lines[0], m_invoice.RedLetter, discount)) {
    SetText("lbItem2", base::text::Gbk("折扣"));
    SetText("labNum2", discount.rate);
    SetText("labPrice2", discount.amount);
    SetText("lbMoney2", discount.amount);
  }
  Label("lbTitle")->setText(GbkToQString(InvoiceTitle(m_state.invoice.RegionTitle)));
  Label("lbSTitle")->setText(GbkToQString(InvoiceShortTitle(m_state.invoice.RegionTitle)));
  SetText("lbInvDate", MacDateText(m_state.taxpayer.CurrUserMacTime.MacTime));
  SetText("lbTotalMoney", FenText(m_invoice.TotalFen));
  SetText("lbPrtInvNo", m_invoice.InvNo);
  SetText("lbTaxNo", m_state.taxpayer.TaxNo);
  SetText("lbMacNo", base::text::LastTwelve(m_state.taxpayer.MachineNo));
  SetText("lbUserName", m_invoice.DrawerName);
  SetText("LbPayee", m_invoice.PayeeName);
  SetText("lbMark1", m_invoice.RemarkLines[0]);
  SetText("lbmark2", m_invoice.RemarkLines[1]);
  SetText("lbmark3", m_invoice.RemarkLines[2]);
  // The payer and the taxpayer show whole, as their items print them.
  SetText("lbPayUser1", base::text::TrimRightSpaces(m_invoice.Record.Customer));
  SetText("lbTradeName",
          base::text::TrimSpaces(m_invoice.Record.CustomerID) + base::text::TrimSpaces(m_invoice.Record.String9));
  SetText("lbCompname1", base::text::TrimRightSpaces(m_state.taxpayer.TaxpayerName));
  if (m_invoice.TestMode) Label("lbPrtTest1")->setText(U("测试票，不可报销！"));
}

void TFrm_ServPreviewZMTY::ShowFromTempInvoice() {
  const StagedPreviewInvoice staged = m_flow.ReadStaged();
  size_t i = 1;
  for (auto line = staged.lines.begin(); line != staged.lines.end() && i <= kLineLabels; ++line, ++i) {
    const QString n = QString::number(i);
    SetText("lbItem" + n, line->itemName);
    if (line->moneyFen == 0) continue;
    // The staged amounts of a red-letter invoice carry their sign already.
    SetText("lbMoney" + n, FenText(line->moneyFen));
    SetText("labNum" + n, StagedQuantityText(line->numText, line->num));
    SetText("labPrice" + n, FenText(line->priceFen));
    SetText("LBUNIT" + n, line->unit);
  }
  // The same title as the invoice had when it was issued.
  Label("lbTitle")->setText(GbkToQString(InvoiceTitle(m_state.invoice.RegionTitle)));
  Label("lbSTitle")->setText(GbkToQString(InvoiceShortTitle(m_state.invoice.RegionTitle)));
  if (!staged.hasHead) return;
  const StagedPreviewHead& head = staged.head;
  SetText("lbInvDate", FormatPrintDate(0, head.invoiceDate, 0));
  SetText("lbCheckCode", head.checkCode);
  SetText("lbTransMoney", head.amountInWords);
  SetText("lbTotalMoney", FenText(head.moneyFen));
  SetText("lbPrtInvNo", head.invoiceNo);
  SetText("lbMacNo", head.macNo.size() > 4 ? head.macNo.substr(4, 12) : std::string());
  SetText("lbUserName", head.userName);
  SetText("LbPayee", head.payee);
  SetText("lbTradeName", base::text::TrimSpaces(head.customerId) + base::text::TrimSpaces(head.string9));

  const PreviewPrintFields fields =
      MakePreviewPrintFields(head.customer, head.compName, head.memo1, m_flow.IsNumPriceSwapped());
  // The staged row keeps the names over two lines for layouts that print
  // them so; the page prints the payer and the taxpayer whole, and so does
  // the preview.
  SetText("lbPayUser1", base::text::TrimRightSpaces(head.customer));
  SetText("lbCompname1", base::text::TrimRightSpaces(head.compName));
  SetText("lbMark1", fields.remarks[0]);
  SetText("lbmark2", fields.remarks[1]);
  SetText("lbmark3", fields.remarks[2]);
  // The page layout prints these columns; a page printed without them would
  // lack the payer and the remarks, so a failed write stops the print.
  if (m_flow.WritePrintTexts(PrintTextsOf(fields)) != db::kDbOk) {
    m_btnPrt->setEnabled(false);
    ui::ShowMessage(m_flow.LastErrorText(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Error);
  }
  SetText("lbTaxNo", head.taxNo);
  if (PrintJob().isTestMode) Label("lbPrtTest1")->setText(U("测试票，不可报销！"));
}

bool TFrm_ServPreviewZMTY::ShowRollPaper(bool isVoidStage) {
  const PrinterSessionValues workstation = CurrentPrinterSessionValues(m_state);
  StagedPreviewInvoice staged;
  InvoicePrinter printer;
  if (isVoidStage) {
    staged = m_flow.ReadStaged();
    printer = PrinterOfInvoice(m_state.taxpayer.CurTradeType, staged.head.invCode, workstation);
  } else {
    // The invoice as its staging will hold it, issued at the collector's
    // clock as last read; its tax-control code comes with the issue.
    InvoiceToStage toStage = InvoiceToStageOf(m_invoice, m_state);
    toStage.recordOut.InvDateTime = m_state.taxpayer.CurrUserMacTime.MacTime;
    if (!StagedAsWritten(toStage, staged)) staged = StagedPreviewInvoice{};
    if (!m_invoice.TestMode) staged.head.checkCode.clear();
    printer = PrinterOfInvoice(m_invoice.TradeType, m_invoice.InvCode, workstation);
  }
  if (!printer.isRoll) return false;
  RollPrinterValues values = printer.roll;
  // The roll takes the price swap from the settings file, as its print does.
  values.NumPrice = m_flow.IsNumPriceSwapped() ? 1 : 0;
  const std::vector<std::string> paper = RollPaperText(RollInvoiceLines(staged, values, printer.isNarrow));
  QStringList lines;
  for (const std::string& line : paper) lines << GbkToQString(line);
  m_rollPaper->setText(lines.join('\n'));
  // Set in a face of fixed pitch at the largest size, down to the smallest,
  // at which every line shows whole, a byte a column, within the room the
  // screen leaves.
  const QScreen* shown = screen();
  const QSize room = (shown != nullptr ? shown->availableGeometry().size() - QSize(40, 140) : QSize(800, 500)) -
                     QSize(4 * kRollMargin, 4 * kRollMargin);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  for (double pt = kDataFontPt; pt >= kRollMinPt; pt -= 0.5) {
    font.setPointSizeF(pt);
    const QSize size = RollPaperLabel::TextSizeOf(font, m_rollPaper->text());
    if (size.width() <= room.width() && size.height() <= room.height()) break;
  }
  m_rollPaper->setFont(font);
  m_rollPaper->updateGeometry();
  return true;
}

void TFrm_ServPreviewZMTY::btnOKClick() {
  if (IsVoidStage()) {
    accept();
    return;
  }
  if (ui::ConfirmPreviewPaper(m_state, {m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose})) accept();
}

void TFrm_ServPreviewZMTY::BtnPrtClick() {
  if (ui::PrintStagedPreview(m_flow, PrintJob(), {m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose}, m_lastPdfPath)) {
    done(QDialog::Rejected);
  }
}

void TFrm_ServPreviewZMTY::keyPressEvent(QKeyEvent* event) {
  const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!isEnter) {
    QDialog::keyPressEvent(event);
    return;
  }
  ui::PreviewEnter({m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose});
  event->accept();
}

}  // namespace desk
