#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "print/PrinterFunc.h"
#include "print/BandReport.h"

class QPainter;
class QPrinter;

// The painter step of the band reports: the pages of a laid-out report drawn
// on the page printer the invoices print on (a system printer or the PDF
// printer), on a PDF file, or on an image for the preview. Texts are placed
// as the invoice pages place theirs, in the same faces.
namespace desk::print::ui {

// Draws one page on an open painter.
void PaintReportPage(QPainter& painter, const ReportPage& page, double dpiX, double dpiY, int offsetX, int offsetY);

// Prints every page as one document on the printer, its paper set to the
// report's. Ok, NoPrinter or NoPrinterDriver.
PrintResult PrintReport(QPrinter& printer, const ReportLayout& layout);

// Writes the report as a PDF file.
PrintResult WriteReportPdf(const ReportLayout& layout, const QString& pdfPath);

// Prints on the current page printer; where the PDF printer wrote the report
// goes to `pdfPath` when given. NoPrinter when there is no printer.
PrintResult PrintReportOnCurrentPrinter(const std::string& dataRoot, const ReportLayout& layout, const QString& jobName,
                                        QString* pdfPath = nullptr);

// One page as a white image at `dpi` (an empty image for a page that does not
// exist).
QImage RenderReportPage(const ReportLayout& layout, int pageIndex, double dpi);

}  // namespace desk::print::ui
