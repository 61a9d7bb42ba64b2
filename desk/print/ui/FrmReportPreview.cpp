/*
 * Shows a laid-out report one page at a time in a modal dialog and prints it from there. The
 * constructor builds the widgets and ends by showing page 0; the two paging buttons then go
 * through ShowPage, which keeps the current index, the picture and the button states in step.
 * Printing first makes the chosen printer current, then prints the whole layout, not just the page
 * on screen, and signals the PDF path that PreviewReport passes back to its caller.
 */
#include "print/ui/FrmReportPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/ui/UiSeam.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrinterChoice.h"
#include "print/ui/ReportPainter.h"

namespace desk::print::ui {

namespace {
// The screen shows the page a little smaller than the paper.
constexpr double kPreviewDpi = 80;
}  // namespace

TFrm_ReportPreview::TFrm_ReportPreview(QWidget* parent, std::string dataRoot, ReportLayout layout,
                                       const QString& formName, const QString& captionUtf8, const QString& jobName)
    : QDialog(parent), m_dataRoot(std::move(dataRoot)), m_layout(std::move(layout)), m_jobName(jobName) {
  setObjectName(formName);
  setWindowTitle(captionUtf8);

  auto* bar = new QHBoxLayout;
  m_prev = new QPushButton(QString::fromUtf8("上一页"), this);
  m_prev->setObjectName("BtnPrior");
  m_next = new QPushButton(QString::fromUtf8("下一页"), this);
  m_next->setObjectName("BtnNext");
  m_pageLabel = new QLabel(this);
  m_pageLabel->setObjectName("lbPage");
  auto* printerCaption = new QLabel(QString::fromUtf8("选择打印机："), this);
  m_printers = new QComboBox(this);
  m_printers->setObjectName("cbPrinter");
  m_printers->addItems(desk::ui::PagePrinterNames(m_dataRoot));
  // A stored printer that is not in the list leaves the first entry selected.
  m_printers->setCurrentText(desk::ui::CurrentPagePrinter(m_dataRoot));
  auto* print = new QPushButton(QString::fromUtf8("打印[&P]"), this);
  print->setObjectName("BtnPrt");
  auto* close = new QPushButton(QString::fromUtf8("关闭[&C]"), this);
  close->setObjectName("BtnClose");
  bar->addWidget(m_prev);
  bar->addWidget(m_next);
  bar->addWidget(m_pageLabel);
  bar->addStretch();
  bar->addWidget(printerCaption);
  bar->addWidget(m_printers);
  bar->addWidget(print);
  bar->addWidget(close);

  m_pageView = new QLabel(this);
  m_pageView->setObjectName("PageView");
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(m_pageView);
  scroll->setAlignment(Qt::AlignHCenter);
  scroll->setBackgroundRole(QPalette::Dark);

  auto* layoutBox = new QVBoxLayout(this);
  layoutBox->addLayout(bar);
  layoutBox->addWidget(scroll, 1);

  connect(m_prev, &QPushButton::clicked, this, [this] { ShowPage(m_page - 1); });
  connect(m_next, &QPushButton::clicked, this, [this] { ShowPage(m_page + 1); });
  connect(print, &QPushButton::clicked, this, &TFrm_ReportPreview::BtnPrtClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Page width in pixels plus 40 for the surroundings: 210 mm gives 661 + 40 = 701, so the 760
  // minimum wins; 297 mm gives 935 + 40 = 975.
  const int viewWidth = static_cast<int>(m_layout.paperWidthMm / 25.4 * kPreviewDpi) + 40;
  resize(std::max(760, viewWidth), 720);
  ShowPage(0);
}

void TFrm_ReportPreview::ShowPage(int index) {
  // An index out of range changes nothing, so a layout without pages leaves the view blank.
  if (index < 0 || index >= PageCount()) return;
  m_page = index;
  const QImage image = RenderReportPage(m_layout, index, kPreviewDpi);
  m_pageView->setPixmap(QPixmap::fromImage(image));
  // The scroll area does not resize its widget, so the label must take the image's size itself for
  // the scroll bars to fit.
  m_pageView->resize(image.size());
  m_pageLabel->setText(QString::fromUtf8("第 %1 / %2 页").arg(index + 1).arg(PageCount()));
  m_prev->setEnabled(index > 0);
  m_next->setEnabled(index + 1 < PageCount());
}

void TFrm_ReportPreview::BtnPrtClick() {
  if (m_printers->count() == 0) {
    desk::ui::ShowPrintResult(PrintResult::NoPrinter);
    return;
  }
  // Must come before the print, which is given no printer name; the choice stays even if the print
  // fails.
  desk::ui::SetCurrentPagePrinter(m_printers->currentText());
  PrintResult result = PrintResult::Ok;
  QString pdfPath;
  {
    // The inner block ends the busy cursor before a result message can open.
    desk::ui::BusyCursor busy;
    result = PrintReportOnCurrentPrinter(m_dataRoot, m_layout, m_jobName, &pdfPath);
  }
  if (result != PrintResult::Ok) {
    desk::ui::ShowPrintResult(result);
    return;
  }
  m_lastPdfPath = pdfPath;
  emit Printed(pdfPath);
}

void PreviewReport(const std::string& dataRoot, const ReportLayout& layout, const QString& formName,
                   const QString& captionUtf8, const QString& jobName, QString* lastPdfPath) {
  // Cleared first, so closing without a print returns an empty path.
  if (lastPdfPath) lastPdfPath->clear();
  // The seam frees the form once shown, so its prints are reported as they happen.
  desk::ui::ShowFormModal([&] {
    auto form = std::make_unique<TFrm_ReportPreview>(nullptr, dataRoot, layout, formName, captionUtf8, jobName);
    if (lastPdfPath) {
      // Each successful print overwrites the path, so the last one wins; the string must outlive
      // the modal call.
      QObject::connect(form.get(), &TFrm_ReportPreview::Printed, form.get(),
                       [lastPdfPath](const QString& path) { *lastPdfPath = path; });
    }
    return std::unique_ptr<QDialog>(std::move(form));
  });
}

}  // namespace desk::print::ui
