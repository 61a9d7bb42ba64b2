#pragma once

#include <QString>

#include "print/PrinterFunc.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// The painter step of the page printer: the positioned texts of the layout
// drawn on a QPrinter (a CUPS printer or a PDF file) or any paged device.
namespace desk::ui {

// The printer's unprintable margin at the left and the top, in device pixels.
int GetPrinterOffsetX(QPrinter& printer);
int GetPrinterOffsetY(QPrinter& printer);
int GetPrinterDpiX(QPrinter& printer);
int GetPrinterDpiY(QPrinter& printer);

// Gives the printer a paper of its own size in millimetres (tenths, halves to
// even). Ok, NoPrinter (no usable printer) or NoPrinterDriver (the printer
// takes no such size).
PrintResult SetPrinterPaperSize(QPrinter& printer, double pageLengthMm, double pageWidthMm);

// Draws one text with its top-left corner at (leftMm, topMm) of the paper,
// in "宋体" (or the print faces that stand in for it, see PrintFaces.h) at
// `fontSize` points.
void PrintTextAtMM(QPainter& painter, const std::string& textGbk, double fontSize, double leftMm, double topMm,
                   double dpiX, double dpiY, int offsetX, int offsetY);

// Draws a whole layout on an open painter.
void PaintPageLayout(QPainter& painter, const PageLayout& layout, double dpiX, double dpiY, int offsetX, int offsetY);

// Prints the staged invoice with the layout of `tradeType` as one document on
// the printer as it is set up. Nothing is started when the layout fails.
PrintResult PrintInvoiceItems(TDm_Tax& dm, QPrinter& printer, int tradeType, const PageJobOptions& options);

// Prints the staged invoice with the layout of options.curTradeType, the
// layout's paper size included, under the busy cursor; a failure is shown in
// a warning box and answered.
PrintResult PrintInvoiceGeneral(TDm_Tax& dm, QPrinter& printer, const PageJobOptions& options);

// Writes the staged invoice as a PDF file of the layout's paper size.
PrintResult WriteInvoicePdf(TDm_Tax& dm, int tradeType, const PageJobOptions& options, const QString& pdfPath);

// Shows the message of a failed print ("温馨提示", warning icon).
void ShowPrintResult(PrintResult result);

}  // namespace desk::ui
