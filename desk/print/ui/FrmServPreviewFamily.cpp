#include "print/ui/FrmServPreviewFamily.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/TradeTypeProfile.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/KeyboardRules.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "print/ui/PrinterChoice.h"
#include "print/ui/PreviewStage.h"
#include "text/Gbk.h"

namespace desk {
namespace {

using ui::kDataFontPt;
using ui::kFixedTag;

using ui::GbkToQString;

using ui::U;

}  // namespace

TFrm_ServPreviewFamily::TFrm_ServPreviewFamily(InvoiceFamily family, TDm_Tax& dm, SessionState& state, QWidget* parent)
    : QDialog(parent), m_family(family), m_flow(dm), m_state(state) {
  BuildForm();
}

QLabel* TFrm_ServPreviewFamily::AddLabel(const QString& name, const QString& fixedText, bool isFixed, int tag) {
  auto* label = new QLabel(fixedText, this);
  if (!name.isEmpty()) label->setObjectName(name);
  label->setProperty("tag", isFixed ? kFixedTag : tag);
  return label;
}

void TFrm_ServPreviewFamily::BuildForm() {
  const PreviewFamilyDesc& desc = FamilyDesc(m_family);
  setObjectName(U(desc.objectName));
  // Enter never issues or voids: not even on a focused OK button.
  setProperty(ui::kEnterPressesNoButton, true);
  setWindowTitle(U("预览"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  // The dialog takes its paper's size where the screen has room for it; on
  // a smaller screen the paper scrolls and the buttons below stay in view.
  m_paperScroll = new ui::FullScrollArea(this);
  m_paperScroll->setObjectName("PaperScroll");
  layout->addWidget(m_paperScroll, 1);

  // The picture of the blank paper form with the data labels on it.
  auto* image1 = new QFrame(this);
  image1->setObjectName("Image1");
  image1->setFrameShape(QFrame::Box);
  image1->setStyleSheet(
      "#Image1 { background: #f4f8ee; border: 1px solid #5b7a3a; }"
      "#Image1 QLabel { color: #000; }");
  m_paperScroll->setWidget(image1);
  auto* paper = new QGridLayout(image1);
  paper->setHorizontalSpacing(12);
  paper->setVerticalSpacing(4);
  auto* heading = new QLabel(U(desc.paperTitle), image1);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet("font-size: 12pt; color: #5b7a3a;");
  heading->setProperty("tag", kFixedTag);
  paper->addWidget(heading, 0, 0, 1, std::max(1, desc.columns));
  for (const PreviewCell& cell : desc.cells) {
    if (!cell.printField.empty()) {
      // The labels of an item line go by their stem, one entry for them all.
      const std::string_view name = cell.name;
      const bool isLine = cell.lineNo > 0;
      const std::string_view label = isLine ? name.substr(0, name.find_last_not_of("0123456789") + 1) : name;
      m_paperLabels.push_back({label, cell.printField, isLine});
    }
    QLabel* label = AddLabel(U(cell.name), U(cell.caption), cell.isFixed, cell.lineNo);
    if (cell.name == "lbTitle") label->setStyleSheet("font-size: 16pt; font-weight: bold; color: #8a2a1b;");
    if (cell.name == "lbTitle" || cell.name == "lbSTitle") label->setAlignment(Qt::AlignCenter);
    if (cell.lineNo > 0 && cell.name.rfind("lbItem", 0) == 0) label->setMinimumWidth(220);
    paper->addWidget(label, cell.row + 1, cell.column, 1, cell.span);
  }

  m_lbFeipiao = AddLabel("lbFeipiao", U("作废当前发票？？？"), true);
  m_lbFeipiao->setStyleSheet("color: red; font-weight: bold; font-size: 14pt;");
  m_lbFeipiao->hide();
  layout->addWidget(m_lbFeipiao);

  m_label4 = AddLabel("Label4", U("选择打印机："), true);
  m_lbInfo = AddLabel("lbInfo", QString(), false);
  const ui::PreviewButtonRow buttons = ui::MakePreviewButtonRow(this, m_label4, m_lbInfo);
  m_comboBox1 = buttons.printers;
  m_btnOK = buttons.ok;
  m_btnCancel = buttons.cancel;
  m_btnPrt = buttons.print;
  m_btnClose = buttons.close;
  layout->addWidget(buttons.panel);
  connect(m_btnOK, &QPushButton::clicked, this, &TFrm_ServPreviewFamily::btnOKClick);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_btnPrt, &QPushButton::clicked, this, &TFrm_ServPreviewFamily::BtnPrtClick);
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_ServPreviewFamily::BtnCloseClick);
}

QLabel* TFrm_ServPreviewFamily::Label(const QString& name) const { return findChild<QLabel*>(name); }

void TFrm_ServPreviewFamily::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

void TFrm_ServPreviewFamily::ShowTexts(const LabelTexts& texts) {
  for (const auto& [name, text] : texts) {
    if (QLabel* label = Label(U(name))) label->setText(GbkToQString(text));
  }
}

void TFrm_ServPreviewFamily::FormShow() {
  const std::string& dataRoot = m_flow.DataRoot();
  // The staged rows may have been written since they were last read.
  m_flow.Reopen();
  const bool isSwapped = m_flow.IsNumPriceSwapped();
  const bool isVehicle = FamilyRowOf(m_family).isPreviewOnWindowColour;
  for (QLabel* l : findChildren<QLabel*>()) {
    if (l->property("tag").toInt() == kFixedTag) continue;
    l->clear();
    QFont f = l->font();
    f.setPointSize(kDataFontPt);
    l->setFont(f);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, isVehicle ? palette().color(QPalette::Window) : QColor("#f4f8ee"));
    l->setPalette(p);
  }
  const bool isVoidStage = IsVoidStage();
  const bool isConfirmOrVoid = !IsStaged() || isVoidStage;
  m_comboBox1->clear();
  m_comboBox1->addItems(ui::PagePrinterNames(dataRoot));
  const int at = m_comboBox1->findText(ui::CurrentPagePrinter(dataRoot));
  if (at >= 0) m_comboBox1->setCurrentIndex(at);
  m_comboBox1->setVisible(!isVoidStage);
  m_label4->setVisible(!isVoidStage);
  m_btnOK->setVisible(isConfirmOrVoid);
  m_btnCancel->setVisible(isConfirmOrVoid);
  m_btnPrt->setVisible(!isConfirmOrVoid);
  m_btnClose->setVisible(!isConfirmOrVoid);
  m_lbFeipiao->setVisible(isVoidStage);
  if (IsStaged()) {
    ShowFromTempInvoice(isSwapped);
  } else {
    ShowTexts(ConfirmTexts(m_family, m_state, m_invoice, isSwapped));
  }
  if (IsStaged() ? PrintJob().isTestMode : m_invoice.TestMode) {
    if (QLabel* test = Label("lbPrtTest1")) test->setText(U("测试票，不可报销！"));
  }
  ui::ShowLabelsAsPrinted(*this, m_flow, PrintJob().tradeType, m_paperLabels, !isVoidStage);
  // The filled paper shows whole where the screen has room for it (a
  // window's first size would be cut to two thirds of the screen); on a
  // smaller screen it scrolls, the buttons below staying in view. The window
  // asks for no more than the screen holds with the buttons and a frame, so
  // that its fit to the screen takes nothing off the paper.
  const QScreen* shown = screen();
  const QSize room = shown != nullptr ? shown->availableGeometry().size() - QSize(40, 140) : QSize(800, 500);
  m_paperScroll->ShowWholeWithin(room);
  if (layout() != nullptr) layout()->activate();
  resize(size().expandedTo(sizeHint()));
}

