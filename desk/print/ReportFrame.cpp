/*
 * Turns texts into bands of cells and rules laid out in millimetres, for the head, rows and foot
 * of a report page. LineHeightMm is the measure they share: RowBand stacks wrapped lines by it,
 * and the header and footer take their heights from it. RowBand gets its lines from ColumnLines,
 * and both the caption rows and the signature line are built through RowBand. The text builders at
 * the end put GBK captions before values, with dates passing through PaperDate. Nothing is kept
 * between calls.
 */
#include "print/ReportFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/Gbk.h"
#include "text/GbkText.h"
#include "text/TextRules.h"

namespace desk::print {

using base::text::Gbk;

double LineHeightMm(int fontSize) {
  // A point is 0.3528 mm; the line adds half of that again for its leading.
  return fontSize * 0.3528 * 1.5;
}

namespace {

// The GBK bytes a line of a column `widthMm` wide holds at `fontSize`
// points; 0 for a column of no width.
int ColumnBytes(double widthMm, int fontSize) {
  // Half a Chinese character is half an em; Latin letters and digits are
  // narrower in the print faces, the widest capitals somewhat wider. A byte
  // is taken as 0.6 em, so that no line runs past its column.
  const double byteMm = fontSize * 0.3528 * 0.6;
  // Also keeps the division below from meeting a zero font size.
  if (widthMm <= 0 || byteMm <= 0) return 0;
  // Rounds down, so 30 mm at 9 points gives 30 / 1.905 = 15 bytes. The floor of 2 leaves room for
  // one double-byte character even in the narrowest column.
  return std::max(2, static_cast<int>(std::floor(widthMm / byteMm)));
}

}  // namespace

// Cuts heads off a working copy until nothing is left. An empty text gives no lines at all in a
// column with width, but one empty line in a column without.
std::vector<std::string> ColumnLines(std::string_view textGbk, double widthMm, int fontSize) {
  std::string rest(textGbk);
  const int perLine = ColumnBytes(widthMm, fontSize);
  if (perLine <= 0) return {rest};
  std::vector<std::string> lines;
  while (!rest.empty()) {
    std::string head;
    base::text::TakeHeadWithin(perLine, rest, head);
    // An empty head means no progress was made; going on would loop forever.
    if (head.empty()) break;
    lines.push_back(std::move(head));
  }
  return lines;
}

Band RowBand(const std::vector<Column>& columns, const std::vector<std::string>& textsGbk, int fontSize) {
  Band band;
  const double lineMm = LineHeightMm(fontSize);
  // Half of what the line height leaves over 1.2 em, which sets the text a little below the top of
  // its line: 0.53 mm at 10 points.
  const double top = (lineMm - fontSize * 0.3528 * 1.2) / 2;
  // Starts at 1 so that a row whose texts are all empty still has the height of one line.
  size_t lineCount = 1;
  for (size_t i = 0; i < columns.size() && i < textsGbk.size(); ++i) {
    if (textsGbk[i].empty()) continue;
    // A text wider than its column wraps within it: the row grows, never
    // into the next column.
    const std::vector<std::string> lines = ColumnLines(textsGbk[i], columns[i].widthMm, fontSize);
    lineCount = std::max(lineCount, lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      band.cells.push_back(Cell{.xMm = columns[i].xMm,
                                .yMm = top + static_cast<double>(k) * lineMm,
                                .widthMm = columns[i].widthMm,
                                .text = lines[k],
                                .fontSize = fontSize,
                                .align = columns[i].align});
    }
  }
  band.heightMm = lineMm * static_cast<double>(lineCount);
  return band;
}

void AddRule(Band& band, double yMm, double widthMm) {
  band.rules.push_back(Rule{.x1Mm = 0, .x2Mm = widthMm, .yMm = yMm});
}

// Works downwards with y as the top of the next element, so the order of the steps is the order on
// paper. With the default font sizes and three info texts, the title takes 7.41 mm and a 2 mm gap,
// the info lines start at 9.41 and 14.70, and the first rule lies at 20.99.
Band MakeFrameHeader(const FrameHeader& header, double bodyWidthMm) {
  Band band;
  double y = 0;
  const double titleHeight = LineHeightMm(header.titleFontSize);
  band.cells.push_back(Cell{.xMm = 0,
                            .yMm = y,
                            .widthMm = bodyWidthMm,
                            .text = header.titleGbk,
                            .fontSize = header.titleFontSize,
                            .isBold = true,
                            .align = Align::Center});
  y += titleHeight + 2;
  const double half = bodyWidthMm / 2;
  for (size_t i = 0; i < header.infoGbk.size(); ++i) {
    const bool isRight = i % 2 == 1;
    band.cells.push_back(Cell{.xMm = isRight ? half : 0,
                              .yMm = y,
                              .widthMm = half,
                              .text = header.infoGbk[i],
                              .fontSize = header.infoFontSize});
    // Moves down after a right half, or after a last text that has no partner; otherwise an odd
    // count would leave the rule running through the last line.
    if (isRight || i + 1 == header.infoGbk.size()) y += LineHeightMm(header.infoFontSize);
  }
  y += 1;
  AddRule(band, y, bodyWidthMm);
  for (size_t row = 0; row < header.captionColumns.size() && row < header.captionsGbk.size(); ++row) {
    Band captions = RowBand(header.captionColumns[row], header.captionsGbk[row], header.captionFontSize);
    for (auto cell : captions.cells) {
      // RowBand measures from the top of its own band, so its cells are shifted to their place in
      // the header.
      cell.yMm += y;
      band.cells.push_back(std::move(cell));
    }
    y += captions.heightMm;
    AddRule(band, y, bodyWidthMm);
  }
  band.heightMm = y + 1;
  return band;
}

Band MakeFrameFooter(const std::string& printDateGbk, int fontSize, double bodyWidthMm) {
  Band band;
  band.heightMm = LineHeightMm(fontSize) + 2;
  // The same 2 mm that heightMm adds above, kept clear over the text.
  const double y = 2;
  band.cells.push_back(Cell{.xMm = 0,
                            .yMm = y,
                            .widthMm = bodyWidthMm / 2,
                            .text = Gbk("第"),
                            .fontSize = fontSize,
                            .kind = CellKind::PageNumber,
                            .suffix = Gbk("页")});
  band.cells.push_back(Cell{.xMm = bodyWidthMm / 2,
                            .yMm = y,
                            .widthMm = bodyWidthMm / 2,
                            .text = Gbk("填表日期：") + PaperDate(printDateGbk),
                            .fontSize = fontSize,
                            .align = Align::Right});
  return band;
}

Band SignatureBand(int fontSize, double bodyWidthMm) {
  // Each caption starts a third of the width: at 0, 60 and 120 mm for a body of 180 mm.
  const double third = bodyWidthMm / 3;
  return RowBand({{0, third}, {third, third}, {2 * third, third}}, {Gbk("审批："), Gbk("复核："), Gbk("制表：")},
                 fontSize);
}

std::string TaxNoText(std::string_view taxNoGbk) { return Gbk("纳税人识别号：") + std::string(taxNoGbk); }
std::string TaxNameText(std::string_view taxNameGbk) { return Gbk("纳税人名称：") + std::string(taxNameGbk); }

std::string PaperDate(std::string_view dateGbk) {
  auto isDigits = [dateGbk](size_t from, size_t count) { return base::text::IsAllDigits(dateGbk.substr(from, count)); };
  std::string out(dateGbk);
  // The length test comes first because the indexing and substr after it need ten characters. Only
  // the shape is checked, not whether month and day exist: "2024-03-05 10:20" becomes "2024/03/05
  // 10:20", while "2024-3-5" stays as it is.
  const bool isStored = dateGbk.size() >= 10 && isDigits(0, 4) && dateGbk[4] == '-' && isDigits(5, 2) &&
                        dateGbk[7] == '-' && isDigits(8, 2) && (dateGbk.size() == 10 || dateGbk[10] == ' ');
  if (isStored) out[4] = out[7] = '/';
  return out;
}

std::string DateRangeText(std::string_view startGbk, std::string_view endGbk) {
  return Gbk("日期从 :") + PaperDate(startGbk) + Gbk(" 到：") + PaperDate(endGbk);
}

std::string NumberRangeText(std::string_view startGbk, std::string_view endGbk) {
  return Gbk("票号从 :") + std::string(startGbk) + Gbk(" 到：") + std::string(endGbk);
}

}  // namespace desk::print
