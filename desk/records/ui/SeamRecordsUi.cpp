#include "records/ui/SeamRecordsUi.h"

#include <QCoreApplication>

#include "core/ui/QtGbk.h"
#include "print/PrintSetup.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/RollPrinterUi.h"
#include "print/ui/FrmReportPreview.h"
#include "text/Gbk.h"

namespace desk::ui {

void SeamRecordsUi::ShowReport(const print::ReportLayout& layout, const std::string& formName,
                               const std::string& captionGbk) {
  // The print is named after the report, as a bookkeeper looks for it.
  print::ui::PreviewReport(m_dataRoot, layout, QString::fromStdString(formName), GbkToQString(captionGbk),
                           GbkToQString(captionGbk), &m_lastReportPdf);
}

void SeamRecordsUi::ShowInvoicePreview(int tradeType) {
  // A stored invoice is printed again as itself, never as a test paper.
  ShowFormModal([this, tradeType] { return MakeStagedPrintPreview({tradeType, false}, m_dm, m_state); });
}

void SeamRecordsUi::PrintRoll(const RollPrinterValues& values, bool isNarrow) {
  PrintRollInvoiceShown(m_dm, values, isNarrow);
}

void BarProgress::Step() {
  m_bar->setValue(m_bar->value() + 1);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace desk::ui
