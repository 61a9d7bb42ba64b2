/*
 * Drives the declaration windows through their real widgets, found by object name, with scripted
 * services behind them. The fixture seeds one period report and passes the forms a FormServices
 * whose OpenForm only records names. Tests create a ScriptedUi before the form so that message
 * boxes land in a list and queued answers are returned, then call FormShow or show, act, and
 * compare cells, boxes and stored settings. Several tests also save a picture, and the last one
 * prints a report to PDF and reads its text back.
 */
#include "declare/ui/DeclareForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

#include <filesystem>
#include <memory>

#include "PdfText.h"
#include "ScriptedDeclare.h"
#include "TempDir.h"
#include "core/ui/UiSeam.h"
#include "declare/DeclarationReport.h"
#include "print/ui/ReportPainter.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using namespace k7test::declare;

// Shows the form and lets Qt handle its pending events first, because the picture would otherwise
// be taken before layout and painting have settled. No test compares the picture; it is there to
// be looked at.
void Save(QWidget& form, const char* name) {
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name, "PNG");
}

// Emits the signal of the first QShortcut with these keys, so neither focus nor a visible window
// is needed. A shortcut set on a button is not a QShortcut object and is not found this way.
void Fire(QWidget& form, const char* keys) {
  for (QShortcut* s : form.findChildren<QShortcut*>()) {
    if (s->key() == QKeySequence(QString::fromUtf8(keys))) {
      emit s->activated();
      return;
    }
  }
  // Marks the test as failed but lets it go on, so the checks after the call still run.
  ADD_FAILURE() << "no shortcut " << keys;
}

class DeclareFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dm = std::make_unique<TDm_Tax>(dir.Path().string() + "/", prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    state.taxpayer.CurrUserMacTime.CardNo = "1234567890ABCDEF";
    state.taxpayer.CurrUserMacTime.TaxNo = "91440300TEST";
    state.taxpayer.CurrUserMacTime.CompName = base::text::Gbk("测试商户");
    collector.clock = ToDateTime({2024, 3, 15});
    // Copied from the collector's clock after that is set, so the session and the collector agree
    // on the day.
    state.taxpayer.CurrUserMacTime.MacTime = collector.clock;
    services.Dm = m_dm.get();
    services.State = &state;
    services.Business = &server;
    services.Uploader = &uploader;
    services.LoadUserMacInfo = [] { return true; };
    // Records the name and reports success without opening anything, so a test can check which
    // window a command asks for.
    services.OpenForm = [this](const std::string& name) {
      opened.push_back(name);
      return true;
    };
    services.DataRoot = dir.Path().string();
    DeclareStore store(*m_dm);
    // Amounts are in fen. The period's total of 12345 differs from its line's 12000, so a grid
    // showing the wrong one of the two is noticed.
    ASSERT_EQ(store.ReplacePeriodReport(
                  {"2024-02-01", "2024-03-14", 3, 1, 1, 12345, 500, 0, {{"01", base::text::Gbk("商业"), 12000, 500}}}),
              db::kDbOk);
  }

  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  SilentPrompts prompts;
  std::unique_ptr<TDm_Tax> m_dm;
  SessionState state;
  ScriptedCollector collector;
  ScriptedServer server{state.server};
  ScriptedUploader uploader;
  FormServices services;
  std::vector<std::string> opened;
};

