/*
 * Carries out the steps the invoice previews share: fitting the data labels to what the paper will
 * print, having the paper confirmed before an invoice is issued, printing the staged invoice, and
 * acting on Enter. The controls come in through PreviewPanel and the paper's data through
 * PreviewFlow. A print stores the printer picked in the combo box as the current one before
 * opening it, and sizes its paper before drawing.
 */
#include "print/ui/PreviewStage.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/PreviewFlow.h"
#include "print/PrinterFunc.h"
#include "print/ui/FrmMoney1.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"

namespace desk::ui {

void ShowLabelsAsPrinted(QWidget& form, PreviewFlow& flow, int tradeType, std::span<const PaperLabel> labels,
                         bool tellCuts) {
  PaperItems items;
  if (flow.PaperItemsOf(tradeType, items) != PrintResult::Ok) return;
  std::map<std::string, std::string> texts;
  // Filled under the same names as texts; shown.at below relies on FitToPaper answering no other
  // name.
  std::map<std::string, QLabel*> shown;
  for (QLabel* label : form.findChildren<QLabel*>()) {
    if (label->property("tag").toInt() == kFixedTag || label->objectName().isEmpty()) continue;
    const std::string name = label->objectName().toStdString();
    texts[name] = QStringToGbk(label->text());
    shown[name] = label;
  }
  const PaperTexts paper = FitToPaper(texts, labels, items);
  for (const auto& [name, text] : paper.labels) {
    QLabel* label = shown.at(name);
    label->setText(GbkToQString(text.text));
    QFont font = label->font();
    // Scaled from the fixed base size, not the label's present font, so showing again does not
    // shrink it twice; a scale of 0.8 gives 8 points.
    font.setPointSizeF(kDataFontPt * text.scale);
    label->setFont(font);
    // As wide as the widest line the paper prints, whatever its column
    // leaves: the layout may not take the line's end off.
    label->setMinimumWidth(std::max(label->minimumWidth(), label->sizeHint().width()));
  }
  if (tellCuts && !paper.cuts.empty()) {
    ShowMessage(PaperCutsMessage(paper.cuts), Buttons::Ok, DefaultCaption(), Icon::Warning);
  }
}

bool ConfirmPreviewPaper(SessionState& state, const PreviewPanel& panel) {
  if (!ShowFormModal([&state] { return std::unique_ptr<QDialog>(new TFrm_Money1(state, nullptr)); })) return false;
  // Reached only after the paper is confirmed. On a roll printer, or with no printer picked, the
  // current page printer stays as it was.
  if (state.printer.UseRollPrinter != 1 && !panel.printers->currentText().isEmpty()) {
    SetCurrentPagePrinter(panel.printers->currentText());
  }
  return true;
}

bool PrintStagedPreview(PreviewFlow& flow, const StagedPrintJob& job, const PreviewPanel& panel, QString& lastPdfPath) {
  PrintResult result = PrintResult::Ok;
  {
    BusyCursor busy;
    // Not enabled again here, even after a failure, so Enter then goes to BtnClose.
    panel.print->setEnabled(false);
    if (!panel.printers->currentText().isEmpty()) SetCurrentPagePrinter(panel.printers->currentText());
    double pageLengthMm = 0, pageWidthMm = 0;
    if (flow.LayoutPaper(job.tradeType, pageLengthMm, pageWidthMm) != PrintResult::Ok) {
      panel.close->setEnabled(true);
      ShowMessage(base::text::Gbk("未设置该行业的发票打印参数，请设置后再打印！"), Buttons::Ok,
                  base::text::Gbk("温馨提示"), Icon::Warning);
      return false;
    }
    panel.info->setText(QString::fromUtf8("发票打印中，请稍侯。。。"));
    // Without a staged invoice the print below says so; the job keeps a name.
    const std::string stagedName = flow.StagedJobName();
    const QString jobName = stagedName.empty() ? QStringLiteral("invoice") : GbkToQString(stagedName);
    // Emptied first so that an earlier print's file is not taken for this one's.
    lastPdfPath.clear();
    std::unique_ptr<QPrinter> printer = OpenCurrentPagePrinter(flow.DataRoot(), jobName, &lastPdfPath);
    // PrintInvoiceItems does not size the paper, so it must be done before that call.
    result = printer ? SetPrinterPaperSize(*printer, pageLengthMm, pageWidthMm) : PrintResult::NoPrinter;
    if (result == PrintResult::Ok) {
      result = PrintInvoiceItems(flow.Dm(), *printer, job.tradeType,
                                 {.curTradeType = job.tradeType, .isTestInvoiceMode = job.isTestMode});
    }
    panel.close->setEnabled(true);
  }
  if (result != PrintResult::Ok) {
    // Only Cancel remains: a failed print is never reported as printed.
    panel.info->clear();
    ShowPrintResult(result);
    return false;
  }
  panel.info->setText(QString::fromUtf8("发票打印成功！"));
  return true;
}

void PreviewEnter(const PreviewPanel& panel) {
  if (!panel.print->isHidden() && panel.print->isEnabled()) {
    panel.print->click();
  } else if (!panel.close->isHidden()) {
    // No test for enabled is needed: click() does nothing on a disabled button.
    panel.close->click();
  }
}

}  // namespace desk::ui
