#include "print/BandReport.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace desk::print {

namespace {

struct Paper {
  double widthMm;
  double lengthMm;
};

Paper PaperOf(const ReportDefinition& report) {
  const double shortSide = std::min(report.paperWidthMm, report.paperLengthMm);
  const double longSide = std::max(report.paperWidthMm, report.paperLengthMm);
  if (report.orientation == Orientation::Landscape) return {longSide, shortSide};
  return {shortSide, longSide};
}

// Places bands top to bottom on the pages; knows which page it writes on so
// that page numbers can be filled in when the page count is known.
class PageWriter {
 public:
  PageWriter(const ReportDefinition& report, ReportLayout& layout) : m_report(report), m_layout(layout) {
    const Paper paper = PaperOf(report);
    m_left = report.marginMm;
    m_top = report.marginMm;
    m_bottom = paper.lengthMm - report.marginMm;
  }

  void StartPage() {
    m_layout.pages.emplace_back();
    m_pageNumber = static_cast<int>(m_layout.pages.size());
    m_y = m_top;
    if (m_pageNumber == 1 || m_report.isHeaderOnEveryPage) Place(m_report.pageHeader);
    m_isPageEmpty = true;
  }

  // The room left above the footer (the footer counts on every page when it
  // prints on every page; otherwise only where the report ends).
  double Room(bool isLast) const {
    const bool hasFooter = m_report.isFooterOnEveryPage || isLast;
    return m_bottom - (hasFooter ? m_report.pageFooter.heightMm : 0) - m_y;
  }

  // Puts the band below what is on the page, on a fresh page when it does not
  // fit; a band taller than an empty page goes on the empty page anyway.
  void PlaceBody(const Band& band, double neededMm, bool isLast) {
    if (neededMm > Room(isLast) + 1e-9 && !m_isPageEmpty) {
      FinishPage();
      StartPage();
    }
    Place(band);
    m_isPageEmpty = false;
  }

  void FinishPage() {
    if (m_report.isFooterOnEveryPage) PlaceFooter();
  }

  // The last page carries the footer whether it prints on every page or on
  // the last one only.
  void FinishReport() { PlaceFooter(); }

  // Page numbers are known only when every page is laid out.
  void FillPageNumbers() {
    const std::string count = std::to_string(m_layout.pages.size());
    for (const auto& n : m_numbered) {
      auto& text = m_layout.pages[n.page].texts[n.index];
      text.text =
          n.cell->text + (n.cell->kind == CellKind::PageNumber ? std::to_string(n.page + 1) : count) + n.cell->suffix;
    }
  }

 private:
  void Place(const Band& band) {
    auto& page = m_layout.pages.back();
    const double clip = m_bottom;
    for (const auto& cell : band.cells) {
      if (m_y + cell.yMm > clip) continue;
      if (cell.kind != CellKind::Text) m_numbered.push_back({m_layout.pages.size() - 1, page.texts.size(), &cell});
      page.texts.push_back(PlacedText{.xMm = m_left + cell.xMm,
                                      .yMm = m_y + cell.yMm,
                                      .widthMm = cell.widthMm,
                                      .text = cell.text,
                                      .fontSize = cell.fontSize,
                                      .isBold = cell.isBold,
                                      .align = cell.align});
    }
    for (const auto& rule : band.rules) {
      if (m_y + rule.yMm > clip) continue;
      page.rules.push_back(PlacedRule{.x1Mm = m_left + rule.x1Mm, .x2Mm = m_left + rule.x2Mm, .yMm = m_y + rule.yMm});
    }
    m_y += band.heightMm;
  }

  // The footer sits at the foot of the page, whatever the body left free.
  void PlaceFooter() {
    m_y = m_bottom - m_report.pageFooter.heightMm;
    Place(m_report.pageFooter);
  }

  const ReportDefinition& m_report;
  ReportLayout& m_layout;
  double m_left = 0;
  double m_top = 0;
  double m_bottom = 0;
  double m_y = 0;
  int m_pageNumber = 0;
  bool m_isPageEmpty = true;
  struct Numbered {
    size_t page;
    size_t index;
    const Cell* cell;  // of the report, which outlives the layout step
  };
  std::vector<Numbered> m_numbered;
};

}  // namespace

double BodyWidthMm(const ReportDefinition& report) { return PaperOf(report).widthMm - 2 * report.marginMm; }

ReportLayout LayoutReport(const ReportDefinition& report) {
  ReportLayout layout;
  const Paper paper = PaperOf(report);
  layout.paperWidthMm = paper.widthMm;
  layout.paperLengthMm = paper.lengthMm;
  PageWriter writer(report, layout);
  writer.StartPage();
  const auto& details = report.details;
  for (size_t i = 0; i < details.size(); ++i) {
    double needed = details[i].heightMm;
    if (details[i].isKeptWithNext && i + 1 < details.size()) needed += details[i + 1].heightMm;
    writer.PlaceBody(details[i], needed, false);
  }
  // The summary closes the last page; the footer that prints only there must
  // fit below it as well.
  writer.PlaceBody(report.summary, report.summary.heightMm, true);
  writer.FinishReport();
  writer.FillPageNumbers();
  return layout;
}

std::vector<std::string> PageTexts(const ReportPage& page) {
  std::vector<const PlacedText*> order;
  order.reserve(page.texts.size());
  for (const auto& t : page.texts) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const PlacedText* a, const PlacedText* b) {
    return std::tie(a->yMm, a->xMm) < std::tie(b->yMm, b->xMm);
  });
  std::vector<std::string> texts;
  texts.reserve(order.size());
  for (const auto* t : order) texts.push_back(t->text);
  return texts;
}

}  // namespace desk::print