void TFrm_ServPreviewFamily::ShowFromTempInvoice(bool isNumPriceSwapped) {
  LabelTexts labels;
  const int status = StageFamilyTexts(m_flow.Dm(), m_family, m_state, isNumPriceSwapped, labels);
  ShowTexts(labels);
  // The page layout prints the staged columns; a page printed without them
  // would lack the family's fields, so a failed write stops the print.
  if (status != db::kDbOk) {
    m_btnPrt->setEnabled(false);
    ui::ShowMessage(m_flow.LastErrorText(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Error);
  }
}

void TFrm_ServPreviewFamily::btnOKClick() {
  if (IsVoidStage()) {
    accept();
    return;
  }
  if (ui::ConfirmPreviewPaper(m_state, {m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose})) accept();
}

void TFrm_ServPreviewFamily::BtnPrtClick() {
  if (ui::PrintStagedPreview(m_flow, PrintJob(), {m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose}, m_lastPdfPath)) {
    done(QDialog::Rejected);
  }
}

void TFrm_ServPreviewFamily::keyPressEvent(QKeyEvent* event) {
  const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!isEnter) {
    QDialog::keyPressEvent(event);
    return;
  }
  ui::PreviewEnter({m_comboBox1, m_lbInfo, m_btnPrt, m_btnClose});
  event->accept();
}

std::unique_ptr<QDialog> MakeInvoicePreview(int tradeType, TDm_Tax& dm, SessionState& state,
                                            const IssuedInvoice* toConfirm) {
  const auto confirming = [toConfirm](auto preview) {
    if (toConfirm != nullptr) preview->SetInvoiceToConfirm(*toConfirm);
    return std::unique_ptr<QDialog>(std::move(preview));
  };
  const FamilyRow& family = FamilyRowOfType(tradeType);
  if (family.hasFamilyPreview) return confirming(std::make_unique<TFrm_ServPreviewFamily>(family.family, dm, state));
  if (family.issuesInvoices) return confirming(std::make_unique<TFrm_ServPreviewZMTY>(dm, state));
  return nullptr;
}

std::unique_ptr<QDialog> MakeStagedPrintPreview(const ui::StagedPrintJob& job, TDm_Tax& dm, SessionState& state) {
  const FamilyRow& family = FamilyRowOfType(job.tradeType);
  if (family.hasFamilyPreview) {
    auto preview = std::make_unique<TFrm_ServPreviewFamily>(family.family, dm, state);
    preview->SetStagedToPrint(job);
    return preview;
  }
  if (family.issuesInvoices) {
    auto preview = std::make_unique<TFrm_ServPreviewZMTY>(dm, state);
    preview->SetStagedToPrint(job);
    return preview;
  }
  return nullptr;
}

}  // namespace desk
