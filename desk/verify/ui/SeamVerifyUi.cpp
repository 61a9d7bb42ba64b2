/*
 * Carries a verification flow's progress text, denomination question and finished sheet to Qt
 * widgets, converting GBK progress text to QString first.
 */
#include "verify/ui/SeamVerifyUi.h"

#include <QCoreApplication>

#include "core/ui/QtGbk.h"
#include "print/ui/PrinterChoice.h"
#include "print/ui/FrmReportPreview.h"
#include "verify/ui/FrmYJXE.h"

namespace desk::ui {

void SeamVerifyUi::SetInfo(const std::string& textGbk) {
  if (m_info == nullptr) return;
  m_info->setText(GbkToQString(textGbk));
  // Lets the label repaint while a flow occupies this thread; user input is held back so that no
  // click is handled in the middle of it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int SeamVerifyUi::ChooseDenomination() {
  int item = 3;
  ShowFormModal([&item]() -> std::unique_ptr<QDialog> {
    auto form = std::make_unique<TYJXEForm>();
    // The choice is read on finished, while the form still exists; item keeps its initial 3 if
    // that signal never comes.
    QObject::connect(form.get(), &QDialog::finished, form.get(), [&item, f = form.get()] { item = f->Selected(); });
    return form;
  });
  return item;
}

bool SeamVerifyUi::HasPrinter() { return PagePrinterPresent(m_dataRoot); }

void SeamVerifyUi::ShowSheet(const print::ReportDefinition& sheet, const std::string& formName) {
  // The print is named after the sheet's title, as a bookkeeper looks for it.
  const QString jobName = QString::fromUtf8(formName == "TFrm_PrtInvInfo" ? "普通发票验旧表" : "发票验旧表");
  print::ui::PreviewReport(m_dataRoot, print::LayoutReport(sheet), QString::fromStdString(formName),
                           QString::fromUtf8("预览"), jobName, &m_lastSheetPdf);
}

}  // namespace desk::ui
