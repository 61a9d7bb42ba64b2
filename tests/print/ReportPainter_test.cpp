/*
 * Checks reports from layout to output: a PDF file, a rendered image and the preview form.
 * SampleLayout builds a framed report and LayoutReport splits it into pages, which are then
 * written, painted or previewed. The results are judged from outside, by reading the PDF's text
 * back or looking for dark pixels, so they hold for what a user would get and not only for the
 * layout's data.
 */
#include "print/ui/ReportPainter.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>

#include <string>

#include "FormChild.h"
#include "PdfText.h"
#include "TempDataRoot.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "print/ui/PrinterChoice.h"
#include "print/ReportFrame.h"
#include "print/ui/FrmReportPreview.h"
#include "text/Gbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk::print::ui {
namespace {

using base::text::Gbk;

// A report of `rows` lines under the shared frame, its amounts right-aligned.
ReportLayout SampleLayout(int rows) {
  ReportDefinition report;
  const double width = BodyWidthMm(report);
  // Each column is a left edge and a width in millimetres, so every column starts where the one
  // before it ends.
  const std::vector<Column> columns = {{0, 50}, {50, 60}, {110, 40, Align::Right}};
  FrameHeader header;
  header.titleGbk = Gbk("商品销售报表");
  header.infoGbk = {TaxNoText("110101000000001"), TaxNameText(Gbk("测试公司"))};
  header.captionColumns = {columns};
  header.captionsGbk = {{Gbk("商品编号"), Gbk("商品名称"), Gbk("销售金额")}};
  report.pageHeader = MakeFrameHeader(header, width);
  report.pageFooter = MakeFrameFooter("2026-12-16", 10, width);
  // Codes run from P1000, so the last of 120 rows is P1119. Amounts grow by 1.01 a row, which
  // makes them differ.
  for (int i = 0; i < rows; ++i)
    report.details.push_back(RowBand(columns, {"P" + std::to_string(1000 + i), Gbk("商品"), FenText(i * 101)}, 9));
  // The summary's 1234.56 is a fixed figure and not the sum of the rows.
  report.summary = RowBand(columns, {Gbk("合计："), "", FenText(123456)}, 10);
  return LayoutReport(report);
}

// Counts without overlap, moving on by the length of the sought text, which therefore must not be
// empty.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ReportPdf : public ::testing::Test {
 protected:
  TempDataRoot m_root;
};

TEST_F(ReportPdf, PdfOfManyRowsReadsBackPagesHeadersAndSummary) {
  const ReportLayout layout = SampleLayout(120);
  // With a single page the checks for repeated headers and a second page number would prove
  // nothing.
  ASSERT_GE(layout.pages.size(), 2u);
  const QString path = QString::fromStdString(m_root.PathOf("report.pdf"));
  ASSERT_EQ(WriteReportPdf(layout, path), PrintResult::Ok);
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, path);
  // The title belongs to the page header and must appear once on each page, while the summary must
  // appear once in the whole report. Finding P1119 shows that the rows reach the end.
  EXPECT_EQ(Occurrences(text, "商品销售报表"), static_cast<int>(layout.pages.size()));
  EXPECT_NE(text.find("第1页"), std::string::npos);
  EXPECT_NE(text.find("第2页"), std::string::npos);
  EXPECT_NE(text.find("纳税人识别号：110101000000001"), std::string::npos);
  EXPECT_EQ(Occurrences(text, "合计："), 1);
  EXPECT_NE(text.find("1234.56"), std::string::npos);
  EXPECT_NE(text.find("P1119"), std::string::npos);
}

TEST_F(ReportPdf, RightAlignedFigureEndsAtItsColumnsRightEdge) {
  ReportDefinition report;
  // Two figures of different length share one column: if they were aligned on the left, their
  // right edges would differ.
  report.details.push_back(RowBand({{0, 100, Align::Right}}, {"8888.88"}, 12));
  report.details.push_back(RowBand({{0, 100, Align::Right}}, {"1.00"}, 12));
  const ReportLayout layout = LayoutReport(report);
  const double dpi = 200;
  const QImage image = RenderReportPage(layout, 0, dpi);
  ASSERT_FALSE(image.isNull());
  // The rightmost dark pixel of each line lies within a millimetre of the
  // column's right edge at 10 + 100 mm, and both lines end alike.
  auto rightmostDark = [&](double yTopMm, double yBottomMm) {
    // Stays at -1 when a band has no dark pixel, which comes out just below 0 mm and fails the
    // comparison with 110.
    int right = -1;
    for (int y = static_cast<int>(yTopMm / 25.4 * dpi); y < static_cast<int>(yBottomMm / 25.4 * dpi); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) right = std::max(right, x);
    return right / dpi * 25.4;
  };
  // Each row is one line high, so the second band starts one line height below the page's 10 mm
  // top margin.
  const double line = LineHeightMm(12);
  const double first = rightmostDark(10, 10 + line);
  const double second = rightmostDark(10 + line, 10 + 2 * line);
  EXPECT_NEAR(first, 110, 1.0);
  EXPECT_NEAR(second, 110, 1.0);
}

TEST_F(ReportPdf, PreviewPagesThroughAndPrintsOnThePdfPrinter) {
  // The PDF printer is switched on in the settings and chosen as the current page printer, so that
  // printing from the form writes a file and needs no device.
  Settings(m_root.Dir()).Write(settings::kPdfPrinter, 1);
  desk::ui::SetCurrentPagePrinter(QString::fromLatin1(desk::ui::kPdfPrinterName));
  const ReportLayout layout = SampleLayout(120);
  desk::ui::ScriptedUi script;
  int pagesSeen = 0;
  // The steps are queued before the preview opens and run when it is shown. The cast to a
  // reference throws if another kind of form appears.
  script.QueueForm([&](QDialog& form) {
    auto& preview = dynamic_cast<TFrm_ReportPreview&>(form);
    EXPECT_EQ(preview.PageIndex(), 0);
    k7test::Find<QPushButton>(form, "BtnNext")->click();
    // The index starts at 0, so one click on next gives index 1, counted as two pages seen.
    pagesSeen = preview.PageIndex() + 1;
    k7test::Find<QPushButton>(form, "BtnPrt")->click();
    // The form closes as rejected, yet the path of the file printed before that must still reach
    // the caller.
    return static_cast<int>(QDialog::Rejected);
  });
  QString pdfPath;
  PreviewReport(m_root.Dir(), layout, "TFrm_PrtPLUSale", QString::fromUtf8("商品销售报表"), "plusale", &pdfPath);
  ASSERT_EQ(script.FormsShown().size(), 1u);
  EXPECT_EQ(script.FormsShown()[0], "TFrm_PrtPLUSale");
  EXPECT_EQ(pagesSeen, 2);
  ASSERT_FALSE(pdfPath.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(pdfPath));
  EXPECT_NE(k7test::PdfText(PDFTOTEXT_PATH, pdfPath).find("第2页"), std::string::npos);
  // The current printer is held outside this fixture, so it is cleared for the tests that follow.
  desk::ui::SetCurrentPagePrinter({});
}

}  // namespace
}  // namespace desk::print::ui
