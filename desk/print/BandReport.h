#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The band-report engine: a report is a page header, a list of detail bands
// (each record's band followed by its sub-detail bands), a summary and a page
// footer. LayoutReport cuts the list into pages of placed texts and rules, in
// millimetres from the paper's top-left corner; a band is never split across
// two pages. The painter (print/ui/ReportPainter) draws the pages on the page
// printer, a PDF file or the preview. Texts are GBK.
namespace desk::print {

enum class Align { Left, Right, Center };

// What a cell prints: its own text, or with it the number of its page or of
// all pages (resolved when the report is laid out).
enum class CellKind { Text, PageNumber, PageCount };

// One text of a band. Positions are millimetres from the band's top-left
// corner (the left margin already applied); Right and Center align within
// [xMm, xMm + widthMm].
struct Cell {
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  std::string text;  // GBK
  int fontSize = 9;  // points
  bool isBold = false;
  Align align = Align::Left;
  CellKind kind = CellKind::Text;
  // After the number of a PageNumber or PageCount cell, which prints `text`,
  // the number and `suffix` as one text ("第" 2 "页").
  std::string suffix;
};

// A horizontal rule at yMm from the band's top, from x1Mm to x2Mm (from the
// left margin).
struct Rule {
  double x1Mm = 0;
  double x2Mm = 0;
  double yMm = 0;
};

struct Band {
  double heightMm = 0;
  std::vector<Cell> cells;
  std::vector<Rule> rules;
  // Starts a new page unless the next band fits beside this one, so that a
  // record's band does not stand alone at the bottom of a page.
  bool isKeptWithNext = false;
};

enum class Orientation { Portrait, Landscape };

struct ReportDefinition {
  Orientation orientation = Orientation::Portrait;
  double paperWidthMm = 210;  // upright A4; Landscape turns it across
  double paperLengthMm = 297;
  double marginMm = 10;
  Band pageHeader;
  bool isHeaderOnEveryPage = true;  // false: on the first page only
  Band pageFooter;
  bool isFooterOnEveryPage = true;  // false: on the last page only
  std::vector<Band> details;        // in print order
  Band summary;                     // after the last detail, on the last page
};

// One text as it lands on the paper.
struct PlacedText {
  double xMm = 0;
  double yMm = 0;  // top of the text
  double widthMm = 0;
  std::string text;  // GBK
  int fontSize = 9;
  bool isBold = false;
  Align align = Align::Left;
};

struct PlacedRule {
  double x1Mm = 0;
  double x2Mm = 0;
  double yMm = 0;
};

struct ReportPage {
  std::vector<PlacedText> texts;
  std::vector<PlacedRule> rules;
};

struct ReportLayout {
  double paperWidthMm = 0;  // as printed: across for a landscape report
  double paperLengthMm = 0;
  std::vector<ReportPage> pages;  // at least one, also for an empty list
};

// The width between the margins, for builders that lay out columns.
double BodyWidthMm(const ReportDefinition& report);

// Lays the report out. An empty list still gives one page with the header,
// the summary and the footer. A band taller than a page is placed alone at
// the top of a page of its own and cut off at the bottom margin.
ReportLayout LayoutReport(const ReportDefinition& report);

// The texts of a page in print order (top to bottom, left to right), for
// checks and for the preview's tests.
std::vector<std::string> PageTexts(const ReportPage& page);

}  // namespace desk::print
