/*
 * Runs the declaration flows against scripted doubles for the collector, the servers and the
 * operator, then checks the stored rows, the recorded calls and the boxes shown. The fixture gives
 * each test a new temporary database and one DeclareServices filled with pointers to its own
 * doubles. A test scripts a double's answer first, builds a flow, calls it and reads the traces it
 * left. The audit card's loop is also driven alone, event by event, without the fixture. The last
 * tests replace the null collection server with a real client talking to a simulator on the local
 * machine, and seed invoices directly by SQL.
 */
#include "declare/DeclareFlow.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "data/ProductStore.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

#include "ScriptedDeclare.h"

using base::config::kUserFileName;
using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using namespace k7test::declare;
using base::text::Gbk;

// Member order matters here: members are built from top to bottom and destroyed in reverse. The
// folder therefore exists before the database opens in it and goes only after the database is
// closed, and state is built before the scripted server that is given a part of it.
class DeclareFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dm = std::make_unique<TDm_Tax>(dir.Path().string() + "/", prompts);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a database
    // that did not open.
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    state.taxpayer.CurrUserMacTime.CardNo = "1234567890ABCDEF";
    state.taxpayer.CurrUserMacTime.MacTime = collector.clock;
    // Only the two dates matter in this text of 440 zeros. The begin date takes offsets 18 to 25
    // and the end date 26 to 33, eight digits each, so a test can spoil one of them alone.
    std::string text(440, '0');
    text.replace(18, 16, "2024020120240229");
    collector.reportText = text;
    collector.period.BeginDate = At(2024, 2, 1);
    collector.period.EndDate = At(2024, 2, 29);
    collector.period.InvoiceNum = "3";
    // The total equals the amount of the single tax item below, so the scripted period adds up.
    // Change both together.
    collector.period.InvoiceMoneyTotal = "12345";
    collector.period.ItemCount = 1;
    collector.period.TaxItemIndex[0] = "01";
    collector.period.InvoiceMoney[0] = "12345";
    services.collector = &collector;
    services.business = &server;
    services.uploader = &uploader;
    // The lambda reads loadOk when it is called, not when it is stored, so a test can still switch
    // the card read to failure after SetUp.
    services.loadUserMacInfo = [this] { return loadOk; };
    // A fixed PC clock keeps the results the same on whatever day the tests run.
    services.pcNow = [] { return At(2024, 3, 15); };
    services.dataRoot = dir.Path().string();
  }
  // Passes on the store's return value, which the tests take as the number of rows; the rows
  // themselves are dropped. Each call queries the database again, so it can be used before and
  // after a step.
  int ReportRows() {
    DeclareStore store(*m_dm);
    std::vector<PeriodReportRow> rows;
    return store.ListPeriodReports(rows);
  }

  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  SilentPrompts prompts;
  std::unique_ptr<TDm_Tax> m_dm;
  SessionState state;
  RecordingUi ui;
  ScriptedCollector collector;
  ScriptedServer server{state.server};
  ScriptedUploader uploader;
  DeclareServices services;
  bool loadOk = true;
};

TEST_F(DeclareFlowTest, AcceptedSummaryStoresOneRowAndWritesTheMonitoringData) {
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 14});
  EXPECT_EQ(ReportRows(), 1);
  // The monitoring data reaches the collector as 74 times A here and as 74 times B after a
  // completion over the net, so the two paths cannot be mistaken for each other.
  EXPECT_EQ(collector.ctlInfo, std::string(74, 'A'));
  EXPECT_TRUE(ui.Saw("网络报税操作成功！"));
  EXPECT_EQ(flow.Package().DayCount, 0);
  EXPECT_EQ(flow.Package().UseCount, 0);
}

// A summary status other than zero is a refusal. Storing the row and writing to the collector both
// come after acceptance, so neither may have happened.
TEST_F(DeclareFlowTest, RefusedSummaryChangesNoRowAndPointsToTheRepeat) {
  server.summary = 1;
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 14});
  EXPECT_EQ(ReportRows(), 0);
  EXPECT_TRUE(ui.Saw("重复申报[&T]"));
  EXPECT_TRUE(collector.ctlInfo.empty());
}

// The server has already accepted when the collector write fails with -1, so the row stays stored.
// The operator is sent to tax completion and not to a repeated declaration.
TEST_F(DeclareFlowTest, FailedMonitorWriteAfterAcceptancePointsToTaxCompletion) {
  collector.ctlStatus = -1;
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 14});
  EXPECT_EQ(ReportRows(), 1);
  EXPECT_TRUE(ui.Saw("完税处理"));
}

