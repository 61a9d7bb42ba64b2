#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/ui/QtGbk.h"

namespace k7test {

// What a roll printer prints of the bytes it is sent (GBK), one text a
// paper line, read as the printer reads them: the commands of printer family
// "B" and the paper moves print nothing, CR LF ends a line, and a TAB goes on
// to the next tab stop the printer was given (ESC D), or nowhere when there
// is none beyond the head.
inline std::vector<std::string> RollPaperOfBytes(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::set<size_t> stops;
  size_t i = 0;
  const auto at = [&bytes](size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
  while (i < bytes.size()) {
    const unsigned char c = at(i);
    if (c == 0x1B) {  // ESC
      const unsigned char op = at(i + 1);
      if (op == 'D') {
        stops.clear();
        size_t k = i + 2;
        for (; k < bytes.size() && at(k) != 0; ++k) stops.insert(at(k));
        i = k + 1;
      } else if (op == 'p') {
        i += 5;
      } else if (op == '!' || op == 'r' || op == 'E' || op == 'J' || op == 'j') {
        i += 3;
      } else {
        i += 2;
      }
    } else if (c == 0x1C) {  // FS
      i += at(i + 1) == '!' ? 3 : 2;
    } else if (c == 0x1D) {  // GS
      if (at(i + 1) == '(') {
        i += 5 + at(i + 3) + 256 * at(i + 4);
      } else {
        i += 2;
      }
    } else if (c == '\r' && at(i + 1) == '\n') {
      lines.push_back(line);
      line.clear();
      i += 2;
    } else if (c == '\t') {
      const auto next = stops.upper_bound(line.size());
      if (next != stops.end()) line.resize(*next, ' ');
      ++i;
    } else {
      line += static_cast<char>(c);
      ++i;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The roll's paper a preview shows, one GBK text a line; empty when it shows
// none.
inline std::vector<std::string> PreviewRollPaper(const QWidget& preview) {
  std::vector<std::string> lines;
  const auto* paper = preview.findChild<QLabel*>("RollPaper");
  if (paper == nullptr || paper->isHidden() || paper->text().isEmpty()) return lines;
  for (const QString& line : paper->text().split('\n')) lines.push_back(desk::ui::QStringToGbk(line));
  return lines;
}

}  // namespace k7test
