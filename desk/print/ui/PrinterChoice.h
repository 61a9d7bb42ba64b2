#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QPrinter;

// The page printer the workstation prints on: one of the system's printers
// or the PDF printer, which writes every job as a file into the data root's
// "PDF" folder (offered only when [Printer] PdfPrinter is 1). The choice made in
// a preview stays the current printer for the rest of the session.
namespace desk::ui {

constexpr char kPdfPrinterName[] = "PDF";

// The printers to choose from, the system's first.
QStringList PagePrinterNames(const std::string& dataRoot);
// True when at least one printer can be printed on.
bool PagePrinterPresent(const std::string& dataRoot);
// The current printer: the one chosen last, else the system's default, else
// the first of the list; empty when there is none.
QString CurrentPagePrinter(const std::string& dataRoot);
void SetCurrentPagePrinter(const QString& name);

// A printer for one job on the current printer. For the PDF printer the file
// is "<folder>/<jobName>.pdf" (an existing one gets a number added), given
// back in `pdfPath`. Null when there is no printer.
std::unique_ptr<QPrinter> OpenCurrentPagePrinter(const std::string& dataRoot, const QString& jobName,
                                                 QString* pdfPath = nullptr);

// Where the PDF printer writes.
QString PdfFolder(const std::string& dataRoot);

}  // namespace desk::ui
