// The verification flows against the collector simulator on both links and
// both databases, with a recording tax server.

#include "VerifyFixture.h"

#include <algorithm>

#include "K7K8Link.h"
#include "text/HexText.h"

namespace {

using base::text::Gbk;
using k7test::VerifyFlowTest;

// Every invoice the collector recorded, not verified yet.
void UnverifyInvoices(k7sim::CollectorSim& sim) {
  const auto state = sim.State();
  for (k7sim::SimInvoice& inv : state->taxControl.invoices) inv.verified = false;
}

TEST_P(VerifyFlowTest, VerificationStoresOneRecordInBothDatabasesNoticesDecimalRangesAndConfirms) {
  Issue(3);
  m_flow->Open();
  m_flow->Verify();
  EXPECT_TRUE(m_ui.Said("发票验旧完成！")) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(false, "Select InvoiceNum From InvInfo"), 3);
  EXPECT_TRUE(m_sim->State()->taxControl.verified);
  ASSERT_EQ(m_business.Notices.size(), 1u);
  // The notice's rolls carry the numbers in decimal: code, first, last.
  const std::string rolls = m_business.Notices[0];
  ASSERT_EQ(rolls.size(), 36u);
  EXPECT_TRUE(base::text::IsAllDigits(rolls.substr(20))) << rolls;
  base::config::Settings settings(m_dataRoot);
  EXPECT_EQ(
      settings.Read(base::config::IntSetting{base::config::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 1);

  // A repeat of the same period replaces the record.
  m_sim->State()->taxControl.verified = false;
  UnverifyInvoices(*m_sim);
  m_flow->Verify();
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 1);
  EXPECT_EQ(
      settings.Read(base::config::IntSetting{base::config::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 2);
}

// A period with a red-letter and a void invoice: the collector lists them
// and the red-letter one's original, and the record names each once under
// its own kind, the original under none.
TEST_P(VerifyFlowTest, RedLetterAndVoidInvoicesAreListedOnceEachAndTheOriginalNotAtAll) {
  Issue(4);
  std::vector<k7sim::SimInvoice> invoices;
  {
    const auto state = m_sim->State();
    std::vector<k7sim::SimInvoice>& live = state->taxControl.invoices;
    ASSERT_EQ(live.size(), 4u);
    live[2].kind = k7sim::SimInvoiceKind::RedLetter;
    live[2].oldNumber = live[0].number;
    live[3].kind = k7sim::SimInvoiceKind::Void;
    invoices = live;
  }
  const auto number = [&](size_t i) { return base::text::PadStr(std::to_string(invoices[i].number), "0", "L", 8); };
  const auto entry = [&](size_t i, int kind) {
    return base::text::UIntHex(invoices[i].number, 8) + base::text::UIntHex(static_cast<uint64_t>(kind), 2) +
           base::text::UIntHex(invoices[i].amountFen, 8);
  };
  // The red-letter and void ones first, as many as counted, then the original.
  TInvTotData info;
  ASSERT_EQ(GetInvInfo(info), 0);
  EXPECT_EQ(info.BeginNo, entry(2, 2) + entry(3, 3) + entry(0, 1));
  UnverifyInvoices(*m_sim);
  m_flow->Open();
  m_flow->Verify();
  EXPECT_TRUE(m_ui.Said("发票验旧完成！")) << ::testing::PrintToString(m_ui.boxes);
  desk::db::RowSet rows;
  ASSERT_EQ(m_dm->ADOConnect().Query("Select RetreatNum, InvalidNum, TuiInfo, FeiInfo From InvInfo", {}, rows), 1);
  EXPECT_EQ(desk::db::AsInt(rows.At(0, size_t{0})), 1);
  EXPECT_EQ(desk::db::AsInt(rows.At(0, size_t{1})), 1);
  EXPECT_EQ(desk::db::AsText(rows.At(0, size_t{2})), number(2) + Gbk("、 "));
  EXPECT_EQ(desk::db::AsText(rows.At(0, size_t{3})), number(3) + Gbk("、 "));
}

// The demo collector's first roll holds one number and the next roll of the
// same code follows it: the verification lists the two rolls' numbers apart,
// never one range over the numbers between them that were never issued.
TEST_P(VerifyFlowTest, SimulatorListsEachUsedRollApartNotOneRangeOverTwoRollsOfOneCode) {
  {
    const auto state = m_sim->State();
    k7sim::SimTaxControlState& tax = state->taxControl;
    ASSERT_GE(tax.rolls.size(), 2u);
    ASSERT_EQ(tax.rolls[0].code, tax.rolls[1].code);
    tax.rolls[0].endNo = tax.rolls[0].nextNo;
  }
  Issue(1);
  {
    const auto state = m_sim->State();
    k7sim::SimTaxControlState& tax = state->taxControl;
    tax.currentRoll = 1;
    tax.rolls[1].started = true;
    tax.rolls[1].nextNo = tax.rolls[1].beginNo;
  }
  Issue(2);
  m_flow->Open();
  m_flow->Verify();
  ASSERT_TRUE(m_ui.Said("发票验旧完成！")) << ::testing::PrintToString(m_ui.boxes);
  ASSERT_EQ(m_business.Notices.size(), 1u);
  const auto eight = [](uint32_t number) { return base::text::PadStr(std::to_string(number), "0", "L", 8); };
  const k7sim::SimTaxControlState tax = m_sim->State()->taxControl;
  const std::string first = eight(tax.rolls[0].beginNo);
  const std::string second = eight(tax.rolls[1].beginNo);
  const std::string third = eight(tax.rolls[1].beginNo + 1);
  // Two entries of code, first and last number.
  const std::string& rolls = m_business.Notices[0];
  ASSERT_EQ(rolls.size(), 72u) << rolls;
  EXPECT_EQ(rolls.substr(20, 16), first + first) << rolls;
  EXPECT_EQ(rolls.substr(56, 16), second + third) << rolls;
  ASSERT_EQ(m_flow->Rows().size(), 1u);
  const std::string& ranges = m_flow->Rows()[0].InvInfo;
  EXPECT_NE(ranges.find(first + "-" + first), std::string::npos) << ranges;
  EXPECT_NE(ranges.find(second + "-" + third), std::string::npos) << ranges;
  EXPECT_EQ(ranges.find(first + "-" + third), std::string::npos) << ranges;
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
  EXPECT_FALSE(m_sim->State()->taxControl.verified);
  // The record stays for a repeat; no notice is counted.
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 1);
  base::config::Settings settings(m_dataRoot);
  EXPECT_EQ(
      settings.Read(base::config::IntSetting{base::config::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 0);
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
    m_sim->State()->taxControl.verified = false;
    UnverifyInvoices(*m_sim);
    m_ui.boxes.clear();
    m_business.NoticeResult = c.result;
    m_business.NoticeText = Gbk(c.text);
    m_flow->Verify();
    EXPECT_EQ(m_sim->State()->taxControl.verified, c.isConfirmed) << c.box;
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
  EXPECT_FALSE(m_sim->State()->taxControl.verified);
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
    const std::string no = base::text::PadStr(std::to_string(101 + i), "0", "L", 8);
    ASSERT_GE(m_dm->BkConnection().Exec(
                  "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, "
                  "MAC_NO, Customer, UserName) Values ('001100000001', ?, 1, '2026-12-01 10:00:00', 2550, "
                  "'1234-5678-9012-3456-7890', ?, ?, ?)",
                  {no, user.MacNo, Gbk("某公司"), Gbk("张三")}),
              0)
        << m_dm->BkConnection().LastError().text;
    ASSERT_GE(
        m_dm->BkConnection().Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, "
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
  EXPECT_TRUE(m_sim->State()->taxControl.yjDateTime.empty());
  EXPECT_FALSE(cards.ReadFlag(user.CardNo, desk::CardFlag::SetYJFlag));
  m_sim->ClearScripts();
  ASSERT_TRUE(flow.Complete());
  EXPECT_TRUE(m_ui.Said("发票验旧成功！"));
  EXPECT_FALSE(m_sim->State()->taxControl.yjDateTime.empty());
  EXPECT_TRUE(cards.ReadFlag(user.CardNo, desk::CardFlag::SetYJFlag));
}

// A range the tax server had verified before ends as an accepted notice
// does: the collector confirms it, ReportTimes counts it and, with YJPrint=1,
// its sheet prints. It was neither counted nor printed.
TEST_P(VerifyFlowTest, AnAlreadyVerifiedAnswerCountsTheNoticeAndPrintsItsSheetAsAnAcceptance) {
  base::config::Settings settings(m_dataRoot);
  ASSERT_TRUE(settings.Write(base::config::settings::kYJPrint, 1));
  Issue(1);
  m_business.NoticeResult = 1;
  m_business.NoticeText = Gbk("该段发票已经验过旧");
  m_flow->Open();
  m_flow->Verify();
  EXPECT_TRUE(m_ui.Said("该段发票已经验旧，设置验旧成功！")) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_EQ(
      settings.Read(base::config::IntSetting{base::config::SettingsFileId::UserFile, "Printer", "ReportTimes", 0}), 1);
  EXPECT_FALSE(
      settings.Read(base::config::TextSetting{base::config::SettingsFileId::UserFile, "Printer", "ReportDate", ""})
          .empty());
  EXPECT_EQ(m_ui.sheets, std::vector<std::string>{"TFrm_PrtYJ"});
}

// "自动打印": an accepted notice prints the sheet of the record it stored
// without being asked; without the setting it waits for a reprint.
TEST_P(VerifyFlowTest, YJPrintOnePrintsTheSheetOfTheNewRecordAfterTheNotice) {
  Issue(2);
  m_flow->Open();
  m_flow->Verify();
  EXPECT_TRUE(m_ui.Said("发票验旧完成！"));
  EXPECT_TRUE(m_ui.sheets.empty()) << "YJPrint is 0 unless set";

  base::config::Settings settings(m_dataRoot);
  ASSERT_TRUE(settings.Write(base::config::settings::kYJPrint, 1));
  Issue(1);
  desk::InvInfoFlow again(*m_dm, *m_session, m_business, &m_uploader, m_ui, m_dataRoot, m_clock);
  again.Open();
  again.Verify();
  ASSERT_EQ(m_ui.sheets, std::vector<std::string>{"TFrm_PrtYJ"}) << ::testing::PrintToString(m_ui.boxes);
  ASSERT_GE(again.CurrentIndex(), 0);
  const desk::InvInfoRow& row = again.Rows()[static_cast<size_t>(again.CurrentIndex())];
  EXPECT_NE(m_ui.sheetTexts[0].find(std::to_string(row.InvoiceNum + row.RetreatNum + row.InvalidNum)),
            std::string::npos);
}

// The server refuses the identity or the details: the refusal is shown and
// nothing is read from the collector, stored, noticed or confirmed.
TEST_P(VerifyFlowTest, IdentityAndDetailRefusalsStopTheVerificationBeforeTheCollectorIsRead) {
  const struct {
    const char* name;
    int identity;
    int details;
    const char* box;
  } cases[] = {
      {"identity", 1, 0, "身份验证失败！卡号未登记"},
      {"details", 0, 5, "明细数据申报失败，不能验旧！"},
  };
  Issue(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_business.VerifyResult = c.identity;
    m_business.RefusalText = Gbk("卡号未登记");
    m_uploader.Result = c.details;
    m_ui.boxes.clear();
    auto summaries = [this] {
      const auto received = m_sim->Received();
      return std::count_if(received.begin(), received.end(), [](const k7sim::Request& r) { return r.cmd == 0xB5; });
    };
    const auto before = summaries();
    m_flow->Open();
    m_flow->Verify();
    EXPECT_EQ(m_ui.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 0);
    EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 0);
    EXPECT_EQ(summaries(), before) << "GetInvInfo";
    EXPECT_TRUE(m_business.Notices.empty());
    EXPECT_FALSE(m_state.server.IdentityChecked);
  }
}

// An empty main verification table takes every row of the backup one when
// the form opens; two filled tables are left as they are.
TEST_P(VerifyFlowTest, OpeningRestoresAnEmptyMainVerificationTableFromTheBackup) {
  desk::InvInfoStore store(*m_dm);
  desk::InvInfoRow row;
  row.Begin_Date = "2026-11-01";
  row.End_Date = "2026-11-30";
  row.AllInvInfo = std::string(20, '1') + "0000000100000005";
  row.InvoiceNum = 5;
  row.InvoiceMoneyFen = 12750;
  row.InvInfo = Gbk("00000001-00000005、 ");
  ASSERT_EQ(store.Replace(true, row), desk::db::kDbOk);
  row.Begin_Date = "2026-10-01";
  row.End_Date = "2026-10-31";
  ASSERT_EQ(store.Replace(true, row), desk::db::kDbOk);
  m_flow->Open();
  ASSERT_EQ(m_flow->Rows().size(), 2u);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 2);
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo Where InvoiceNum = 5 And AllInvInfo = '" + row.AllInvInfo + "'"),
            2);
  EXPECT_EQ(m_flow->CurrentIndex(), 1) << "the grid stands on the last record";

  row.Begin_Date = "2026-09-01";
  row.End_Date = "2026-09-30";
  ASSERT_EQ(store.Replace(true, row), desk::db::kDbOk);
  m_flow->Open();
  EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 2);
  EXPECT_EQ(Count(true, "Select Count(*) From InvInfo"), 3);
}

// Inserts `count` normal invoices of this machine into the backup database,
// issued after the last verification of the card.
void StoreBackupInvoices(desk::TDm_Tax& dm, desk::SessionState& state, int count) {
  const TUserMacTime& user = state.taxpayer.CurrUserMacTime;
  desk::CardBackupStore cards(dm);
  ASSERT_EQ(cards.Add(user.CardNo), 1);
  ASSERT_EQ(cards.SetFlag(user.CardNo, desk::CardFlag::SetYJFlag, false), 1);
  ASSERT_EQ(cards.ModifyVerification(user.CardNo, "2026-11-01 00:00:00", "2026-11-01 00:00:00", false, ""), 1);
  state.taxpayer.BkVerifyDate = "2026-11-01 00:00:00";
  for (int i = 0; i < count; ++i) {
    const std::string no = base::text::PadStr(std::to_string(101 + i), "0", "L", 8);
    ASSERT_GE(dm.BkConnection().Exec(
                  "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, "
                  "MAC_NO, Customer, UserName) Values ('001100000001', ?, 1, '2026-12-01 10:00:00', 2550, "
                  "'1234-5678-9012-3456-7890', ?, ?, ?)",
                  {no, user.MacNo, Gbk("某公司"), Gbk("张三")}),
              0)
        << dm.BkConnection().LastError().text;
  }
}

// The backup sheet names the kind of the trade type the collector answers
// in that step, not the session's (a fresh session holds 0, the roll kind).
TEST_P(VerifyFlowTest, BackupSheetNamesTheKindOfTheTradeTypeTheCollectorAnswers) {
  m_sim->State()->tradeTypeSet = false;
  ASSERT_EQ(SetTradeType(6), 0);
  m_state.taxpayer.CurTradeType = 0;
  ASSERT_NO_FATAL_FAILURE(StoreBackupInvoices(*m_dm, m_state, 2));
  desk::BackupVerifyFlow flow(*m_dm, *m_session, m_business, m_ui, m_dataRoot, m_clock);
  flow.Open();
  flow.Verify();
  ASSERT_EQ(m_ui.sheets, std::vector<std::string>{"TFrm_PrtInvInfo"}) << ::testing::PrintToString(m_ui.boxes);
  EXPECT_NE(m_ui.sheetTexts[0].find("机动车销售统一发票"), std::string::npos) << m_ui.sheetTexts[0];
  EXPECT_EQ(m_ui.sheetTexts[0].find("卷式76mm*152.4mm"), std::string::npos) << m_ui.sheetTexts[0];
  EXPECT_EQ(m_state.taxpayer.CurTradeType, 6);
}

// The backup verification refuses as the online one does: a refused
// identity stops it before anything is sent, a refused batch after the
// batches before it, and nothing is stored either way.
TEST_P(VerifyFlowTest, BackupIdentityAndBatchRefusalsStoreNothing) {
  ASSERT_NO_FATAL_FAILURE(StoreBackupInvoices(*m_dm, m_state, 21));
  const struct {
    const char* name;
    int identity;
    int details;
    std::vector<int> batches;
    const char* box;
  } cases[] = {
      {"identity", 1, 0, {}, "身份验证失败！卡号未登记"},
      {"a batch", 0, 7, {20}, "明细数据申报失败，不能验旧！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_business.VerifyResult = c.identity;
    m_business.RefusalText = Gbk("卡号未登记");
    m_business.DetailResult = c.details;
    m_business.BatchCounts.clear();
    m_ui.boxes.clear();
    m_state.server.IdentityChecked = true;
    desk::BackupVerifyFlow flow(*m_dm, *m_session, m_business, m_ui, m_dataRoot, m_clock);
    flow.Open();
    flow.Verify();
    EXPECT_EQ(m_ui.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(m_business.BatchCounts, c.batches) << "no batch after a refused one";
    EXPECT_EQ(Count(false, "Select Count(*) From InvInfo"), 0);
    EXPECT_TRUE(m_ui.sheets.empty());
    EXPECT_EQ(flow.Stage(), desk::BackupVerifyStage::Start);
    if (c.details != 0) {
      EXPECT_FALSE(m_state.server.IdentityChecked);
    }
  }
}

// A backup database that cannot take the verified mark names its own error
// (it named the main database's), and the verification stays open.
TEST_P(VerifyFlowTest, AFailedBackupMarkShowsTheBackupDatabasesError) {
  ASSERT_NO_FATAL_FAILURE(StoreBackupInvoices(*m_dm, m_state, 2));
  desk::BackupVerifyFlow flow(*m_dm, *m_session, m_business, m_ui, m_dataRoot, m_clock);
  flow.Open();
  flow.Verify();
  ASSERT_EQ(flow.Stage(), desk::BackupVerifyStage::Complete) << ::testing::PrintToString(m_ui.boxes);
  ASSERT_GE(m_dm->BkConnection().Exec("Drop Table sys_UserInfo"), 0);
  m_ui.boxes.clear();
  EXPECT_FALSE(flow.Complete());
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_NE(m_ui.boxes[0].find("备份数据库的验旧标志写入失败："), std::string::npos) << m_ui.boxes[0];
  EXPECT_NE(m_ui.boxes[0].find("sys_UserInfo"), std::string::npos) << m_ui.boxes[0];
  EXPECT_FALSE(m_ui.Said("发票验旧成功！"));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, VerifyFlowTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         [](const auto& info) { return info.param == k7test::Link::Serial ? "Serial" : "Hid"; });

}  // namespace
