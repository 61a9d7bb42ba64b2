// The verification flows against the collector simulator on both links and
// both databases, with a recording tax server.

#include "VerifyFixture.h"

namespace {

using k7test::VerifyFlowTest;
using k7text::Gbk;

TEST_P(VerifyFlowTest, VerificationStoresOneRecordInBothDatabasesNoticesDecimalRangesAndConfirms) {
  Issue(3);
  m_flow->Open();
  m_flow->Verify();
  EXPECT_TRUE(m_ui.Said("发票验旧完成！")) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(false, "Select InvoiceNum From InvInfo"), 3);
  EXPECT_TRUE(m_sim->Device().taxControl.verified);
  ASSERT_EQ(m_business.Notices.size(), 1u);
  // The notice's rolls carry the numbers in decimal: code, first, last.
  const std::string rolls = m_business.Notices[0];
  ASSERT_EQ(rolls.size(), 36u);
  EXPECT_TRUE(k7text::IsAllDigits(rolls.substr(20))) << rolls;
  desk::Settings settings(m_dataRoot);
  EXPECT_EQ(settings.Read(desk::IntSetting{desk::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 1);

  // A repeat of the same period replaces the record.
  m_sim->Device().taxControl.verified = false;
  m_flow->Verify();
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(settings.Read(desk::IntSetting{desk::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 2);
}

TEST_P(VerifyFlowTest, ARefusedConfirmationShowsItsTextAndSaysNoSuccess) {
  Issue(2);
  m_flow->Open();
  k7sim::Script refuse;
  refuse.cmd = 0xB6;
  refuse.reply = k7sim::Reply::Er(0x0021);
  m_sim->Push(refuse);
  m_flow->Verify();
  EXPECT_FALSE(m_ui.Said("发票验旧完成！"));
  EXPECT_FALSE(m_sim->Device().taxControl.verified);
  // The record stays for a repeat; no notice is counted.
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  desk::Settings settings(m_dataRoot);
  EXPECT_EQ(settings.Read(desk::IntSetting{desk::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 0);
}

TEST_P(VerifyFlowTest, NoticeAnswersDecideTheConfirmation) {
  struct Case {
    int result;
    const char* text;
    bool isConfirmed;
    const char* box;
  } cases[] = {
      {0, "", true, "发票验旧完成！"},
      {1, "该段发票已经验过旧", true, "该段发票已经验旧，设置验旧成功！"},
      {1, "服务器忙", false, "验旧申报错误！服务器忙"},
  };
  Issue(1);
  m_flow->Open();
  for (const Case& c : cases) {
    m_sim->Device().taxControl.verified = false;
    m_ui.boxes.clear();
    m_business.NoticeResult = c.result;
    m_business.NoticeText = Gbk(c.text);
    m_flow->Verify();
    EXPECT_EQ(m_sim->Device().taxControl.verified, c.isConfirmed) << c.box;
    EXPECT_TRUE(m_ui.Said(c.box)) << c.box << ::testing::PrintToString(m_ui.boxes);
  }
}

TEST_P(VerifyFlowTest, TheSheetPrintsTheValuesAndListsAndNeedsItsLayoutFile) {
  Issue(2);
  m_flow->Open();
  m_flow->Verify();
  ASSERT_EQ(m_flow->Rows().size(), 1u);
  m_flow->Print(0);
  ASSERT_EQ(m_ui.sheetTexts.size(), 1u);
  const std::string& text = m_ui.sheetTexts[0];
  for (const char* part : {"发票验旧表", "千元版", "所用发票号段", "红字发票号码", "废票号码", "51.00"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  std::filesystem::remove(m_dataRoot + desk::kVerifySheetFile);
  m_flow->Print(0);
  EXPECT_TRUE(m_ui.Said("验旧报表文件不存在！"));
  EXPECT_EQ(m_ui.sheetTexts.size(), 1u);
}


// A collector without invoices to verify refuses its summary: the refusal is
// shown, and nothing is stored, noticed or confirmed.
TEST_P(VerifyFlowTest, ACollectorWithNothingToVerifyStoresNoticesAndConfirmsNothing) {
  m_flow->Open();
  m_flow->Verify();
  EXPECT_EQ(m_ui.boxes.size(), 1u) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 0);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 0);
  EXPECT_TRUE(m_business.Notices.empty());
  EXPECT_FALSE(m_sim->Device().taxControl.verified);
  EXPECT_FALSE(m_ui.Said("发票验旧完成！"));
}

TEST_P(VerifyFlowTest, WithoutAPrinterTheSheetIsNotShownAndTheOperatorIsTold) {
  Issue(1);
  m_ui.hasPrinter = false;
  m_flow->Open();
  m_flow->Verify();
  // The verification itself completes; only the sheet waits for a printer.
  EXPECT_TRUE(m_ui.Said("发票验旧完成！"));
  EXPECT_TRUE(m_ui.Said("电脑没有安装打印机")) << ::testing::PrintToString(m_ui.boxes);
  ASSERT_EQ(m_flow->Rows().size(), 1u);
  m_ui.boxes.clear();
  m_flow->Reprint(0);
  EXPECT_TRUE(m_ui.Said("电脑没有安装打印机")) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_TRUE(m_ui.sheets.empty());
  m_ui.hasPrinter = true;
  m_flow->Reprint(0);
  EXPECT_EQ(m_ui.sheets, (std::vector<std::string>{"TFrm_PrtYJ"}));
}

// A restored collector whose backup database holds invoices the collector no
// longer knows: they are uploaded in batches of 20, summed, stored, printed
// and completed, after which the backup counts as verified.
TEST_P(VerifyFlowTest, BackupInvoicesAreUploadedInBatchesPrintedAndCompleted) {
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  desk::CardBackupStore cards(*m_dm);
  ASSERT_EQ(cards.Add(user.CardNo), 1);
  ASSERT_EQ(cards.SetFlag(user.CardNo, desk::CardFlag::SetYJFlag, false), 1);
  ASSERT_EQ(cards.ModifyVerification(user.CardNo, "2026-11-01 00:00:00", "2026-11-01 00:00:00", false, ""), 1);
  m_state.taxpayer.BkVerifyDate = "2026-11-01 00:00:00";
  for (int i = 0; i < 21; ++i) {
    const std::string no = k7text::PadStr(std::to_string(101 + i), "0", "L", 8);
    ASSERT_GE(m_dm->BkConnection().Exec(
                  "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, "
                  "MAC_NO, Customer, UserName) Values ('001100000001', ?, 1, '2026-12-01 10:00:00', 2550, "
                  "'1234-5678-9012-3456-7890', ?, ?, ?)",
                  {no, user.MacNo, Gbk("某公司"), Gbk("张三")}),
              0)
        << m_dm->BkConnection().LastError().text;
    ASSERT_GE(m_dm->BkConnection().Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, "
                                        "Item_Num, Item_Price, Item_Money, ItemTaxIndex) Values ('001100000001', ?, 1, "
                                        "1, ?, 1, 25.5, 2550, '01')",
                                        {no, Gbk("餐费")}),
              0);
  }
  desk::BackupVerifyFlow flow(*m_dm, *m_session, m_business, m_ui, m_dataRoot, m_clock);
  flow.Open();
  ASSERT_EQ(flow.Invoices().size(), 21u);
  flow.Verify();
  EXPECT_EQ(m_business.BatchCounts, (std::vector<int>{20, 1}));
  ASSERT_EQ(m_ui.sheets, (std::vector<std::string>{"TFrm_PrtInvInfo"}));
  const std::string& sheet = m_ui.sheetTexts[0];
  for (const char* part : {"普通发票验旧表", "00000101-00000121", "535.50", "21"}) {
    EXPECT_NE(sheet.find(part), std::string::npos) << part << "\n" << sheet;
  }
  EXPECT_EQ(flow.Stage(), desk::BackupVerifyStage::Complete);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 0);
  EXPECT_FALSE(cards.ReadFlag(user.CardNo, desk::CardFlag::SetYJFlag));

  // A clock that cannot be read sets nothing and says no success.
  k7sim::Script refusedClock;
  refusedClock.cmd = 0x87;
  refusedClock.reply = k7sim::Reply::Er(0x0021);
  m_sim->Push(refusedClock);
  m_ui.boxes.clear();
  EXPECT_FALSE(flow.Complete());
  EXPECT_FALSE(m_ui.Said("发票验旧成功！"));
  EXPECT_TRUE(m_sim->Device().taxControl.yjDateTime.empty());
  EXPECT_FALSE(cards.ReadFlag(user.CardNo, desk::CardFlag::SetYJFlag));
  m_sim->ClearScripts();
  ASSERT_TRUE(flow.Complete());
  EXPECT_TRUE(m_ui.Said("发票验旧成功！"));
  EXPECT_FALSE(m_sim->Device().taxControl.yjDateTime.empty());
  EXPECT_TRUE(cards.ReadFlag(user.CardNo, desk::CardFlag::SetYJFlag));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, VerifyFlowTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         [](const auto& info) { return info.param == k7test::Link::Serial ? "Serial" : "Hid"; });

}  // namespace
