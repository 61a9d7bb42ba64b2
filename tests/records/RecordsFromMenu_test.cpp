// The records room from the main window's menu after a login against both
// simulators: every item opens its form, and the records window reads what
// the collector issued.

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "InvoiceBuilder.h"
#include "OnlineDesk.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "app/FrmMain.h"
#include "commands/DateTime.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace {

using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Link;
using k7text::GbkToUtf8;

class RecordsFromMenuTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnline(0, GetParam())); }
};

TEST_P(RecordsFromMenuTest, EveryItemOpensItsFormAndTheRecordsWindowReads) {
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  desk::DeskServices services(m_dm, m_state, desk::ProgramDir());
  desk::TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  const size_t before = script.FormsShown().size();
  // One invoice issued on the collector for the read to find.
  ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
  ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
  const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  const TrecordIn rec = k7test::RecordInBuilder()
                            .Line(k7test::LineBuilder(k7text::Gbk("餐费"), "2550").TaxItem(taxItem))
                            .Set(&TrecordIn::Customer, k7text::Gbk("北河市某某餐饮有限公司"))
                            .Set(&TrecordIn::UserName, k7text::Gbk("张三"))
                            .Set(&TrecordIn::UserDTLNO, "0")
                            .Build();
  TrecordOut out;
  ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);

  std::string info;
  int y = 0, m = 0, d = 0;
  k7cmd::DecodeDate(out.InvDateTime, y, m, d);
  script.QueueForm([&](QDialog& form) {
    // The day the collector's clock gave the invoice.
    for (const char* picker : {"edStartDate", "edEndDate"}) form.findChild<QDateEdit*>(picker)->setDate(QDate(y, m, d));
    script.QueueAnswer(Answer::Yes);
    form.findChild<QPushButton*>("BtnDayRecord")->click();
    info = GbkToUtf8(desk::ui::QStringToGbk(form.findChild<QLabel*>("LbInfo")->text()));
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(frm.MenuItem("N_InvDTL")->isEnabled());
  frm.MenuItem("N_InvDTL")->trigger();
  EXPECT_EQ(info, "本次成功读取1笔发票");
  EXPECT_EQ(m_dm.OpenSQL("Select Count(*) From Invoice"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, size_t{0})), 1);

  for (const char* item : {"N_DayRecord", "N_InvoiceUser", "N_DepQuery", "N_PLUQuery"}) {
    SCOPED_TRACE(item);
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
  const std::vector<std::string> expected = {"TFrm_RecordDTL", "TFrm_DayRecord", "TFrm_QueryInvoice",
                                             "TFrm_QueryDEPT", "TFrm_QueryPLU"};
  EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, RecordsFromMenuTest, ::testing::Values(Link::Serial, Link::Hid),
                         [](const auto& info) { return info.param == Link::Hid ? "Hid" : "Serial"; });

}  // namespace
