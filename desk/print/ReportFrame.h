#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Money.h"
#include "print/BandReport.h"

// The frame the workstation's A4 reports share, and the small builders that
// turn rows of values into bands: a page header with the title, the
// taxpayer's tax number and name, the range and the column captions; a page
// footer with the page number and the date of printing; a summary that
// begins "合计：". Texts are GBK.
namespace desk::print {

// A column of a table band, from the left margin.
struct Column {
  double xMm = 0;
  double widthMm = 0;
  Align align = Align::Left;
};

// The height of one line of text at `fontSize` points, with its leading.
double LineHeightMm(int fontSize);

// A text as the lines it takes in a column `widthMm` wide at `fontSize`
// points: whole characters, each line within the column. A width of 0 or
// less keeps it on one line.
std::vector<std::string> ColumnLines(std::string_view textGbk, double widthMm, int fontSize);

// One row of texts under `columns` (texts beyond the columns are ignored;
// a missing text leaves its column empty). A text wider than its column
// wraps within it and the row takes as many lines as its longest text.
Band RowBand(const std::vector<Column>& columns, const std::vector<std::string>& textsGbk, int fontSize);

// Adds a rule across the band at yMm (0 top; the band's height for its foot).
void AddRule(Band& band, double yMm, double widthMm);

struct FrameHeader {
  std::string titleGbk;
  int titleFontSize = 14;
  // The taxpayer and range lines, two to a line: left half, right half.
  std::vector<std::string> infoGbk;
  int infoFontSize = 10;
  // One or more caption rows, each under the columns of its row, each row
  // with a rule beneath it.
  std::vector<std::vector<Column>> captionColumns;
  std::vector<std::vector<std::string>> captionsGbk;
  int captionFontSize = 9;
};

Band MakeFrameHeader(const FrameHeader& header, double bodyWidthMm);

// "第" page "页" on the left, "填表日期：" and the date (by PaperDate) on the
// right.
Band MakeFrameFooter(const std::string& printDateGbk, int fontSize, double bodyWidthMm);

// The signature captions "审批：", "复核：", "制表：" spread over one line.
Band SignatureBand(int fontSize, double bodyWidthMm);

// "纳税人识别号：" + number, "纳税人名称：" + name.
std::string TaxNoText(std::string_view taxNoGbk);
std::string TaxNameText(std::string_view taxNameGbk);
// A date as the reports write it, in the short date format "yyyy/mm/dd": a
// date as the stores hold it, "yyyy-mm-dd" with or without its time of day,
// has its separators turned; any other text stays as it is.
std::string PaperDate(std::string_view dateGbk);

// "日期从 :" start " 到：" end, or "票号从 :" for a number range; the dates
// written by PaperDate.
std::string DateRangeText(std::string_view startGbk, std::string_view endGbk);
std::string NumberRangeText(std::string_view startGbk, std::string_view endGbk);

}  // namespace desk::print
