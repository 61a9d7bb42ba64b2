#include "print/ReportFrame.h"

#include <cstdio>

#include "text/Gbk.h"

namespace desk::print {

using base::text::Gbk;

double LineHeightMm(int fontSize) {
  // A point is 0.3528 mm; the line adds half of that again for its leading.
  return fontSize * 0.3528 * 1.5;
}

Band RowBand(const std::vector<Column>& columns, const std::vector<std::string>& textsGbk, int fontSize) {
  Band band;
  band.heightMm = LineHeightMm(fontSize);
  const double top = (band.heightMm - fontSize * 0.3528 * 1.2) / 2;
  for (size_t i = 0; i < columns.size() && i < textsGbk.size(); ++i) {
    if (textsGbk[i].empty()) continue;
    band.cells.push_back(Cell{.xMm = columns[i].xMm,
                              .yMm = top,
                              .widthMm = columns[i].widthMm,
                              .text = textsGbk[i],
                              .fontSize = fontSize,
                              .align = columns[i].align});
  }
  return band;
}

void AddRule(Band& band, double yMm, double widthMm) {
  band.rules.push_back(Rule{.x1Mm = 0, .x2Mm = widthMm, .yMm = yMm});
}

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
    if (isRight || i + 1 == header.infoGbk.size()) y += LineHeightMm(header.infoFontSize);
  }
  y += 1;
  AddRule(band, y, bodyWidthMm);
  for (size_t row = 0; row < header.captionColumns.size() && row < header.captionsGbk.size(); ++row) {
    Band captions = RowBand(header.captionColumns[row], header.captionsGbk[row], header.captionFontSize);
    for (auto cell : captions.cells) {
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
                            .text = Gbk("填表日期：") + printDateGbk,
                            .fontSize = fontSize,
                            .align = Align::Right});
  return band;
}

Band SignatureBand(int fontSize, double bodyWidthMm) {
  const double third = bodyWidthMm / 3;
  return RowBand({{0, third}, {third, third}, {2 * third, third}}, {Gbk("审批："), Gbk("复核："), Gbk("制表：")},
                 fontSize);
}

std::string TaxNoText(std::string_view taxNoGbk) { return Gbk("纳税人识别号：") + std::string(taxNoGbk); }
std::string TaxNameText(std::string_view taxNameGbk) { return Gbk("纳税人名称：") + std::string(taxNameGbk); }

std::string DateRangeText(std::string_view startGbk, std::string_view endGbk) {
  return Gbk("日期从 :") + std::string(startGbk) + Gbk(" 到：") + std::string(endGbk);
}

std::string NumberRangeText(std::string_view startGbk, std::string_view endGbk) {
  return Gbk("票号从 :") + std::string(startGbk) + Gbk(" 到：") + std::string(endGbk);
}

}  // namespace desk::print