TEST_F(DeclareFormsTest, HubShowsItsPeriodsAndTheHiddenCommandsFire) {
  // Must exist before the form does anything, since it takes the boxes that would otherwise wait
  // for an operator.
  ui::ScriptedUi script;
  TFrm_ReportTax form(services, &collector);
  // Fills the grid and sets the end date without putting the window on the screen; Save shows it
  // later.
  form.FormShow();
  auto* grid = form.findChild<QTableWidget*>("dxDBGrid1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 1);
  // 12345 fen is shown as yuan with two decimals.
  EXPECT_EQ(grid->item(0, 3)->text(), "123.45");
  EXPECT_EQ(form.Flow().EndDate(), (Day{2024, 3, 14})) << "the collector's day minus one";
  Save(form, "FrmReportTax.png");
  Fire(form, "Alt+R");
  EXPECT_EQ(opened.back(), "TFrm_ControlOver");
  Fire(form, "Alt+F");  // no sub-accounts: its box
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(script.Messages().back().text, base::text::Gbk("无分户数据可申报！"));
  Fire(form, "Alt+Z");  // asks first; unanswered, nothing is declared
  EXPECT_EQ(script.Messages().back().text, base::text::Gbk("您确认现在进行临时申报操作么？请确保已经插入用户卡！"));
  auto* print = form.findChild<QPushButton*>("BtnPrt");
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->shortcut(), QKeySequence(QString::fromUtf8("Alt+P")));
  print->click();  // no period of this year: the collector's print is not asked for
  EXPECT_EQ(script.Messages().back().text, base::text::Gbk("该年度尚无报税申报流水号，请先设定！"));
  form.findChild<QPushButton*>("BtnReportTax")->click();
  EXPECT_EQ(opened.back(), "TFrm_ReportAll");
  // The chosen mode lives in a static of the hub flow, not in the form, which is how it reaches
  // the window opened next. It also stays set for later tests, so a test that depends on it sets
  // it first.
  EXPECT_FALSE(DeclareHubFlow::CurrentModes().month);
  // The object name is spelled like this in the form. findChild returns null for any other
  // spelling and the click would crash.
  form.findChild<QPushButton*>("BtnReprotMonth")->click();
  EXPECT_TRUE(DeclareHubFlow::CurrentModes().month);
  form.findChild<QPushButton*>("BtnYanjiu")->click();
  EXPECT_EQ(opened.back(), "TFrm_InvInfo");
}

// The main window hides the collector's print; its Alt key still runs it,
// as the hub's other hidden commands do.
TEST_F(DeclareFormsTest, AltPRunsTheCollectorsPrintThoughItsButtonIsHidden) {
  state.window.HideReportPrint = true;
  // Takes the real year because the print wants a period of the current year, while the
  // collector's clock in these tests stands still.
  const int year = QDate::currentDate().year();
  DeclareStore store(*m_dm);
  ASSERT_EQ(store.AddDeclarePeriod({std::to_string(year) + "-01-01", std::to_string(year) + "-01-31", "7"}), db::kDbOk);
  ui::ScriptedUi script;
  TFrm_ReportTax form(services, &collector);
  form.FormShow();
  // isVisibleTo tells whether the button would be visible if the form were, so it gives a useful
  // answer although the form has not been shown.
  EXPECT_FALSE(form.findChild<QPushButton*>("BtnPrt")->isVisibleTo(&form));
  form.findChild<QComboBox*>("cbDeclareTaxNo")->setCurrentIndex(0);
  ASSERT_TRUE(form.Flow().HasPeriod());
  // Queued before the key is fired, because the question is asked and answered inside that call.
  script.QueueAnswer(ui::Answer::Yes);  // "您确认要对申报截至日期为...的申报数据进行打印么？？？"
  Fire(form, "Alt+P");
  ASSERT_EQ(collector.printedTotals.size(), 1u);
  EXPECT_EQ(collector.printedTotals[0], ToDateTime({2024, 3, 14})) << "the end date shown";
  EXPECT_EQ(script.Messages().back().text, base::text::Gbk("申报数据打印命令发送成功！"));
}

