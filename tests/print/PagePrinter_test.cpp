/*
 * Follows an invoice page from its layout to paper: painted into an image, sized on a QPrinter,
 * and written to a PDF that pdftotext and pdftoppm read back. The database tests stage an invoice,
 * adjust its columns or the layout rows by SQL, and then print, because the print works from what
 * is staged. ScriptedUi takes the place of the message boxes; an answer has to be queued before
 * the call that shows the box.
 */
#include "print/ui/PagePrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "StagedInvoice.h"
#include "core/ui/UiSeam.h"
#include "print/ui/RollPrinterUi.h"
#include "text/Gbk.h"

namespace {

using desk::PrintResult;

// The bounding box of the dark pixels of an image.
QRect InkBox(const QImage& image) {
  // Starts as a null rectangle, which a union ignores, so the first dark pixel sets the box. An
  // image without ink returns it still null, and callers test for that before they use an edge.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Pixels lighter than mid-grey, such as the soft edges of smoothed glyphs, do not count as
      // ink.
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(PaintPageLayout, TextStartsAtItsPosition) {
  QImage image(600, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(11811);
  desk::PageLayout layout;
  layout.texts.push_back({"Invoice_NO", 10, 20, 12, "88"});
  {
    QPainter painter(&image);
    desk::ui::PaintPageLayout(painter, layout, 300, 300, 0, 0);
  }
  const QRect ink = InkBox(image);
  ASSERT_FALSE(ink.isNull());
  // 10 mm and 20 mm at 300 dpi are 118 and 236 pixels; the glyphs start a
  // little inside their cell.
  EXPECT_GE(ink.left(), 118);
  // The slack is 12 pixels, about 1 mm, at the left and 26 pixels, about 2.2 mm, at the top, where
  // the font leaves room above the digits.
  EXPECT_LE(ink.left(), 130);
  EXPECT_GE(ink.top(), 236);
  EXPECT_LE(ink.top(), 262);
}

TEST(SetPrinterPaperSize, CustomSizeInMillimetres) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The length comes first and the width second. This sheet is wider than it is long, and the
  // width must still come out as 241, not swapped by an orientation.
  ASSERT_EQ(desk::ui::SetPrinterPaperSize(printer, 139.7, 241), PrintResult::Ok);
  const QSizeF mm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
  EXPECT_NEAR(mm.width(), 241, 0.2);
  EXPECT_NEAR(mm.height(), 139.7, 0.2);
  // The same printer again, now with a narrow, long sheet: the new size has to replace the earlier
  // one.
  ASSERT_EQ(desk::ui::SetPrinterPaperSize(printer, 152.7, 76), PrintResult::Ok);
  const QSizeF roll = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
  EXPECT_NEAR(roll.width(), 76, 0.2);
  EXPECT_NEAR(roll.height(), 152.7, 0.2);
}

class PagePrinterTest : public k7test::StagedInvoiceTest {};

TEST_F(PagePrinterTest, PdfOfTheStagedInvoiceCarriesItsChineseTexts) {
  StageDefault();
  // A layout that writes its dates in words.
  Exec("UPDATE PrintInfo SET DateFormat = 2 WHERE TradeTYpe = 13");
  const QString pdf = QString::fromStdString(m_dir.File("invoice.pdf"));
  ASSERT_EQ(desk::ui::WriteInvoicePdf(m_dm, 13, {.curTradeType = 13, .isTestInvoiceMode = true}, pdf), PrintResult::Ok);

  QProcess toText;
  // Reading the text back needs characters in the PDF, so glyphs that were merely drawn would not
  // pass. The "-" sends the text to standard output.
  toText.start(PDFTOTEXT_PATH, {"-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(toText.waitForFinished(30000));
  ASSERT_EQ(toText.exitCode(), 0);
  const QString text = QString::fromUtf8(toText.readAllStandardOutput());
  for (const char* expected : {"测试票，不可报销！", "北京某某商贸有限公司", "上海示例餐饮有限公司", "2024年05月06日",
                               "125.50元", "壹佰贰拾伍元伍角", "开票人：张三", "餐费", "饮料", "￥100.00"}) {
    SCOPED_TRACE(expected);
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << text.toStdString();
  }

  QProcess toPng;
  const QString stem = QString::fromStdString(m_dir.File("invoice"));
  // With -singlefile the picture is named stem plus ".png", without a page number, which is the
  // name loaded below. At 72 dpi a pixel is a point.
  toPng.start(PDFTOPPM_PATH, {"-png", "-r", "72", "-singlefile", pdf, stem});
  ASSERT_TRUE(toPng.waitForFinished(30000));
  ASSERT_EQ(toPng.exitCode(), 0);
  const QImage png(stem + ".png");
  ASSERT_FALSE(png.isNull());
  // Its form's 191 x 112 mm at 72 dpi, across.
  EXPECT_NEAR(png.width(), 541, 2);
  // 112 * 72 / 25.4 is 317.5, so the tolerance covers rounding to whole pixels.
  EXPECT_NEAR(png.height(), 317, 2);
  const QRect ink = InkBox(png);
  // A null box has its left edge at 0 and would pass the next check on a blank page.
  ASSERT_FALSE(ink.isNull());
  // The customer line at 27 mm from the left is the leftmost but the items.
  EXPECT_LT(ink.left(), 27 * 72 / 25.4);
}

// An export invoice in dollars printed "5000.00" beside "伍仟元整": its
// paper writes the total in yuan, as its words do.
TEST_F(PagePrinterTest, DollarExportTotalCarriesYuanBesideItsWords) {
  StageHead(500000);
  // Ten at 500 make 5000.00; the amount is held in hundredths, hence 500000, the same as the
  // head's total.
  StageLines({{"茶叶", "箱", 10, 500, 500000}, {"(以下空白)", "", 0, 0, 0}});
  Exec("UPDATE TempInvoice SET BZ = 'USD', Trans_Money = ?, Trade_Type = 4", {base::text::Gbk("伍仟元整")});
  const QString pdf = QString::fromStdString(m_dir.File("export.pdf"));
  ASSERT_EQ(desk::ui::WriteInvoicePdf(m_dm, 4, {.curTradeType = 4}, pdf), PrintResult::Ok);
  QProcess toText;
  toText.start(PDFTOTEXT_PATH, {"-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(toText.waitForFinished(30000));
  ASSERT_EQ(toText.exitCode(), 0);
  // Blanks are removed because pdftotext may put one between the number and its unit.
  const QString text = QString::fromUtf8(toText.readAllStandardOutput()).remove(QRegularExpression("\\s"));
  EXPECT_TRUE(text.contains(QString::fromUtf8("伍仟元整"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("5000.00元"))) << text.toStdString();
}

TEST_F(PagePrinterTest, MissingLayoutIsShownAndNothingPrinted) {
  StageDefault();
  Exec("DELETE FROM PrintInfo WHERE TradeTYpe = 6");
  desk::ui::ScriptedUi script;
  // Queued ahead, since the box is shown and answered inside the print call.
  script.QueueAnswer(desk::ui::Answer::Ok);
  const QString pdf = QString::fromStdString(m_dir.File("none.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  EXPECT_EQ(desk::ui::PrintInvoiceGeneral(m_dm, printer, {.curTradeType = 6}), PrintResult::NoLayout);
  // Asserted, not merely expected, because the lines below index the first message.
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, base::text::Gbk("未设置该行业的发票打印参数，请设置后再打印！"));
  EXPECT_EQ(script.Messages()[0].caption, base::text::Gbk("温馨提示"));
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Warning);
  // QPrinter creates its file when painting begins, so no file means that painting never started.
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PagePrinterTest, PrintInvoiceGeneralSetsTheLayoutsPaper) {
  StageDefault();
  desk::ui::ScriptedUi script;
  const QString pdf = QString::fromStdString(m_dir.File("general.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  EXPECT_EQ(desk::ui::PrintInvoiceGeneral(m_dm, printer, {.curTradeType = 4}), PrintResult::Ok);
  EXPECT_TRUE(script.Messages().empty());
  EXPECT_TRUE(QFile::exists(pdf));
  // The caller sets no paper on the printer; the width of 241 mm comes from the layout of trade
  // type 4.
  EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 241, 0.2);
  // A wait cursor set during the print must be taken back, or it would stay over the whole
  // application.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PagePrinterTest, RollPrinterFailureIsShown) {
  StageDefault();
  desk::ui::ScriptedUi script;
  script.QueueAnswer(desk::ui::Answer::Ok);
  desk::RollPrinterValues values;
  values.PrintPortSetting = "LPT2";
  // Directories that do not exist, so opening LPT2 fails whatever printers the machine has.
  const desk::PrinterDevices nowhere{m_dir.File("nodev"), m_dir.File("nosys")};
  EXPECT_EQ(desk::ui::PrintRollInvoiceShown(m_dm, values, false, nowhere), PrintResult::RollPrinterFailed);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, base::text::Gbk("无法打印，请确认微型打印机设置及连接！"));
  EXPECT_EQ(script.Messages()[0].caption, base::text::Gbk("温馨提示"));
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Warning);
  // The cursor has to be restored on the failing path as well.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
