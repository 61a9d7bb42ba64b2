// The verification flows over the workstation's own parts: the collector
// simulator on both links, the session wrappers, both databases, a recording
// tax server and a recording stand-in for the boxes and the sheet.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeTaxBusiness.h"
#include "InvoiceBuilder.h"
#include "SessionFixture.h"
#include "SimCollectorFixture.h"
#include "commands/DateTime.h"
#include "core/SessionState.h"
#include "core/Settings.h"
#include "data/CardBackupStore.h"
#include "data/InvoiceStore.h"
#include "issuing/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "print/BandReport.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "verify/VerifyFlow.h"
#include "verify/VerifySheet.h"

namespace {

using k7text::Gbk;
using k7text::GbkToUtf8;

class FakeVerifyUi : public desk::VerifyUi {
 public:
  void Box(const std::string& text, const std::string&, desk::VerifyIcon) override {
    boxes.push_back(GbkToUtf8(text));
  }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    return true;
  }
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  void SetInfo(const std::string&) override {}
  int ChooseDenomination() override { return denomination; }
  bool HasPrinter() override { return hasPrinter; }
  void ShowSheet(const desk::print::ReportDefinition& sheet, const std::string& formName) override {
    sheets.push_back(formName);
    const auto layout = desk::print::LayoutReport(sheet);
    std::string all;
    for (const auto& page : layout.pages)
      for (const auto& t : desk::print::PageTexts(page)) all += GbkToUtf8(t) + "\n";
    sheetTexts.push_back(all);
  }
  bool Said(const std::string& utf8) const {
    for (const auto& b : boxes)
      if (b.find(utf8) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> boxes, questions, sheets, sheetTexts;
  int denomination = 1;
  bool hasPrinter = true;
  int busy = 0;
};

// The tax server's verification notice and detail batches, recorded.
class NoticeBusiness : public k7test::FakeTaxBusiness {
 public:
  explicit NoticeBusiness(desk::TaxServerSession& server) : FakeTaxBusiness(server), m_session(server) {}
  int NoticeResult = 0;
  std::string NoticeText;  // the server's text of a refused notice
  std::vector<std::string> Notices;
  std::vector<int> BatchCounts;
  int NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string& rolls) override {
    Notices.push_back(rolls);
    if (NoticeResult != 0) m_session.ServerErrText = NoticeText;
    return NoticeResult;
  }
  int NetDeclareDetail(const TUserMacTime&, int count, const std::string&) override {
    BatchCounts.push_back(count);
    return 0;
  }

 private:
  desk::TaxServerSession& m_session;
};

class DeclaredUploader : public desk::InvoiceUploader {
 public:
  int DeclareDetails() override { return 0; }
};

class VerifyFlowTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    m_dataRoot = m_dir.Path().string() + "/";
    m_dm = std::make_unique<TDm_Tax>(m_dataRoot, m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk) << m_dm->ErrorText();
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    m_store = std::make_unique<InvoiceStore>(*m_dm, m_sessionUi);
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_sessionUi);
    Connect(1500);
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = desk::db::AsText(m_dm->Run_Query.At(0, size_t{0}));
    desk::EnsureVerifySheetFile(m_dataRoot);
    m_flow = std::make_unique<InvInfoFlow>(*m_dm, *m_session, m_business, &m_uploader, m_ui, m_dataRoot);
  }

  void Issue(int count) {
    for (int i = 0; i < count; ++i) {
      const TrecordIn rec = k7test::RecordInBuilder()
                                .Line(k7test::LineBuilder(Gbk("餐费"), "2550").TaxItem(m_taxItem))
                                .Set(&TrecordIn::Customer, Gbk("北河市某某公司"))
                                .Set(&TrecordIn::UserName, Gbk("张三"))
                                .Set(&TrecordIn::UserDTLNO, "0")
                                .Set(&TrecordIn::YBF, "0")
                                .Set(&TrecordIn::RQ, "2026/12/01")
                                .Build();
      TrecordOut out;
      ASSERT_EQ(m_issuer.Write(rec, out, false), 0);
    }
  }

  int Count(bool isBackup, const std::string& sql) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm->BkConnection() : m_dm->ADOConnect();
    EXPECT_GE(conn.Query(sql, {}, rows), 0) << conn.LastError().text;
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }

  std::string m_dataRoot;
  k7test::NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
  k7test::FakeSessionUi m_sessionUi;
  desk::SessionState m_state;
  std::unique_ptr<desk::InvoiceStore> m_store;
  std::unique_ptr<desk::CollectorSession> m_session;
  desk::CollectorIssuer m_issuer;
  FakeVerifyUi m_ui;
  NoticeBusiness m_business{m_state.server};
  DeclaredUploader m_uploader;
  std::unique_ptr<desk::InvInfoFlow> m_flow;
  std::string m_taxItem;
};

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
  desk::BackupVerifyFlow flow(*m_dm, *m_session, m_business, m_ui, m_dataRoot);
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
