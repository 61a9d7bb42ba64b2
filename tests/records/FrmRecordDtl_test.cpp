// The records window from its buttons and grids, through the real seam: the
// read, the family tabs, the reprint through the invoice previews to the PDF
// printer, and a picture of the window for review.

#include "records/ui/FrmRecordDtl.h"
#include "records/ui/FrmQueryForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <QLabel>
#include <QRegularExpression>

#include <filesystem>

#include "FormChild.h"
#include "PdfText.h"
#include "HeldClock.h"
#include "PressAlt.h"
#include "core/ui/QtGbk.h"
#include "RecordsFixture.h"
#include "core/ui/UiSeam.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "batch/SheetFiles.h"
#include "print/ui/PrinterChoice.h"
#include "print/BandReport.h"
#include "GridFit.h"
#include "TestPicture.h"
#include "core/ui/ScreenFit.h"
#include "records/ui/SeamRecordsUi.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::RecordDtlTest;

class FrmRecordDtlTest : public RecordDtlTest {
 protected:
  void SetUp() override {
    RecordDtlTest::SetUp();
    base::config::Settings(m_dataRoot).Write(base::config::settings::kPdfPrinter, 1);
    desk::ui::SetCurrentPagePrinter(QString::fromLatin1(desk::ui::kPdfPrinterName));
  }
  void TearDown() override {
    desk::ui::SetCurrentPagePrinter({});
    RecordDtlTest::TearDown();
  }

  std::unique_ptr<desk::TFrm_RecordDTL> Form() {
    auto form = std::make_unique<desk::TFrm_RecordDTL>(Services());
    form->FormShow();
    return form;
  }

  // Presses the preview's print button and keeps the file it wrote.
  void QueuePrintingPreview(ScriptedUi& script, QString& pdf) {
    script.QueueForm([&pdf](QDialog& form) {
      form.show();
      if (auto* general = dynamic_cast<desk::TFrm_ServPreviewZMTY*>(&form)) {
        general->BtnPrtClick();
        pdf = general->LastPdfPath();
      } else if (auto* family = dynamic_cast<desk::TFrm_ServPreviewFamily*>(&form)) {
        family->BtnPrtClick();
        pdf = family->LastPdfPath();
      }
      return static_cast<int>(QDialog::Rejected);
    });
  }

  static int VisibleTabs(const desk::TFrm_RecordDTL& form) {
    int n = 0;
    for (int i = 0; i < form.Pages()->count(); ++i) n += form.Pages()->isTabVisible(i) ? 1 : 0;
    return n;
  }
};

// The dates open on the computer's day as the workstation's clock reads it
// (a clock held by a test, across midnight too), not on the host's.
TEST_P(FrmRecordDtlTest, DatesOpenOnTheDayOfTheWorkstationsClock) {
  k7test::HeldClock clock(QDate(2025, 3, 14).toJulianDay() - QDate(1899, 12, 30).toJulianDay() + 0.5);
  desk::FormServices services = Services();
  services.Clock = &clock;
  desk::TFrm_RecordDTL form(services);
  form.FormShow();
  EXPECT_EQ(k7test::Find<QDateEdit>(form, "edStartDate")->date(), QDate(2025, 3, 14));
  EXPECT_EQ(k7test::Find<QDateEdit>(form, "edEndDate")->date(), QDate(2025, 3, 14));
}