TEST_F(DeclareFlowTest, ReportDatesThatAreNoDatesStopBeforeAnyServerCall) {
  // Offset 26 is the end date, and month 13 with day 40 cannot be parsed. The collector has made
  // its report by then, which is why the box says the period is done there although neither server
  // call was made.
  collector.reportText.replace(26, 8, "20241340");
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 14});
  EXPECT_EQ(uploader.declares, 0);
  EXPECT_EQ(server.summaries, 0);
  EXPECT_TRUE(ui.Saw("本期已在采集器上完成申报"));
}

TEST_F(DeclareFlowTest, FailedCardReadEndsTheDeclaration) {
  loadOk = false;
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 14});
  // The card is read before the collector is used, so a failed read leaves no recorded call at
  // all.
  EXPECT_TRUE(collector.calls.empty());
  EXPECT_EQ(server.summaries, 0);
}

// The end date must lie before the collector's day: with its clock on the 15th, the 14th passes in
// the tests above and the 15th is refused before any recorded collector call.
TEST_F(DeclareFlowTest, EndOnTheCollectorsDayIsRefused) {
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 15});
  EXPECT_TRUE(ui.Saw("申报截止日期不能大于等于采集器当前日期"));
  EXPECT_TRUE(collector.calls.empty());
}

// The month mode proposes the last day of the month before the collector's clock, 29 February in a
// leap year, and locks it. The repeat mode proposes 31 January, the day before the scripted period
// begins.
TEST_F(DeclareFlowTest, ModesOnShow) {
  PeriodDeclareFlow month(state, *m_dm, ui, services);
  const auto m = month.Show(true, false);
  EXPECT_EQ(m.endDate, (Day{2024, 2, 29}));
  EXPECT_FALSE(m.isEditable);
  PeriodDeclareFlow repeat(state, *m_dm, ui, services);
  const auto r = repeat.Show(false, true);
  EXPECT_EQ(r.endDate, (Day{2024, 1, 31}));
  repeat.Declare(r.endDate);
  // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
  // sent.
  ASSERT_FALSE(collector.reportDates.empty());
  EXPECT_EQ(DayOf(collector.reportDates.back()), (Day{2024, 1, 31})) << "the repeat sends the last end date";
}

// Reading the same period again replaces its row instead of adding one, and a read that fails with
// -1 leaves the stored row in place.
TEST_F(DeclareFlowTest, HubReadsAPeriodTwiceIntoOneRow) {
  DeclareHubFlow hub(state, *m_dm, ui, services);
  hub.Show();
  EXPECT_EQ(hub.EndDate(), (Day{2024, 3, 14}));
  hub.ReadPeriodReport();
  hub.ReadPeriodReport();
  EXPECT_EQ(ReportRows(), 1);
  collector.periodStatus = -1;
  ui.boxes.clear();
  hub.ReadPeriodReport();
  EXPECT_EQ(ReportRows(), 1);
}

// A new database has neither declare periods nor sub-accounts, so both commands end in a box.
TEST_F(DeclareFlowTest, PrintWithoutPeriodAsksForOne) {
  DeclareHubFlow hub(state, *m_dm, ui, services);
  hub.Show();
  hub.PrintTotals();
  EXPECT_TRUE(ui.Saw("该年度尚无报税申报流水号，请先设定！"));
  hub.SubAccountDeclare();
  EXPECT_TRUE(ui.Saw("无分户数据可申报！"));
}

TEST_F(DeclareFlowTest, AuditWriteOverThreeCards) {
  // The collector takes these statuses in order: two full cards, then success. Each full card uses
  // up one Yes, so an empty answer queue at the end proves that both questions were asked.
  collector.writes = {0x00900000, 0x00900000, 0};
  ui.answers = {YesNoCancel::Yes, YesNoCancel::Yes};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_TRUE(flow.Write({2024, 3, 1}, {2024, 3, 14}, "39170582"));
  EXPECT_TRUE(ui.Saw("写税务管理卡操作成功"));
  EXPECT_EQ(ui.answers.size(), 0u);
}