// The lower grid follows the period selected in the upper one: its lines
// and their sums, not every period's.
TEST_F(DeclareFormsTest, LowerGridHoldsTheLinesOfTheSelectedPeriodWithTheirSums) {
  DeclareStore store(*m_dm);
  ASSERT_EQ(store.ReplacePeriodReport(
                {"2024-03-15",
                 "2024-04-14",
                 2,
                 0,
                 0,
                 30000,
                 0,
                 0,
                 {{"01", base::text::Gbk("商业"), 10000, 0}, {"02", base::text::Gbk("服务业"), 20000, 0}}}),
            db::kDbOk);
  ui::ScriptedUi script;
  TFrm_ReportTax form(services, &collector);
  form.FormShow();
  auto* periods = form.findChild<QTableWidget*>("dxDBGrid1");
  auto* lines = form.findChild<QTableWidget*>("dxDBGrid2");
  auto* sums = form.findChild<QLabel*>("footer2");
  ASSERT_EQ(periods->rowCount(), 2);
  ASSERT_EQ(periods->item(0, 0)->text(), "2024-02-01");
  // The earlier period comes first and is selected by FormShow itself, so the lower grid is filled
  // before anyone clicks.
  EXPECT_EQ(periods->currentRow(), 0);
  ASSERT_EQ(lines->rowCount(), 1);
  EXPECT_EQ(lines->item(0, 4)->text(), "120.00");
  EXPECT_EQ(lines->item(0, 5)->text(), "5.00");
  EXPECT_EQ(sums->text(), QString::fromUtf8("合计：发票金额 120.00  退票金额 5.00"));

  // Changing the current cell refills the lower grid at once, without the event loop. The sums
  // become 100.00 plus 200.00; adding up both periods would give 420.00.
  periods->setCurrentCell(1, 0);
  ASSERT_EQ(lines->rowCount(), 2);
  EXPECT_EQ(lines->item(0, 0)->text(), "2024-03-15");
  EXPECT_EQ(lines->item(1, 3)->text(), QString::fromUtf8("服务业"));
  EXPECT_EQ(sums->text(), QString::fromUtf8("合计：发票金额 300.00  退票金额 0.00"));
}

// Mends the hub's lower grid naming a tax item by the period's decimal: the
// collector's 10 and 16 are the catalogue's 0A and 10.
TEST_F(DeclareFormsTest, LowerGridNamesEachTaxItemAsTheCatalogueDoes) {
  ASSERT_EQ(DeclareStore(*m_dm).ReplacePeriodReport(
                {"2024-03-15",
                 "2024-04-14",
                 2,
                 0,
                 0,
                 30000,
                 0,
                 0,
                 {{"10", base::text::Gbk("交通运输业"), 10000, 0}, {"16", base::text::Gbk("加工修理修配"), 20000, 0}}}),
            db::kDbOk);
  ui::ScriptedUi script;
  TFrm_ReportTax form(services, &collector);
  form.FormShow();
  auto* periods = form.findChild<QTableWidget*>("dxDBGrid1");
  auto* lines = form.findChild<QTableWidget*>("dxDBGrid2");
  // The last row is the period just stored, as it begins later than the seeded one.
  periods->setCurrentCell(periods->rowCount() - 1, 0);
  ASSERT_EQ(lines->rowCount(), 2);
  EXPECT_EQ(lines->item(0, 2)->text(), "0A");
  EXPECT_EQ(lines->item(0, 3)->text(), QString::fromUtf8("交通运输业"));
  // The text 10 exists in both numberings, so the name is checked as well: it must belong to the
  // collector's 16 and not to its 10.
  EXPECT_EQ(lines->item(1, 2)->text(), "10");
  EXPECT_EQ(lines->item(1, 3)->text(), QString::fromUtf8("加工修理修配"));
}

TEST_F(DeclareFormsTest, OtherFormsOpen) {
  ui::ScriptedUi script;
  // Set before the form is built, as the hub's month button would do. The scopes below destroy
  // each form before the next is opened.
  DeclareHubFlow::CurrentModes() = {true, false};
  {
    TFrm_ReportAll form(services, &collector);
    form.FormShow();
    Save(form, "FrmReportAll.png");
  }
  // Written before the detail form is built, since its rdPC choice is expected to be visible with
  // this setting.
  Settings(dir.Path().string()).Write(settings::kWXSys, 1);
  {
    TFrm_ReportDtl form(services, &collector);
    Save(form, "FrmReportDtl.png");
    // isVisible is true only when the whole window is shown, which Save has done just before.
    EXPECT_TRUE(form.findChild<QWidget*>("rdPC")->isVisible());
  }
  {
    TFrm_CheckCard form(services, &collector);
    Save(form, "FrmCheckCard.png");
  }
  {
    TFrm_ControlOver form(services, &collector);
    Save(form, "FrmControlOver.png");
  }
}

