// The verification from the main window's menu after a login against both
// simulators: "发票验旧[&O]" opens its form, whose verification stores one
// record in both databases, notices the tax server and confirms the
// collector.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

#include <QDate>

#include "HeldClock.h"
#include "InvoiceBuilder.h"
#include "OnlineDesk.h"
#include "PdfText.h"
#include "app/FrmMain.h"
#include "core/ui/UiSeam.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"
#include "verify/ui/FrmInvInfo.h"
#include "verify/ui/FrmYJXE.h"

namespace {

using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Link;

// Drives the verification from the main window as a user would, once for each link to the
// collector. The fixture brings the simulators up and holds one clock, which the collector and the
// desk services both read. Each test logs in, issues invoices, and queues its answers and form
// handlers before it triggers the menu item, because the forms run inside that trigger. Results
// are then read from the databases, the simulators, the scripted messages and the printed PDF.
class VerifyFromMenuTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only leaves that helper, so the macro is needed to stop
    // SetUp here. The collector's state is used right after this call.
    ASSERT_NO_FATAL_FAILURE(StartOnline(3, GetParam()));
    // The computer's and the collector's clocks stand at noon of today: the
    // sheet is filled in on the day the test compares, also in a run across
    // midnight.
    k7sim::HoldClock(*m_collector.State(), k7test::SimTimeOf(m_clock.Now()));
  }
  // The clock value counts days from 1899-12-30 with the time of day as its fraction. The cast
  // drops the fraction: 45000.5 gives day 45000, which is 2023-03-15.
  QDate Today() { return QDate(1899, 12, 30).addDays(static_cast<qint64>(m_clock.Now())); }

  // Returns -1 when no row came back, so a failed query cannot pass for an empty table. EXPECT is
  // used because the ASSERT macros do not compile in a function that returns a value.
  int Count(bool isBackup) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
    EXPECT_GE(conn.Query("Select Count(*) From InvInfo", {}, rows), 0);
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }

  // Logs in through `frm` and issues `count` general invoices of 25.50,
  // whose codes and numbers go to `issued`.
  void LoginAndIssue(desk::ui::ScriptedUi& script, desk::TFrm_Main& frm, int count, std::vector<TrecordOut>& issued) {
    ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
    ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
    ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    // Run_Query holds the rows of the OpenSQL call above, so the index is copied into a string
    // before other code can run a query there.
    const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
    for (int i = 0; i < count; ++i) {
      const TrecordIn rec = k7test::RecordInBuilder()
                                .Line(k7test::LineBuilder(base::text::Gbk("餐费"), "2550").TaxItem(taxItem))
                                .Set(&TrecordIn::Customer, base::text::Gbk("北河市某某公司"))
                                .Set(&TrecordIn::UserName, base::text::Gbk("张三"))
                                .Set(&TrecordIn::UserDTLNO, "0")
                                .Build();
      TrecordOut out;
      ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);
      issued.push_back(out);
    }
  }

  // Initialised with the fixture object, before SetUp runs, so SetUp can already set the
  // collector's clock from it.
  k7test::HeldClock m_clock{k7test::NoonOfToday()};
};

TEST_P(VerifyFromMenuTest, TheMenuItemVerifiesStoresNoticesAndConfirms) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  // The clock is set before the main window is built on these services, so nothing the window
  // starts can read another time.
  services.SetClock(m_clock);
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
  ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
  const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  for (int i = 0; i < 2; ++i) {
    const TrecordIn rec = k7test::RecordInBuilder()
                              .Line(k7test::LineBuilder(base::text::Gbk("餐费"), "2550").TaxItem(taxItem))
                              .Set(&TrecordIn::Customer, base::text::Gbk("北河市某某公司"))
                              .Set(&TrecordIn::UserName, base::text::Gbk("张三"))
                              .Set(&TrecordIn::UserDTLNO, "0")
                              .Build();
    TrecordOut out;
    ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);
  }
  // Stays -1 if the form's handler never runs, which the check for one row then reports.
  int rowsShown = -1;
  script.QueueForm([&](QDialog& form) {
    // Queued before the click, because the click asks the question and finishes the verification
    // before it returns.
    script.QueueAnswer(Answer::Yes);  // "确认现在进行验旧操作么？"
    form.findChild<QPushButton*>("BtnHandInvoice")->click();
    rowsShown = form.findChild<QTableWidget*>("dxDBGrid2")->rowCount();
    // Leaving the form as rejected does not undo the record, which the click above has already
    // stored.
    return int(QDialog::Rejected);
  });
  QAction* item = frm.MenuItem("N_Yanjiu");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(rowsShown, 1);
  EXPECT_EQ(Count(false), 1);
  EXPECT_EQ(Count(true), 1);
  EXPECT_TRUE(m_collector.State()->taxControl.verified);
  const auto notices = m_business->Received(0x46);
  // Exactly one notice is expected for the whole verification. It sums up the two invoices issued
  // above, whose numbers form a single roll.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].invoiceNum, 2u);
  EXPECT_EQ(notices[0].rollCount, 1u);
  bool said = false;
  // Looks through all messages, so the text may appear before or after others.
  for (const auto& m : script.Messages()) said = said || m.text == base::text::Gbk("发票验旧完成！");
  EXPECT_TRUE(said);
}

