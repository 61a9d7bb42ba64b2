// The records room from the main window's menu after a login against both
// simulators: every item opens its form, and the records window reads what
// the collector issued.

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <filesystem>

#include "InvoiceBuilder.h"
#include "OnlineDesk.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "app/FrmMain.h"
#include "time/DateTime.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "batch/SheetFiles.h"
#include "records/ui/FrmRecordDtl.h"
#include "text/Gbk.h"

namespace {

using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Link;

class RecordsFromMenuTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  // StartOnline reports its failures as fatal ones inside its own call; the wrapper ends the setup
  // here instead of letting a test run half connected.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnline(0, GetParam())); }
};

TEST_P(RecordsFromMenuTest, EveryItemOpensItsFormAndTheRecordsWindowReads) {
  // Declared before the main window, so it is still there when the window is destroyed.
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  // Showing the window after login may already have listed forms; the comparison at the end starts
  // from this count.
  const size_t before = script.FormsShown().size();
  // One invoice issued on the collector for the read to find.
  ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
  ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
  const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  const TrecordIn rec = k7test::RecordInBuilder()
                            .Line(k7test::LineBuilder(base::text::Gbk("餐费"), "2550").TaxItem(taxItem))
                            .Set(&TrecordIn::Customer, base::text::Gbk("北河市某某餐饮有限公司"))
                            .Set(&TrecordIn::UserName, base::text::Gbk("张三"))
                            .Set(&TrecordIn::UserDTLNO, "0")
                            .Build();
  TrecordOut out;
  ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);

  std::string info;
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(out.InvDateTime, y, m, d);
  // The handler is only queued here. It runs inside trigger() below, once the form is open, and
  // stores its result in info, so the variables it captures by reference have to live until then.
  script.QueueForm([&](QDialog& form) {
    // The day the collector's clock gave the invoice.
    for (const char* picker : {"edStartDate", "edEndDate"}) form.findChild<QDateEdit*>(picker)->setDate(QDate(y, m, d));
    // The answer has to be queued before the click, because the question comes up while click() is
    // still running.
    script.QueueAnswer(Answer::Yes);
    form.findChild<QPushButton*>("BtnDayRecord")->click();
    info = GbkToUtf8(desk::ui::QStringToGbk(form.findChild<QLabel*>("LbInfo")->text()));
    // Closes the form again, which lets trigger() return to the test.
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(frm.MenuItem("N_InvDTL")->isEnabled());
  frm.MenuItem("N_InvDTL")->trigger();
  EXPECT_EQ(info, "本次成功读取1笔发票");
  // OpenSQL answers the number of rows, which is 1 for a count whatever its value; the next check
  // reads the count itself.
  EXPECT_EQ(m_dm.OpenSQL("Select Count(*) From Invoice"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, size_t{0})), 1);

  for (const char* item : {"N_DayRecord", "N_InvoiceUser", "N_DepQuery", "N_PLUQuery"}) {
    SCOPED_TRACE(item);
    // Each form needs a handler of its own that closes it at once, or the trigger below would have
    // nothing to end it.
    script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
    QAction* action = frm.MenuItem(item);
    ASSERT_NE(action, nullptr);
    // The item is hidden, and a hidden item takes no trigger; shown, it
    // carries the state the operator's rights gave it.
    EXPECT_FALSE(action->isVisible());
    action->setVisible(true);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
  }
  const std::vector<std::string> shown(script.FormsShown().begin() + static_cast<long>(before),
                                       script.FormsShown().end());
  // The forms are compared in the order of opening: first the records window, then the four items
  // of the loop. An extra or a missing form fails as well.
  const std::vector<std::string> expected = {"TFrm_RecordDTL", "TFrm_DayRecord", "TFrm_QueryInvoice", "TFrm_QueryDEPT",
                                             "TFrm_QueryPLU"};
  EXPECT_EQ(shown, expected);
}

