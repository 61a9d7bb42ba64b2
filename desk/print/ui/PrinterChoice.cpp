/*
 * Keeps one chosen printer name for the whole process and checks it against a freshly built list
 * each time the current printer is asked for. A chosen printer that has gone therefore gives way
 * to the system default, then to the first name. Opening a job resolves the name the same way and
 * builds either a system printer or a PDF printer on a file name not yet taken.
 */
#include "print/ui/PrinterChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "config/Settings.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk::ui {

namespace {

QString& ChosenPrinter() {
  static QString chosen;
  return chosen;
}

bool IsPdfOffered(const std::string& dataRoot) { return Settings(dataRoot).Read(settings::kPdfPrinter) == 1; }

// Job names come from invoice codes and numbers; anything else is replaced,
// so a name never leaves the folder.
QString SafeFileName(const QString& jobName) {
  // Job "A/1.2" becomes "A_1_2"; letters of other scripts, Chinese among them, are kept. The
  // fallback name serves an empty job name only, as a replaced character still leaves an
  // underscore.
  QString name;
  for (const QChar c : jobName) name += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
  return name.isEmpty() ? QStringLiteral("invoice") : name;
}

}  // namespace

QString PdfFolder(const std::string& dataRoot) {
  return QDir(QString::fromStdString(dataRoot)).filePath(QStringLiteral("PDF"));
}

QStringList PagePrinterNames(const std::string& dataRoot) {
  QStringList names = QPrinterInfo::availablePrinterNames();
  if (IsPdfOffered(dataRoot)) names << QString::fromLatin1(kPdfPrinterName);
  return names;
}

bool PagePrinterPresent(const std::string& dataRoot) { return !PagePrinterNames(dataRoot).isEmpty(); }

QString CurrentPagePrinter(const std::string& dataRoot) {
  const QStringList names = PagePrinterNames(dataRoot);
  if (names.contains(ChosenPrinter())) return ChosenPrinter();
  const QString systemDefault = QPrinterInfo::defaultPrinterName();
  if (!systemDefault.isEmpty() && names.contains(systemDefault)) return systemDefault;
  return names.isEmpty() ? QString() : names.first();
}

void SetCurrentPagePrinter(const QString& name) { ChosenPrinter() = name; }

std::unique_ptr<QPrinter> OpenCurrentPagePrinter(const std::string& dataRoot, const QString& jobName,
                                                 QString* pdfPath) {
  const QString name = CurrentPagePrinter(dataRoot);
  if (name.isEmpty()) return nullptr;
  if (name != QString::fromLatin1(kPdfPrinterName)) {
    auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer->setDocName(jobName);
    return printer;
  }
  const QString folder = PdfFolder(dataRoot);
  if (!QDir().mkpath(folder)) return nullptr;
  const QString base = SafeFileName(jobName);
  QString path = QDir(folder).filePath(base + ".pdf");
  // Counting starts at 2 because the plain name is the first file: with A.pdf and A-2.pdf present,
  // the next job gets A-3.pdf.
  for (int n = 2; QFileInfo::exists(path); ++n) path = QDir(folder).filePath(base + "-" + QString::number(n) + ".pdf");
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setDocName(jobName);
  // Set for the PDF printer alone; a job on a system printer leaves the caller's string as it was.
  if (pdfPath) *pdfPath = path;
  return printer;
}

}  // namespace desk::ui
