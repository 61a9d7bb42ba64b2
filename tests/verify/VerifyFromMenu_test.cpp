// The verification from the main window's menu after a login against both
// simulators: "发票验旧[&O]" opens its form, whose verification stores one
// record in both databases, notices the tax server and confirms the
// collector.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

#include "InvoiceBuilder.h"
#include "OnlineDesk.h"
#include "app/FrmMain.h"
#include "core/ui/UiSeam.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "text/Gbk.h"

namespace {

using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Link;

class VerifyFromMenuTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnline(3, GetParam())); }

  int Count(bool isBackup) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
    EXPECT_GE(conn.Query("Select Count(*) From InvInfo", {}, rows), 0);
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }
};

TEST_P(VerifyFromMenuTest, TheMenuItemVerifiesStoresNoticesAndConfirms) {
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  desk::DeskServices services(m_dm, m_state, desk::ProgramDir());
  desk::TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(m_dm, true, [](const std::string&) {}));
  ASSERT_GE(m_dm.OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
  const std::string taxItem = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  for (int i = 0; i < 2; ++i) {
    const TrecordIn rec = k7test::RecordInBuilder()
                              .Line(k7test::LineBuilder(k7text::Gbk("餐费"), "2550").TaxItem(taxItem))
                              .Set(&TrecordIn::Customer, k7text::Gbk("北河市某某公司"))
                              .Set(&TrecordIn::UserName, k7text::Gbk("张三"))
                              .Set(&TrecordIn::UserDTLNO, "0")
                              .Build();
    TrecordOut out;
    ASSERT_EQ(desk::CollectorIssuer().Write(rec, out, false), 0);
  }
  int rowsShown = -1;
  script.QueueForm([&](QDialog& form) {
    script.QueueAnswer(Answer::Yes);  // "确认现在进行验旧操作么？"
    form.findChild<QPushButton*>("BtnHandInvoice")->click();
    rowsShown = form.findChild<QTableWidget*>("dxDBGrid2")->rowCount();
    return int(QDialog::Rejected);
  });
  QAction* item = frm.MenuItem("N_Yanjiu");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(rowsShown, 1);
  EXPECT_EQ(Count(false), 1);
  EXPECT_EQ(Count(true), 1);
  EXPECT_TRUE(m_collector.Device().taxControl.verified);
  const auto notices = m_business->Received(0x46);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].invoiceNum, 2u);
  EXPECT_EQ(notices[0].rollCount, 1u);
  bool said = false;
  for (const auto& m : script.Messages()) said = said || m.text == k7text::Gbk("发票验旧完成！");
  EXPECT_TRUE(said);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, VerifyFromMenuTest, ::testing::Values(Link::Serial, Link::Hid),
                         [](const auto& info) { return info.param == Link::Hid ? "Hid" : "Serial"; });

}  // namespace
