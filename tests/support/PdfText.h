#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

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

// The text of each line pdftotext finds on the pages (-bbox-layout), in
// UTF-8 and without blanks: a field the page prints on two lines is two
// lines here.
inline std::vector<std::string> PdfLineTexts(const char* pdftotext, const QString& path) {
  QProcess p;
  p.start(pdftotext, {"-bbox-layout", "-enc", "UTF-8", path, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString xml = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpression lineRe("<line[^>]*>(.*?)</line>", QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression wordRe("<word[^>]*>(.*?)</word>");
  std::vector<std::string> lines;
  for (auto it = lineRe.globalMatch(xml); it.hasNext();) {
    const QString words = it.next().captured(1);
    QString text;
    for (auto w = wordRe.globalMatch(words); w.hasNext();) text += w.next().captured(1);
    text.remove(QRegularExpression("\\s"));
    lines.push_back(text.toStdString());
  }
  return lines;
}

}  // namespace k7test