TEST_F(DeclareFlowTest, AuditErrorInsideTheLoopRetriesWithoutTheCardFullQuestion) {
  // Four writes with three questions between them: full, another error, full again, written. The
  // error gets its own retry question, so the card-full text may appear only twice.
  collector.writes = {0x00900000, 0x00120000, 0x00900000, 0};
  ui.answers = {YesNoCancel::Yes, YesNoCancel::Yes, YesNoCancel::Yes};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_TRUE(flow.Write({2024, 3, 1}, {2024, 3, 14}, "39170582"));
  int cardFull = 0;
  // The boxes hold GBK text, so the searched words are converted first. Each match adds one to the
  // count.
  for (const auto& b : ui.boxes) cardFull += b.find(Gbk("本卡数据已写满")) != std::string::npos;
  EXPECT_EQ(cardFull, 2);
  EXPECT_EQ(std::count(collector.calls.begin(), collector.calls.end(), "WriteCheckData"), 4);
}

// Each refused call breaks one rule and keeps the others: the end must be before the collector's
// day, the PIN must have eight characters, and the end may not precede the start. Start and end on
// the same day are accepted.
TEST_F(DeclareFlowTest, AuditChecksAndCancel) {
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_FALSE(flow.Write({2024, 3, 1}, {2024, 3, 15}, "39170582"));
  EXPECT_TRUE(ui.Saw("截止日期不能大于或等于当前日期！"));
  EXPECT_FALSE(flow.Write({2024, 3, 1}, {2024, 3, 14}, "1234"));
  EXPECT_TRUE(ui.Saw("用户PIN长度必须是8位！"));
  EXPECT_FALSE(flow.Write({2024, 3, 10}, {2024, 3, 9}, "39170582"));
  EXPECT_TRUE(ui.Saw("截止日期不能小于开始日期！"));
  EXPECT_TRUE(flow.Write({2024, 3, 14}, {2024, 3, 14}, "39170582")) << "one day before the collector's";
  // One full card answered with Cancel. The flow returns false and its last word to the collector
  // must be CancelRewrite.
  collector.writes = {0x00900000};
  ui.answers = {YesNoCancel::Cancel};
  EXPECT_FALSE(flow.Write({2024, 3, 1}, {2024, 3, 14}, "39170582"));
  EXPECT_EQ(collector.calls.back(), "CancelRewrite");
}

TEST_F(DeclareFlowTest, CardCompletionSkipsIndexZeroAndBlankRates) {
  collector.taxItems.Count = "3";
  // Of these three items only the first survives: the second has index 00 and the third a rate
  // that begins with blanks. The stored rate loses its padding, so 0300 becomes 3.
  collector.taxItems.Items = {
      {"01", "1", "0300", "A", "a"}, {"00", "2", "0300", "B", "b"}, {"03", "3", "  00", "C", "c"}};
  TaxCompletionFlow flow(state, *m_dm, ui, services);
  flow.Complete(false);
  ProductStore products(*m_dm);
  std::vector<TaxItemRow> items;
  ASSERT_TRUE(products.ListTaxItems(items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].TaxRate, "3");
  EXPECT_EQ(Settings(dir.Path().string()).Read(settings::kDeclared), "0");
}

TEST_F(DeclareFlowTest, CardCompletionWhoseDeclaredMarkCannotBeWrittenIsNotToldDone) {
  k7test::TempDir other;
  // The settings file's name is taken by a folder: no process can replace it.
  std::filesystem::create_directories(other.Path() / kUserFileName);
  // The flow is pointed at the other folder before it is built, while the database stays in the
  // fixture's folder. Only the settings write can fail this way.
  services.dataRoot = other.Path().string() + "/";
  collector.taxItems.Count = "1";
  collector.taxItems.Items = {{"01", "1", "0300", "A", "a"}};
  TaxCompletionFlow flow(state, *m_dm, ui, services);
  flow.Complete(false);
  EXPECT_TRUE(ui.Saw("完税标志无法写入用户文件UserFile.ini，完税处理没有完成！"));
  EXPECT_FALSE(ui.Saw("完税处理操作成功"));
}

// Completion over the net sends the details first and asks for the monitoring data afterwards. The
// same flow object can be run again once the uploader answers zero.
TEST_F(DeclareFlowTest, NetCompletionStopsAfterAFailedDetailDeclaration) {
  uploader.declare = -1;
  TaxCompletionFlow flow(state, *m_dm, ui, services);
  flow.Complete(true);
  EXPECT_EQ(server.monitors, 0);
  uploader.declare = 0;
  flow.Complete(true);
  EXPECT_EQ(collector.ctlInfo, std::string(74, 'B'));
}