TEST_P(FrmRecordDtlTest, ReadButtonStoresTheDayAndTheGeneralAndPurchaseInvoicesReprintToPdf) {
  const std::string number = Issue();
  StoreInvoice("144001100005", "00000077", 1, 5, 2);
  auto form = Form();
  EXPECT_EQ(VisibleTabs(*form), 1);  // the purchase tab of the stored invoice

  ScriptedUi script;
  script.QueueAnswer(Answer::Yes);
  k7test::Find<QPushButton>(*form, "BtnDayRecord")->click();
  EXPECT_EQ(GbkToUtf8(desk::ui::QStringToGbk(k7test::Find<QLabel>(*form, "LbInfo")->text())), "本次成功读取1笔发票");
  EXPECT_EQ(VisibleTabs(*form), 2);
  EXPECT_EQ(Count(true, "Select Count(*) From Invoice"), 1);

  // The general invoice: its tab, its row, the preview's print button.
  form->Pages()->setCurrentIndex(0);
  QTableView* grid = form->InvoiceGrid(0);
  ASSERT_EQ(grid->model()->rowCount(), 1);
  grid->selectRow(0);
  QString pdf;
  script.QueueAnswer(Answer::Yes);
  QueuePrintingPreview(script, pdf);
  form->N_RePrintClick();
  ASSERT_FALSE(pdf.isEmpty()) << script.Messages().size();
  std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  EXPECT_NE(text.find(number), std::string::npos) << text;
  EXPECT_NE(text.find("25.50"), std::string::npos) << text;

  // The purchase invoice through its family preview.
  form->Pages()->setCurrentIndex(form->Pages()->indexOf(form->findChild<QWidget*>("TabSheet5")));
  grid = form->InvoiceGrid(5);
  ASSERT_EQ(grid->model()->rowCount(), 1);
  grid->selectRow(0);
  pdf.clear();
  script.QueueAnswer(Answer::Yes);
  QueuePrintingPreview(script, pdf);
  form->N_RePrintClick();
  ASSERT_FALSE(pdf.isEmpty());
  text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  EXPECT_NE(text.find("00000077"), std::string::npos) << text;
  EXPECT_NE(text.find("25.50"), std::string::npos) << text;

#ifdef RECORDDTL_SCREENSHOT_PATH
  form->resize(1000, 600);
  form->show();
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(RECORDDTL_SCREENSHOT_PATH));
#endif
}

