#pragma once

#include <QProcess>
#include <QString>

#include <string>

namespace k7test {

// The text of a PDF file as pdftotext extracts it (UTF-8); empty when it
// cannot be read. `pdftotext` is the program's path.
inline std::string PdfText(const char* pdftotext, const QString& path) {
  QProcess p;
  p.start(pdftotext, {"-enc", "UTF-8", path, "-"});
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().toStdString();
}

}  // namespace k7test
