/*
 * Draws the staged invoice's page, a list of texts placed in millimetres, on a printer or into a
 * PDF file. Each print entry point first has LayoutInvoiceItems fill a PageLayout and goes on only
 * when that answers Ok; PaintOn then opens the painter and PaintPageLayout places the texts one by
 * one. PrintInvoiceGeneral and WriteInvoicePdf size the paper from the layout, while
 * PrintInvoiceItems takes the printer as its caller set it up.
 */
#include "print/ui/PagePrinter.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/ui/PrintFaces.h"

namespace desk::ui {

namespace {

PrintResult PaintOn(QPrinter& printer, const PageLayout& layout) {
  QPainter painter;
  if (!painter.begin(&printer)) return PrintResult::NoPrinter;
  PaintPageLayout(painter, layout, GetPrinterDpiX(printer), GetPrinterDpiY(printer), GetPrinterOffsetX(printer),
                  GetPrinterOffsetY(printer));
  // end() is tested as well as begin(), so a job that fails only when it is closed is not answered
  // as Ok.
  return painter.end() ? PrintResult::Ok : PrintResult::NoPrinter;
}

}  // namespace

// By default the painter's origin is the corner of the printable area, while the layout measures
// from the paper's edge; this distance bridges the two.
int GetPrinterOffsetX(QPrinter& printer) {
  return static_cast<int>(printer.pageRect(QPrinter::DevicePixel).left() -
                          printer.paperRect(QPrinter::DevicePixel).left());
}

int GetPrinterOffsetY(QPrinter& printer) {
  return static_cast<int>(printer.pageRect(QPrinter::DevicePixel).top() -
                          printer.paperRect(QPrinter::DevicePixel).top());
}

int GetPrinterDpiX(QPrinter& printer) { return printer.logicalDpiX(); }
int GetPrinterDpiY(QPrinter& printer) { return printer.logicalDpiY(); }

PrintResult SetPrinterPaperSize(QPrinter& printer, double pageLengthMm, double pageWidthMm) {
  if (!printer.isValid()) return PrintResult::NoPrinter;
  // Rounded to tenths first, so a size such as 0.04 mm becomes 0 and is refused below.
  const double length = PaperTenthsMm(pageLengthMm) / 10.0;
  const double width = PaperTenthsMm(pageWidthMm) / 10.0;
  if (length <= 0 || width <= 0) return PrintResult::NoPrinterDriver;
  // A page size is kept upright; a form wider than long is printed across.
  const QPageSize size(QSizeF(std::min(width, length), std::max(width, length)), QPageSize::Millimeter, QString(),
                       QPageSize::ExactMatch);
  // A form 240 mm wide and 140 mm long becomes the upright size 140 x 240, turned to Landscape.
  const QPageLayout layout(size, width > length ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                           QPageLayout::Millimeter);
  return printer.setPageLayout(layout) ? PrintResult::Ok : PrintResult::NoPrinterDriver;
}

void PrintTextAtMM(QPainter& painter, const std::string& textGbk, double fontSize, double leftMm, double topMm,
                   double dpiX, double dpiY, int offsetX, int offsetY) {
  const int x = MmToDevice(leftMm, dpiX, offsetX);
  const int y = MmToDevice(topMm, dpiY, offsetY);
  QFont font = painter.font();
  SetPrintFaces(font);
  // Qt takes no point size of zero or less, so such a text is set at 10 points.
  font.setPointSizeF(fontSize > 0 ? fontSize : 10);
  painter.setFont(font);
  const QFontMetrics metrics(font, painter.device());
  // drawText places the baseline, so the ascent is added to bring the text's top to topMm. The
  // metrics are made for the painter's device because the ascent must be in its pixels, not the
  // screen's.
  painter.drawText(QPoint(x, y + metrics.ascent()), GbkToQString(textGbk));
}

void PaintPageLayout(QPainter& painter, const PageLayout& layout, double dpiX, double dpiY, int offsetX, int offsetY) {
  painter.setPen(Qt::black);
  for (const auto& t : layout.texts) {
    if (t.text.empty()) continue;
    PrintTextAtMM(painter, t.text, t.fontSize, t.xMm, t.yMm, dpiX, dpiY, offsetX, offsetY);
  }
}

PrintResult PrintInvoiceItems(TDm_Tax& dm, QPrinter& printer, int tradeType, const PageJobOptions& options) {
  PageLayout layout;
  const PrintResult result = LayoutInvoiceItems(dm, tradeType, options, layout);
  if (result != PrintResult::Ok) return result;
  return PaintOn(printer, layout);
}

PrintResult PrintInvoiceGeneral(TDm_Tax& dm, QPrinter& printer, const PageJobOptions& options) {
  PrintResult result = PrintResult::Ok;
  {
    // Its block ends before the warning box opens, so the box is not shown under the busy cursor.
    ui::BusyCursor busy;
    PageLayout layout;
    result = LayoutInvoiceItems(dm, options.curTradeType, options, layout);
    if (result == PrintResult::Ok) result = SetPrinterPaperSize(printer, layout.pageLengthMm, layout.pageWidthMm);
    if (result == PrintResult::Ok) result = PaintOn(printer, layout);
  }
  if (result != PrintResult::Ok) ShowPrintResult(result);
  return result;
}

PrintResult WriteInvoicePdf(TDm_Tax& dm, int tradeType, const PageJobOptions& options, const QString& pdfPath) {
  PageLayout layout;
  PrintResult result = LayoutInvoiceItems(dm, tradeType, options, layout);
  if (result != PrintResult::Ok) return result;
  // Reached only with a good layout; a failure is answered to the caller, not shown as in
  // PrintInvoiceGeneral.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  result = SetPrinterPaperSize(printer, layout.pageLengthMm, layout.pageWidthMm);
  if (result != PrintResult::Ok) return result;
  return PaintOn(printer, layout);
}

void ShowPrintResult(PrintResult result) {
  if (result == PrintResult::Ok) return;
  ShowMessage(PrintResultText(result), Buttons::Ok, DefaultCaption(), Icon::Warning);
}

}  // namespace desk::ui