// "明细数据[&I]" → "导出Excel文件[&E]": the general tab as one block of rows
// for an invoice of three lines read from the collector, the motor-vehicle
// tab as its grid; a write that fails says so and leaves the earlier file.
TEST_P(RecordsFromMenuTest, ExportWritesTheGeneralBlockAndTheVehicleGridAndAFailedWriteKeepsTheEarlierFile) {
  using desk::SheetCell;
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
  ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
  const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  // The three lines have different names and amounts, so swapped or repeated rows in the sheet
  // would show. 1000, 300 and 400 fen are expected later as 10.0, 3.0 and 4.0.
  const TrecordIn rec = k7test::RecordInBuilder()
                            .Line(k7test::LineBuilder(base::text::Gbk("餐费"), "1000").TaxItem(taxItem))
                            .Line(k7test::LineBuilder(base::text::Gbk("茶水"), "300").TaxItem(taxItem))
                            .Line(k7test::LineBuilder(base::text::Gbk("停车"), "400").TaxItem(taxItem))
                            .Set(&TrecordIn::Customer, base::text::Gbk("北河市某某餐饮有限公司"))
                            .Set(&TrecordIn::UserName, base::text::Gbk("张三"))
                            .Set(&TrecordIn::UserDTLNO, "0")
                            .Build();
  TrecordOut out;
  ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);
  // A motor-vehicle invoice stored earlier, for its tab.
  ASSERT_EQ(m_dm.ADOConnect().Exec("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Invoice_Date, "
                                   "Invoice_Money, Customer) Values ('000000000012', '00000009', 1, 6, "
                                   "'2026-12-01 10:00:00', 2550, ?)",
                                   {base::text::Gbk("某公司")}),
            1)
      << m_dm.ADOConnect().LastError().text;

  const std::filesystem::path dir = m_dir.Path() / "out";
  std::filesystem::create_directories(dir);
  const std::string general = (dir / "list.xlsx").string(), vehicle = (dir / "vehicle.xlsx").string();
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(out.InvDateTime, y, m, d);
  std::string generalInfo, failedInfo, earlier;
  // Filled inside the form's handler and checked after the form has closed.
  desk::SheetRows rows, vehicleRows;
  std::vector<std::string> vehicleHeads;
  size_t failedMessage = 0;
  script.QueueForm([&](QDialog& dialog) {
    // The cast is not checked at run time. It relies on N_InvDTL opening this form, and it is
    // needed for Pages, InvoiceGrid and ChooseExportFile, which a plain QDialog does not have.
    auto& form = static_cast<desk::TFrm_RecordDTL&>(dialog);
    for (const char* picker : {"edStartDate", "edEndDate"}) form.findChild<QDateEdit*>(picker)->setDate(QDate(y, m, d));
    script.QueueAnswer(Answer::Yes);
    form.findChild<QPushButton*>("BtnDayRecord")->click();
    QString target = QString::fromStdString(general);
    // Takes the place of the file choice. It holds target by reference, so assigning a new path to
    // target redirects the next export without setting the hook again.
    form.ChooseExportFile = [&target] { return target; };
    auto* info = form.findChild<QLabel*>("LbInfo");

    form.Pages()->setCurrentIndex(0);
    form.findChild<QPushButton*>("FlatButton2")->click();
    // Has to be read now, because the label is cleared and used again for the failing export.
    generalInfo = GbkToUtf8(desk::ui::QStringToGbk(info->text()));
    EXPECT_EQ(desk::ReadFirstSheet(general, rows), desk::SheetReadResult::Ok);

    // The tab is found by its object name, so moving it among the pages does not break the test.
    form.Pages()->setCurrentIndex(form.Pages()->indexOf(form.findChild<QWidget*>("TabSheet6")));
    target = QString::fromStdString(vehicle);
    form.findChild<QPushButton*>("FlatButton2")->click();
    EXPECT_EQ(desk::ReadFirstSheet(vehicle, vehicleRows), desk::SheetReadResult::Ok);
    const QAbstractItemModel* model = form.InvoiceGrid(6)->model();
    for (int c = 0; c < model->columnCount(); ++c) {
      // Hidden columns are left out, so the list holds the captions an operator sees, in the
      // model's order; the exported heading row is compared with it.
      if (!form.InvoiceGrid(6)->isColumnHidden(c))
        vehicleHeads.push_back(desk::ui::QStringToGbk(model->headerData(c, Qt::Horizontal).toString()));
    }

    // The general tab again, its temporary name beside the target taken by a
    // folder that cannot be replaced.
    earlier = k7test::ReadFile(general);
    std::filesystem::create_directories(dir / "~list.xlsx.tmp" / "x");
    form.Pages()->setCurrentIndex(0);
    target = QString::fromStdString(general);
    // Without this, a success text left from an earlier export could be mistaken for the result of
    // this one.
    info->clear();
    // Remembers how many messages there were, so the later checks look only at those that this
    // attempt caused.
    failedMessage = script.Messages().size();
    form.findChild<QPushButton*>("FlatButton2")->click();
    failedInfo = GbkToUtf8(desk::ui::QStringToGbk(info->text()));
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_InvDTL")->trigger();

  EXPECT_EQ(generalInfo, "文件导出成功！");
  // Leaves out the vehicle invoice stored by hand, so the single row is the one read from the
  // collector. Its code and number are the expected values for the sheet.
  ASSERT_EQ(m_dm.OpenSQL("Select Inv_No, Invoice_NO From Invoice Where Trade_Type <> 6"), 1);
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  const std::string number = desk::db::AsText(m_dm.Run_Query.At(0, size_t{1}));
  // The headings, then the invoice's block: its three lines in columns 10-14.
  ASSERT_EQ(rows.size(), 4u);
  // Guards the access to index 13 below, since a row may hold fewer cells than there are columns.
  ASSERT_GE(rows[1].size(), 14u);
  EXPECT_EQ(rows[0][0].Text, base::text::Gbk("发票代码"));
  EXPECT_EQ(rows[0][13].Text, base::text::Gbk("金额"));
  EXPECT_EQ(rows[1][0].CellKind, SheetCell::Kind::Text);
  EXPECT_EQ(rows[1][0].Text, code);
  EXPECT_EQ(rows[1][1].Text, number);
  EXPECT_EQ(rows[1][7].CellKind, SheetCell::Kind::Empty);  // column 8
  const char* names[] = {"餐费", "茶水", "停车"};
  const double money[] = {10.0, 3.0, 4.0};
  for (size_t r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    ASSERT_GE(rows[r].size(), 14u);
    EXPECT_EQ(rows[r][10].Text, base::text::Gbk(names[r - 1]));
    EXPECT_EQ(rows[r][13].CellKind, SheetCell::Kind::Number);
    EXPECT_DOUBLE_EQ(rows[r][13].Number, money[r - 1]);
    // The first row of the block carries the invoice's own data; in the two rows after it the code
    // cell has to stay empty.
    if (r > 1) {
      EXPECT_EQ(rows[r][0].CellKind, SheetCell::Kind::Empty);
    }
  }
  // The vehicle tab: its shown captions over its one row.
  ASSERT_EQ(vehicleRows.size(), 2u);
  // Equal length rules out a hidden column in the export and keeps the loop below within both
  // rows.
  ASSERT_EQ(vehicleRows[0].size(), vehicleHeads.size());
  for (size_t c = 0; c < vehicleHeads.size(); ++c) EXPECT_EQ(vehicleRows[0][c].Text, vehicleHeads[c]) << c;
  bool hasCode = false;
  // The code is looked for in the whole row, so the test does not fix which column holds it.
  for (const auto& cell : vehicleRows[1]) hasCode = hasCode || cell.Text == "000000000012";
  EXPECT_TRUE(hasCode);

  // The failed write: said, no success, the earlier file byte for byte.
  EXPECT_NE(failedInfo, "文件导出成功！");
  bool saidFailure = false;
  // One matching message is enough here, while the loop after it requires that no message of this
  // attempt speaks of completion.
  for (size_t i = failedMessage; i < script.Messages().size(); ++i)
    saidFailure =
        saidFailure || script.Messages()[i].text.find(base::text::Gbk("数据导出文件失败")) != std::string::npos;
  EXPECT_TRUE(saidFailure);
  for (size_t i = failedMessage; i < script.Messages().size(); ++i)
    EXPECT_EQ(script.Messages()[i].text.find(base::text::Gbk("完成")), std::string::npos);
  // Two empty reads would also be equal, so the reference must have content for the next
  // comparison to mean something.
  EXPECT_FALSE(earlier.empty());
  EXPECT_EQ(k7test::ReadFile(general), earlier);
}

// Runs both tests once over the serial link and once over the HID link; LinkName supplies the part
// of the test name that tells them apart.
INSTANTIATE_TEST_SUITE_P(BothLinks, RecordsFromMenuTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