// A workstation that now prints on a roll reprints a page invoice of trade
// type 3 or 13 on its own page: the preview shows each value in the lines its
// page prints (an 80-byte name on two lines, as the PDF has it) and tells
// what a narrowed item cuts before anything is printed; the PDF carries no
// test mark of the session. The reprint used to fit the preview only on a
// page workstation and to take the session's trade type and test mode,
// writing them into the session and reading them back after; the session
// keeps its own values now.
TEST_P(FrmRecordDtlTest, ReprintOfAPageInvoiceOnARollWorkstationIsItsPdfAndLeavesTheSessionAlone) {
  std::string payer;
  while (payer.size() < 200) payer += Gbk(payer.size() % 4 == 0 ? "北" : "河");
  std::string name = "L1";
  while (name.size() < 80) name += Gbk(name.size() % 4 == 2 ? "甲" : "乙");
  ASSERT_EQ(name.size(), 80u);
  const struct {
    int tradeType;
    const char* number;
    bool isItemNarrowed;
  } cases[] = {{3, "00000081", false}, {13, "00000082", false}, {3, "00000083", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tradeType) + (c.isItemNarrowed ? " narrowed" : ""));
    StoreInvoice("144001100005", c.number, 1, c.tradeType, 1);
    Exec("Update Invoice Set Customer = ? Where Invoice_NO = ?", {payer, c.number});
    Exec("Update Invoice_Dtl Set ItemCName = ? Where Invoice_NO = ?", {name, c.number});
    if (c.isItemNarrowed) {
      Exec("Update PrintItemInfo Set FieldWidth = 20 Where TradeType = 3 And FieldName = 'Customer'");
    }
    // The session of a roll workstation in test mode, on another trade type.
    m_state.taxpayer.CurTradeType = 0;
    m_state.printer.UseRollPrinter = 1;
    m_state.printer.RollPaperKind = 0;
    m_state.invoice.TestInvoiceMode = true;
    m_state.invoice.PreviewPrintStage = false;
    m_state.invoice.VoidPreviewMode = false;
    auto form = Form();
    const int tab = form->Pages()->indexOf(form->findChild<QWidget*>("TabSheet1"));
    if (tab >= 0) form->Pages()->setCurrentIndex(tab);
    QTableView* grid = form->InvoiceGrid(form->Pages()->currentIndex());
    ASSERT_NE(grid, nullptr);
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r) {
      for (int k = 0; k < grid->model()->columnCount(); ++k) {
        if (grid->model()->index(r, k).data().toString() == QString::fromLatin1(c.number)) row = r;
      }
    }
    ASSERT_GE(row, 0) << "the invoice is listed";
    grid->selectRow(row);

    ScriptedUi script;
    script.QueueAnswer(Answer::Yes);
    QString pdf;
    std::vector<std::string> shown;
    size_t toldBeforePrint = 0;
    script.QueueForm([&](QDialog& preview) {
      const size_t toldBefore = script.Messages().size();
      preview.show();
      toldBeforePrint = script.Messages().size() - toldBefore;
      // The labels whose values the page fits into its items: the parties,
      // the lines' names and the remarks.
      for (const QLabel* label : preview.findChildren<QLabel*>()) {
        const QString labelName = label->objectName();
        const bool isFitted = labelName.startsWith("lbPayUser") || labelName.startsWith("lbCompname") ||
                              labelName.startsWith("lbItem") || labelName.startsWith("lbMark", Qt::CaseInsensitive);
        if (!isFitted || label->isHidden()) continue;
        for (QString line : label->text().split('\n')) {
          line.remove(QRegularExpression("\\s"));
          if (!line.isEmpty()) shown.push_back(line.toStdString());
        }
      }
      auto& general = dynamic_cast<desk::TFrm_ServPreviewZMTY&>(preview);
      general.BtnPrtClick();
      pdf = general.LastPdfPath();
      return static_cast<int>(QDialog::Rejected);
    });
    form->N_RePrintClick();
    ASSERT_FALSE(pdf.isEmpty()) << "printed";
    EXPECT_EQ(toldBeforePrint, c.isItemNarrowed ? 1u : 0u) << "what the paper cuts is told at the preview";
    // The question, then what the preview told; nothing after the print.
    ASSERT_EQ(script.Messages().size(), 1 + toldBeforePrint);
    if (c.isItemNarrowed) {
      EXPECT_NE(GbkToUtf8(script.Messages()[1].text).find("付款单位"), std::string::npos);
    }
    const std::vector<std::string> printed = k7test::PdfLineTexts(PDFTOTEXT_PATH, pdf);
    ASSERT_FALSE(printed.empty());
    ASSERT_GE(shown.size(), 3u) << "the payer, the taxpayer and the name are shown";
    // Each line the preview shows is a line of the paper: the name on its
    // two lines, the payer as its item prints it.
    for (const std::string& line : shown) {
      EXPECT_TRUE(std::find(printed.begin(), printed.end(), line) != printed.end()) << line;
    }
    const std::string nameText = GbkToUtf8(name);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), nameText) == shown.end()) << "the name is on two lines";
    for (const std::string& line : printed) EXPECT_EQ(line.find("测试票"), std::string::npos) << line;

    // The session is as it was.
    EXPECT_EQ(m_state.taxpayer.CurTradeType, 0);
    EXPECT_EQ(m_state.printer.UseRollPrinter, 1);
    EXPECT_EQ(m_state.printer.RollPaperKind, 0);
    EXPECT_TRUE(m_state.invoice.TestInvoiceMode);
    EXPECT_FALSE(m_state.invoice.PreviewPrintStage);
  }
}

