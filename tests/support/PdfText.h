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

// The same in the order the page drew its texts (pdftotext -raw), with every
// blank and line end taken out: a text printed on several lines of its
// field reads back as one.
inline std::string PdfDrawnTextWithoutBlanks(const char* pdftotext, const QString& path) {
  QProcess p;
  p.start(pdftotext, {"-raw", "-enc", "UTF-8", path, "-"});
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
  std::string text = p.readAllStandardOutput().toStdString();
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; });
  return text;
}

}  // namespace k7test