// The audit card's loop: each collector status and each operator answer
// against the step that follows it.
TEST(AuditWriteLoop, StatusesAndAnswersLeadToTheirSteps) {
  using Step = AuditWriteLoop::Step;
  // The full-card code is looked for in bits 16 to 23, so 0x00900000 matches while a plain 0x90 is
  // an ordinary error.
  constexpr int kFull = 0x00900000;
  constexpr int kOther = 0x00350000;
  // One step of a case: a collector status or an operator's answer, chosen by isAnswer, with the
  // step expected next. The field that isAnswer does not choose holds a filler that is never read.
  struct Event {
    bool isAnswer;
    int status;
    YesNoCancel answer;
    Step next;
  };
  auto W = [](int status, Step next) { return Event{false, status, YesNoCancel::Yes, next}; };
  auto A = [](YesNoCancel answer, Step next) { return Event{true, 0, answer, next}; };
  // History decides what an error means. As the first event it ends in Fail, but after a full card
  // the same status leads to AskRetry, because part of the data is already on a card.
  const struct {
    const char* name;
    std::vector<Event> events;
  } kCases[] = {
      {"written at once", {W(0, Step::Success)}},
      {"another error first: its box", {W(kOther, Step::Fail)}},
      {"0x90 in the low bits is no full card", {W(0x90, Step::Fail)}},
      {"full, next card", {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(0, Step::Success)}},
      {"full, paused", {W(kFull, Step::AskCardFull), A(YesNoCancel::No, Step::Paused)}},
      {"full, cancelled", {W(kFull, Step::AskCardFull), A(YesNoCancel::Cancel, Step::Cancel)}},
      {"full twice",
       {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(kFull, Step::AskCardFull),
        A(YesNoCancel::Yes, Step::Write), W(0, Step::Success)}},
      {"error in the loop, retried",
       {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(kOther, Step::AskRetry),
        A(YesNoCancel::Yes, Step::Write), W(0, Step::Success)}},
      {"error in the loop, paused",
       {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(kOther, Step::AskRetry),
        A(YesNoCancel::No, Step::Paused)}},
      {"error in the loop, cancelled",
       {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(kOther, Step::AskRetry),
        A(YesNoCancel::Cancel, Step::Cancel)}},
      {"full after a retried error asks again",
       {W(kFull, Step::AskCardFull), A(YesNoCancel::Yes, Step::Write), W(kOther, Step::AskRetry),
        A(YesNoCancel::Yes, Step::Write), W(kFull, Step::AskCardFull)}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new loop for each case, since the loop remembers an earlier full card and would otherwise
    // carry it into the next case.
    AuditWriteLoop loop;
    for (size_t i = 0; i < c.events.size(); ++i) {
      const Event& e = c.events[i];
      const Step got = e.isAnswer ? loop.OnAnswer(e.answer) : loop.OnWrite(e.status);
      EXPECT_EQ(static_cast<int>(got), static_cast<int>(e.next)) << "event " << i;
    }
  }
}

// The main window drops the verification once its login is done: the detail
// declaration verifies before it sends, and sends nothing when refused.
TEST_F(DeclareFlowTest, DetailDeclarationVerifiesTheIdentityTheMainWindowDroppedBeforeSending) {
  collector.invoices.Count = 1;
  collector.invoices.Items = {TInvPrtData{}};
  const struct {
    int identity;
    bool isSent;
    const char* box;
  } kCases[] = {{0, true, "明细数据申报成功！"}, {1, false, "身份验证失败！证书无效"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.box);
    // The flag and both counters start over for each case, so the verification that succeeds in
    // the first cannot let the second one through.
    state.server.IdentityChecked = false;
    server.identity = c.identity;
    server.verifies = uploader.sends = 0;
    DetailDeclareFlow flow(state, *m_dm, ui, services);
    flow.Declare({2024, 3, 1}, {2024, 3, 14}, DetailTarget::TaxServer);
    EXPECT_EQ(server.verifies, 1);
    EXPECT_EQ(uploader.sends, c.isSent ? 1 : 0);
    EXPECT_TRUE(ui.Saw(c.box));
  }
  // Verified already: no second verification.
  server.verifies = 0;
  // The flag is set after this flow is built, so the flow has to look at it when Declare runs and
  // not in its constructor.
  DetailDeclareFlow flow(state, *m_dm, ui, services);
  state.server.IdentityChecked = true;
  flow.Declare({2024, 3, 1}, {2024, 3, 14}, DetailTarget::TaxServer);
  EXPECT_EQ(server.verifies, 0);
}

// With no collection server in the services, Both falls back to the tax server alone. The date
// limit is looser than for a period: the collector's own day is allowed and only the day after is
// refused.
TEST_F(DeclareFlowTest, DetailDeclarationWithoutCollectionServerGoesToTheTaxServer) {
  DetailDeclareFlow flow(state, *m_dm, ui, services);
  EXPECT_FALSE(flow.OffersCollectionServer());
  flow.Declare({2024, 3, 1}, {2024, 3, 15}, DetailTarget::Both);
  EXPECT_TRUE(ui.Saw("明细数据申报成功！"));
  flow.Declare({2024, 3, 1}, {2024, 3, 16}, DetailTarget::TaxServer);
  EXPECT_TRUE(ui.Saw("申报截止日期不能大于采集器当前日期"));
}

}  // namespace