// The collection server's address: a wrong address is refused when the box
// is left, "确定[&S]" stores both texts and the next showing reads them back.
TEST_F(DeclareFormsTest, CollectionServerAddressIsCheckedOnLeavingAndStored) {
  ui::ScriptedUi script;
  const struct {
    // The refused ones have a part above 255 or only three parts. An empty box is accepted, so the
    // address can be cleared.
    const char* ip;
    bool isRefused;
  } kCases[] = {{"256.1.1.1", true}, {"10.0.0", true}, {"192.168.1.20", false}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ip);
    TFrm_CJFWQIP form(services);
    form.show();
    auto* ip = form.findChild<QLineEdit*>("edIP");
    ASSERT_NE(ip, nullptr);
    ip->setText(QString::fromUtf8(c.ip));
    const size_t before = script.Messages().size();
    QFocusEvent out(QEvent::FocusOut);
    // Delivers the event straight to the box, so the check runs before this returns, whether or
    // not the box ever had the focus.
    QApplication::sendEvent(ip, &out);
    // Stops on a wrong count, so the text compared next is the box from this case and not one left
    // by an earlier case.
    ASSERT_EQ(script.Messages().size(), before + (c.isRefused ? 1u : 0u));
    if (c.isRefused) {
      EXPECT_EQ(script.Messages().back().text, base::text::Gbk("输入的IP地址错误，请重新输入。"));
    }
  }
  {
    TFrm_CJFWQIP form(services);
    form.show();
    form.findChild<QLineEdit*>("edIP")->setText("192.168.1.20");
    form.findChild<QLineEdit*>("edPort")->setText("8201");
    form.BtnSaveClick();
  }
  // A new settings object and, further down, a new form show that the texts reached the file and
  // were not just kept in the first form.
  const Settings settings(dir.Path().string());
  EXPECT_EQ(settings.Read(settings::kCJIP), "192.168.1.20");
  EXPECT_EQ(settings.Read(settings::kCJPort), "8201");
  TFrm_CJFWQIP again(services);
  again.show();
  EXPECT_EQ(again.findChild<QLineEdit*>("edIP")->text(), "192.168.1.20");
  EXPECT_EQ(again.findChild<QLineEdit*>("edPort")->text(), "8201");
}

TEST_F(DeclareFormsTest, ReportPdfReadsBack) {
  DeclarationReportHead head{"91440300TEST", base::text::Gbk("测试商户"), "2024-02-01", "2024/03/14", "2024-03-15"};
  DeclareStore store(*m_dm);
  std::vector<PeriodReportRow> rows;
  // Picks the period by its end date alone; the seeded row is the only one that matches.
  ASSERT_EQ(store.PeriodReportsEndingOn("2024-03-14", rows), 1);
  const print::ReportLayout layout = print::LayoutReport(BuildDeclarationReport(head, rows));
  const QString pdf = QString::fromStdString((dir.Path() / "report.pdf").string());
  ASSERT_EQ(print::ui::WriteReportPdf(layout, pdf), PrintResult::Ok);
  // An A4 page lying on its side at 100 dots an inch: 11.69 by 8.27 inches, matching the two 100s
  // given to the painter call.
  QImage page(1169, 827, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so the page has to be filled before anything is painted
  // on it.
  page.fill(Qt::white);
  {
    // The scope ends the painter before the image is saved, so that all painting is finished.
    QPainter painter(&page);
    print::ui::PaintReportPage(painter, layout.pages[0], 100, 100, 0, 0);
  }
  page.save(QString::fromUtf8(SCREENSHOT_DIR) + "/PrtRepData.png", "PNG");
  // Without the tool only the text check is skipped; the PDF has been written and its result
  // checked by then.
  if (std::string(PDFTOTEXT_PATH).empty() || std::string(PDFTOTEXT_PATH).find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "no pdftotext";
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  for (const char* want : {"申报数据报表", "合计：1", "第1页", "123.45", "商业"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

}  // namespace
