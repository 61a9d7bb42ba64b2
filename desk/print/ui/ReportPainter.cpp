/*
 * Draws laid-out pages, measured in millimetres, through PaintReportPage whatever the target is.
 * PrintReport sets the paper, begins the painter, reads the printer's resolution and offsets, and
 * then paints page after page; the PDF file and the current printer differ only in the QPrinter
 * handed to it. The preview calls the same page routine on an image, with its own resolution and
 * no offsets.
 */
#include "print/ui/ReportPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include "core/ui/QtGbk.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrintFaces.h"
#include "print/ui/PrinterChoice.h"

namespace desk::print::ui {

namespace {

// The faces the invoice pages print in, so that a report and an invoice look
// alike on one printer.
QFont ReportFont(int fontSize, bool isBold) { return desk::ui::PrintFont(fontSize > 0 ? fontSize : 9, isBold); }

// The left edge of an aligned text, in millimetres.
double AlignedLeftMm(QPainter& painter, const PlacedText& text, const QString& shown, double dpiX) {
  // A text without a field width has no room to share out, so it starts at its own x whatever its
  // alignment.
  if (text.align == Align::Left || text.widthMm <= 0) return text.xMm;
  const QFontMetricsF metrics(ReportFont(text.fontSize, text.isBold), painter.device());
  // The advance is in device pixels: 300 pixels at 600 dpi are 12.7 mm. In a 20 mm field that
  // leaves 7.3 mm, so a right-aligned text moves by 7.3 and a centred one by 3.65. A text wider
  // than its field gives a negative rest and starts left of the field.
  const double widthMm = metrics.horizontalAdvance(shown) / dpiX * 25.4;
  const double free = text.widthMm - widthMm;
  return text.xMm + (text.align == Align::Right ? free : free / 2);
}

}  // namespace

void PaintReportPage(QPainter& painter, const ReportPage& page, double dpiX, double dpiY, int offsetX, int offsetY) {
  QPen pen(Qt::black);
  pen.setWidthF(std::max(1.0, dpiX / 254.0));  // a tenth of a millimetre, at least a pixel
  painter.setPen(pen);
  for (const auto& rule : page.rules) {
    const int y = MmToDevice(rule.yMm, dpiY, offsetY);
    painter.drawLine(MmToDevice(rule.x1Mm, dpiX, offsetX), y, MmToDevice(rule.x2Mm, dpiX, offsetX), y);
  }
  for (const auto& text : page.texts) {
    if (text.text.empty()) continue;
    const QString shown = desk::ui::GbkToQString(text.text);
    // PrintTextAtMM is passed the size but no weight, so bold can reach it only through the
    // painter's font.
    painter.setFont(ReportFont(text.fontSize, text.isBold));
    const double leftMm = AlignedLeftMm(painter, text, shown, dpiX);
    // The invoice pages' own text step places the text by its top-left corner.
    desk::ui::PrintTextAtMM(painter, text.text, text.fontSize, leftMm, text.yMm, dpiX, dpiY, offsetX, offsetY);
  }
}

PrintResult PrintReport(QPrinter& printer, const ReportLayout& layout) {
  // The paper comes before begin: once painting has started, Qt applies a new page size only from
  // the next page on.
  PrintResult result = desk::ui::SetPrinterPaperSize(printer, layout.paperLengthMm, layout.paperWidthMm);
  if (result != PrintResult::Ok) return result;
  QPainter painter;
  if (!painter.begin(&printer)) return PrintResult::NoPrinter;
  const int dpiX = desk::ui::GetPrinterDpiX(printer);
  const int dpiY = desk::ui::GetPrinterDpiY(printer);
  const int offsetX = desk::ui::GetPrinterOffsetX(printer);
  const int offsetY = desk::ui::GetPrinterOffsetY(printer);
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    // Beginning the painter already opens the first page, so a new one is asked for only from the
    // second on; otherwise the report would start with a blank sheet.
    if (i > 0 && !printer.newPage()) {
      painter.end();
      return PrintResult::NoPrinter;
    }
    PaintReportPage(painter, layout.pages[i], dpiX, dpiY, offsetX, offsetY);
  }
  return painter.end() ? PrintResult::Ok : PrintResult::NoPrinter;
}

PrintResult WriteReportPdf(const ReportLayout& layout, const QString& pdfPath) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  return PrintReport(printer, layout);
}

PrintResult PrintReportOnCurrentPrinter(const std::string& dataRoot, const ReportLayout& layout, const QString& jobName,
                                        QString* pdfPath) {
  auto printer = desk::ui::OpenCurrentPagePrinter(dataRoot, jobName, pdfPath);
  if (!printer) return PrintResult::NoPrinter;
  return PrintReport(*printer, layout);
}

QImage RenderReportPage(const ReportLayout& layout, int pageIndex, double dpi) {
  if (pageIndex < 0 || pageIndex >= static_cast<int>(layout.pages.size())) return {};
  // Adding 0.5 rounds to the nearest pixel: 210 mm at 96 dpi is 793.7, so 794 pixels.
  const int width = static_cast<int>(layout.paperWidthMm / 25.4 * dpi + 0.5);
  const int height = static_cast<int>(layout.paperLengthMm / 25.4 * dpi + 0.5);
  QImage image(width, height, QImage::Format_RGB32);
  // Qt sizes a font given in points by the image's own resolution, so it has to match `dpi` (96
  // gives 3780) before painting, or the texts would not fit the positions worked out from `dpi`.
  const int dotsPerMetre = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  PaintReportPage(painter, layout.pages[pageIndex], dpi, dpi, 0, 0);
  return image;
}

}  // namespace desk::print::ui