#include "CollectionServerSim.h"
#include "log/SendLog.h"

namespace {

// Builds an invoice as the collector would return it, with only the number varying. The parts
// agree with each other: one line, and 1 times 1000 makes both the line's amount and the
// invoice's.
TInvPrtData ReadBack(int number) {
  TInvPrtData inv;
  inv.InvTimeHex = "7E834B0F";
  inv.InvCode = "00000000144031900111";
  inv.InvNo = std::to_string(number);
  inv.InvKind = "1";
  inv.InvMoney = "1000";
  inv.CheckCode = "00000001230000004567";
  // The same two numbers as CheckCode, in hex: 123 is 7B and 4567 is 11D7. Each ten-digit decimal
  // half becomes eight hex digits, so change both fields together.
  inv.CheckCodeHex = "0000007B000011D7";
  inv.OldInvNo = "0";
  inv.TradeType = "0";
  inv.UserNameHex = std::string(20, '0');
  inv.LineCount = "1";
  TInvoiceDTL line;
  line.ItemName = base::text::Gbk("苹果");
  line.NumDec = "0";
  line.ItemNum = "1";
  line.ItemPrice = "1000";
  line.ItemMoney = "1000";
  line.TaxItemIndex = "1";
  inv.Lines.push_back(line);
  return inv;
}

TEST_F(DeclareFlowTest, BothTargetsSendTwentyAndOneToTheCollectionServerThenTheTaxServer) {
  k7sim::CollectionServerSim cj;
  ASSERT_TRUE(cj.Start());
  Settings settings(dir.Path().string());
  settings.Write(settings::kWXSys, 1);
  settings.Write(settings::kCJIP, "127.0.0.1");
  settings.Write(settings::kCJPort, std::to_string(cj.Port()));
  // A made-up endpoint for the tax server, different from the simulator's, so the checks at the
  // end would notice if the client overwrote it.
  state.server.ServerHost = "10.1.1.1";
  state.server.ServerPort = "8080";
  TcpClient tcp;
  struct QuietUi : ServerUi {
    void Box(const std::string&, const std::string&, BoxIcon) override {}
    bool Ask(const std::string&, const std::string&) override { return false; }
    void SetBusy(bool) override {}
    void CloseWaitScreen() override {}
    void SetIdentityTimerEnabled(bool) override {}
  } serverUi;
  CollectionServerClient client(
      state.server, tcp, serverUi, settings,
      {.connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 400, .retryPauseMs = 5, .maxRetries = 10});
  // The services keep the address of a local object, so no flow may use it after this test body
  // returns.
  services.collectionServer = &client;
  // One invoice more than a batch of 20 holds, so the split into 20 and 1 shows.
  for (int i = 1; i <= 21; ++i) collector.invoices.Items.push_back(ReadBack(i));
  collector.invoices.Count = 21;
  DetailDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 1}, {2024, 3, 15}, DetailTarget::Both);
  const std::vector<k7sim::CJRequest> got = cj.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].records.size(), 20u);
  EXPECT_EQ(got[1].records.size(), 1u);
  EXPECT_EQ(uploader.sentInvoices, 21u) << "then the tax server";
  EXPECT_EQ(state.server.ServerHost, "10.1.1.1") << "the tax server's endpoint is left alone";
  EXPECT_EQ(state.server.ServerPort, "8080");
}