// The form's "打印[&P]" after the verification: the denomination dialog, then
// the sheet on the PDF printer, read back with pdftotext.
TEST_P(VerifyFromMenuTest, ThePrintedSheetHoldsTheValuesAndTheListsOfTheVerification) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  services.SetClock(m_clock);
  desk::TFrm_Main frm(services);
  std::vector<TrecordOut> issued;
  ASSERT_NO_FATAL_FAILURE(LoginAndIssue(script, frm, 3, issued));
  // The second invoice is voided.
  ASSERT_EQ(InvalidRegistryByWrited(issued[1].InvCode, issued[1].InvNo), 0);
  QString pdf;
  script.QueueForm([&](QDialog& dialog) {
    auto* form = qobject_cast<desk::TFrm_InvInfo*>(&dialog);
    // EXPECT with a return by hand, because an ASSERT would return without a value from a handler
    // that must give an int.
    EXPECT_NE(form, nullptr) << dialog.objectName().toStdString();
    if (form == nullptr) return int(QDialog::Rejected);
    form->show();
    script.QueueAnswer(Answer::Yes);  // "确认现在进行验旧操作么？"
    form->findChild<QPushButton*>("BtnHandInvoice")->click();
    // Two handlers are queued in the order the print button opens its dialogs: first the
    // denomination, then the preview. The cast below relies on that order.
    script.QueueForm([](QDialog& denomination) {
      auto& d = static_cast<desk::TYJXEForm&>(denomination);
      d.show();
      d.Select(1);  // 千元版
      d.btnOkClick();
      // Passes on the result that the OK handler left in the dialog, so a refused choice is not
      // turned into an acceptance.
      return d.result();
    });
    script.QueueForm([](QDialog& preview) {
      preview.show();
      preview.findChild<QPushButton*>("BtnPrt")->click();
      return int(QDialog::Accepted);
    });
    form->findChild<QPushButton*>("BtnPrt")->click();
    // Read inside the handler, while the form is certain to exist.
    pdf = form->Ui().LastSheetPdf();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Yanjiu")->trigger();
  ASSERT_EQ(Count(false), 1);
  ASSERT_FALSE(pdf.isEmpty()) << ::testing::PrintToString(script.FormsShown());
  EXPECT_EQ(QFileInfo(pdf).fileName(), QString::fromUtf8("发票验旧表.pdf")) << "named after the sheet, not its form";
  // A CMake search that finds no program leaves a value ending in NOTFOUND. Only the check of the
  // text is skipped then; the checks above have already run.
  if (std::string(PDFTOTEXT_PATH).empty() || std::string(PDFTOTEXT_PATH).find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "no pdftotext";
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  // The issued number is decimal text. The expected range first to first + 2 relies on the three
  // invoices having consecutive numbers.
  const uint32_t first = static_cast<uint32_t>(std::stoul(issued[0].InvNo));
  const auto no8 = [](uint32_t n) { return base::text::PadStr(std::to_string(n), "0", "L", 8); };
  const std::vector<std::string> wanted = {
      "发票验旧表",
      "纳税人识别号：" + base::text::GbkToUtf8(base::text::TrimBlanks(user.TaxNo)),
      "纳税人名称：" + base::text::GbkToUtf8(base::text::TrimBlanks(user.CompName)),
      "填表日期：" + Today().toString("yyyy/MM/dd").toStdString(),
      "通用机打发票(平推210mm*139.7mm)",  // the kind of trade type 3
      "千元版",
      "51.00",  // the normal amount: the two invoices not voided
      "所用发票号段",
      no8(first) + "-" + no8(first + 2),
      "红字发票号码",
      "废票号码",
      no8(first + 1),
  };
  for (const std::string& want : wanted) EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // 76.50 is 3 x 25.50, the sum if the void were counted; 51.00 is 2 x 25.50.
  EXPECT_EQ(text.find("76.50"), std::string::npos) << "the void invoice's amount is no normal amount\n" << text;
}

INSTANTIATE_TEST_SUITE_P(BothLinks, VerifyFromMenuTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