TEST_P(FrmRecordDtlTest, ExportButtonWritesTheGeneralTabsBlocksAndTheVehicleTabsGrid) {
  StoreInvoice("000000000012", "00000001", 1, 0, 3);
  StoreInvoice("000000000012", "00000002", 3, 0, 0);
  StoreInvoice("000000000013", "00000003", 1, 6, 1);
  auto form = Form();
  ScriptedUi script;
  const std::string path = m_dataRoot + "list.xlsx";
  form->ChooseExportFile = [&path] { return QString::fromStdString(path); };
  form->Pages()->setCurrentIndex(0);
  k7test::Find<QPushButton>(*form, "FlatButton2")->click();
  EXPECT_EQ(GbkToUtf8(desk::ui::QStringToGbk(k7test::Find<QLabel>(*form, "LbInfo")->text())), "文件导出成功！");
  desk::SheetRows rows;
  ASSERT_EQ(desk::ReadFirstSheet(path, rows), desk::SheetReadResult::Ok);
  ASSERT_EQ(rows.size(), 5u);  // the headings, three line rows, the void invoice's row
  EXPECT_EQ(rows[1][0].Text, "000000000012");
  EXPECT_EQ(rows[1][0].CellKind, desk::SheetCell::Kind::Text);
  EXPECT_EQ(rows[1][13].CellKind, desk::SheetCell::Kind::Number);
  EXPECT_EQ(rows[3][0].CellKind, desk::SheetCell::Kind::Empty);
  EXPECT_EQ(rows[3][10].Text, Gbk("餐费"));
  EXPECT_EQ(rows[4][1].Text, "00000002");

  // The vehicle tab as its grid shows it: its captions over one row.
  form->Pages()->setCurrentIndex(form->Pages()->indexOf(form->findChild<QWidget*>("TabSheet6")));
  const std::string vehicle = m_dataRoot + "vehicle.xlsx";
  form->ChooseExportFile = [&vehicle] { return QString::fromStdString(vehicle); };
  form->FlatButton2Click();
  rows.clear();
  ASSERT_EQ(desk::ReadFirstSheet(vehicle, rows), desk::SheetReadResult::Ok);
  ASSERT_EQ(rows.size(), 2u);
  const QAbstractItemModel* model = form->InvoiceGrid(6)->model();
  EXPECT_EQ(rows[0][0].Text, desk::ui::QStringToGbk(model->headerData(0, Qt::Horizontal).toString()));

  // A cancelled choice writes nothing.
  form->ChooseExportFile = [] { return QString(); };
  std::filesystem::remove(vehicle);
  form->FlatButton2Click();
  EXPECT_FALSE(std::filesystem::exists(vehicle));
}

TEST_P(FrmRecordDtlTest, AltCRunsTheReadAndEscapeCloses) {
  auto form = Form();
  ScriptedUi script;
  form->show();
  QApplication::processEvents();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  k7test::PressAlt(*form, Qt::Key_C);
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "请确认是否读取发票明细?");
  EXPECT_TRUE(form->isVisible());
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
}

// "打印" on a range without sales, or on a table that cannot be read, tells
// the operator once: the grid and the report share one query. It told twice.
TEST_P(FrmRecordDtlTest, SalesPrintWithoutRowsOrWithADatabaseErrorTellsOnce) {
  desk::TFrm_QueryPLU form(Services());
  ScriptedUi script;
  form.BtnPrintClick();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "无符合条件的纪录");
  EXPECT_TRUE(script.FormsShown().empty());

  Exec("Drop Table Invoice_Dtl");
  ScriptedUi broken;
  form.BtnPrintClick();
  ASSERT_EQ(broken.Messages().size(), 1u);
  EXPECT_NE(GbkToUtf8(broken.Messages()[0].text).find("Invoice_Dtl"), std::string::npos)
      << GbkToUtf8(broken.Messages()[0].text);
  EXPECT_EQ(form.Grid()->model()->rowCount(), 0);
}