TEST_F(DeclareFlowTest, CollectionServerRefusalWithCodeZeroIsToldAFailureWithItsCause) {
  k7sim::CollectionServerSim cj;
  ASSERT_TRUE(cj.Start());
  k7sim::CJScript refusal;
  refusal.isError = true;
  // Zero means success for the other scripted statuses, so a refusal carrying it must be
  // recognised by isError and not by its code.
  refusal.errorCode = 0;
  cj.Push(refusal);
  Settings settings(dir.Path().string());
  settings.Write(settings::kWXSys, 1);
  settings.Write(settings::kCJIP, "127.0.0.1");
  settings.Write(settings::kCJPort, std::to_string(cj.Port()));
  TcpClient tcp;
  struct QuietUi : ServerUi {
    void Box(const std::string&, const std::string&, BoxIcon) override {}
    bool Ask(const std::string&, const std::string&) override { return false; }
    void SetBusy(bool) override {}
    void CloseWaitScreen() override {}
    void SetIdentityTimerEnabled(bool) override {}
  } serverUi;
  CollectionServerClient client(
      state.server, tcp, serverUi, settings,
      {.connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 400, .retryPauseMs = 5, .maxRetries = 10});
  services.collectionServer = &client;
  // Again more than one batch, so there is a second one that the refusal has to hold back.
  for (int i = 1; i <= 21; ++i) collector.invoices.Items.push_back(ReadBack(i));
  collector.invoices.Count = 21;
  DetailDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2024, 3, 1}, {2024, 3, 15}, DetailTarget::CollectionServer);
  EXPECT_EQ(cj.Received().size(), 1u) << "no batch after the refusal";
  EXPECT_TRUE(ui.Saw("明细数据申报失败！采集服务器拒绝接收本批明细，错误代码：0(0x00)"));
  EXPECT_FALSE(ui.Saw("明细数据申报成功！"));
  EXPECT_EQ(uploader.sentInvoices, 0u);
}

TEST_F(DeclareFlowTest, SubAccountDeclarationStoresOneSignedRowPerSubAccount) {
  DeclareStore store(*m_dm);
  ASSERT_EQ(store.AddDeclarePeriod({"2024-01-01", "2024-01-31", "1"}), db::kDbOk);
  ASSERT_EQ(store.AddDeclarePeriod({"2024-02-01", "2024-02-29", "2"}), db::kDbOk);
  ASSERT_EQ(store.AddSubAccount("01"), db::kDbOk);
  ASSERT_EQ(store.AddSubAccount("02"), db::kDbOk);
  ProductStore products(*m_dm);
  // Two tax items in the catalogue give each sub-account's report two lines, even where an item
  // has no sales.
  ASSERT_EQ(products.ReplaceTaxItems({{"01", "1", "3", Gbk("商业"), ""}, {"02", "2", "6", Gbk("服务"), ""}}),
            db::kDbOk);
  db::Database& c = m_dm->ADOConnect();
  // Sub-account 01 gets one invoice on the period's last day at ten in the morning, so a
  // comparison that cut off at midnight would lose it. Sub-account 02 gets none.
  ASSERT_GE(c.Exec("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, UserDTLNO) Values "
                   "('144031900111', '00000001', 1, '2024-02-29 10:00:00', '01')"),
            0);
  // The detail row repeats the invoice's three key values so that the two can be joined. Its 4200
  // fen all belong to tax item 02, the second line of the report.
  ASSERT_GE(c.Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemTaxIndex, Item_Money) "
                   "Values ('144031900111', '00000001', 1, 1, '02', 4200)"),
            0);
  DeclareHubFlow hub(state, *m_dm, ui, services);
  hub.Show();  // March: February's period is selected
  ASSERT_TRUE(hub.HasPeriod());
  // Show proposes the day before the collector's, in March, so the end is moved back to the last
  // day of the selected period.
  hub.SetEndDate({2024, 2, 29});
  hub.SubAccountDeclare();
  std::vector<SubAccountReportRow> rows;
  ASSERT_EQ(store.ListSubAccountReports(rows), 2);
  EXPECT_EQ(rows[0].UserDtlNo, "01");
  EXPECT_EQ(rows[0].InvoiceNum, "1");
  EXPECT_EQ(rows[0].InvoiceMoneyFen, 4200);
  EXPECT_EQ(rows[0].EleWrite, std::string(256, 'C'));
  ASSERT_EQ(rows[0].lines.size(), 2u);
  EXPECT_EQ(rows[0].lines[1].InvoiceMoneyFen, 4200);
  EXPECT_EQ(rows[1].InvoiceNum, "0") << "a sub-account without invoices is still declared";
  ASSERT_EQ(collector.signedTexts.size(), 2u);
  // The signed text carries begin and end dates at offset 18, the same place as in the collector's
  // own report text.
  EXPECT_EQ(collector.signedTexts[0].substr(18, 16), "2024020120240229");
  EXPECT_EQ(collector.signedTexts[0].substr(46, 4), "0102");
}

}  // namespace