// The upper grid shared the height half and half with the lines of one
// invoice and showed about eight invoices on a 1024x768 screen.
TEST_P(FrmRecordDtlTest, InvoiceGridTakesMostOfTheHeightAtTheSmallScreen) {
  auto form = Form();
  form->show();
  desk::ui::FitWindowInto(*form, QRect(0, 0, 1024, 728));
  QApplication::processEvents();
  for (const char* names : {"dxDBMainGrid1/dxDBDTLGrid1", "dxDBMainGrid5/dxDBDTLGrid5"}) {
    SCOPED_TRACE(names);
    const std::string both = names;
    const std::string upper = both.substr(0, both.find('/')), lower = both.substr(both.find('/') + 1);
    auto* invoices = form->findChild<QTableView*>(QString::fromStdString(upper));
    auto* lines = form->findChild<QTableView*>(QString::fromStdString(lower));
    ASSERT_NE(invoices, nullptr);
    ASSERT_NE(lines, nullptr);
    // Each tab as the clerk opens it.
    auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QWidget* page = invoices->parentWidget();
    while (page != nullptr && tabs->indexOf(page) < 0) page = page->parentWidget();
    ASSERT_NE(page, nullptr);
    tabs->setCurrentWidget(page);
    QApplication::processEvents();
    EXPECT_GE(invoices->height(), 3 * lines->height() / 2) << invoices->height() << " over " << lines->height();
    if (upper == "dxDBMainGrid1") k7test::LeavePicture(*form, "FrmRecordDtl1024.png");
  }
}

// The roll usage grid cut the roll's code and its headings.
TEST_P(FrmRecordDtlTest, RollUsageShowsTheCodeAndEveryHeadingWhole) {
  ASSERT_GE(m_dm->ExeSQL("INSERT INTO Invoice_Total (Invoice_No, Inv_Begin_NO, Inv_End_NO, Begin_Date, End_Date, "
                         "InvoiceNum, RetreatNum, InvalidNum, InvoiceMoney, RetreatMoney) VALUES ('144001135001', "
                         "'00000001', '00000100', '2026-01-02', '2026-03-04', '98', '1', '1', 1234567, 100)"),
            1);
  desk::TFrm_QueryInvoice form(Services());
  form.show();
  desk::ui::FitWindowInto(form, QRect(0, 0, 1024, 728));
  QApplication::processEvents();
  auto* grid = form.findChild<QTableView*>("dxDBGrid2");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(k7test::CutColumns(*grid), std::vector<std::string>{});
  k7test::LeavePicture(form, "FrmQueryInvoice1024.png");
}

// The reports' PDFs were named after their forms ("TFrm_PrtDtl.pdf"), where a
// bookkeeper looks for the report's own name.
TEST_P(FrmRecordDtlTest, ReportPdfIsNamedAfterTheReportAndASecondPrintGetsANewName) {
  struct Case {
    const char* form;
    const char* caption;
  };
  std::vector<std::string> names;
  for (const Case& c : {Case{"TFrm_PrtDtl", "电子存根报表"}, Case{"TFrm_PrtDayDtl", "日交易报表"},
                        Case{"TFrm_PrtPLUSale", "商品销售报表"}}) {
    desk::ui::SeamRecordsUi ui(*m_dm, m_state, m_dataRoot);
    for (int print = 0; print < 2; ++print) {
      ScriptedUi script;
      script.QueueForm([](QDialog& preview) {
        preview.show();
        preview.findChild<QPushButton*>("BtnPrt")->click();
        return int(QDialog::Accepted);
      });
      ui.ShowReport(desk::print::LayoutReport(desk::print::ReportDefinition{}), c.form, Gbk(c.caption));
      names.push_back(QFileInfo(ui.LastReportPdf()).fileName().toStdString());
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"电子存根报表.pdf", "电子存根报表-2.pdf", "日交易报表.pdf",
                                             "日交易报表-2.pdf", "商品销售报表.pdf", "商品销售报表-2.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(Serial, FrmRecordDtlTest, ::testing::Values(k7test::Link::Serial));

}  // namespace
