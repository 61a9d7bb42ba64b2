// The declaration flows over the link against the collector simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ScriptedDeclare.h"
#include "SimCollectorFixture.h"
#include "data/DeclareStore.h"
#include "declare/DeclareFlow.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using namespace desk;
using k7test::Link;
using k7test::SimDate;

class DeclareSimTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    StartBlankOn(SimDate(2008, 1, 31));
    Connect();
    Device()->registered = true;
    Device()->registeredOn = SimDate(2008, 1, 1);
    m_dm = std::make_unique<TDm_Tax>(m_dir.Path().string() + "/", prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    services.collector = &link;
    services.pcNow = [] { return ToDateTime({2008, 1, 31}); };
    services.dataRoot = m_dir.Path().string();
  }

  // The period declaration over the link with a scripted tax server and
  // uploader; the card data comes from the collector, as the login reads it.
  void UseScriptedServer() {
    services.business = &server;
    services.uploader = &uploader;
    services.loadUserMacInfo = [this] { return ::GetUserMacTime(state.taxpayer.CurrUserMacTime) == 0; };
    // The deadline, the three limits and the server's own bytes.
    server.monitor = std::string("20990415") + "00989680" + "1DCD6500" + "000F4240" + std::string(42, 'A');
  }

  // A roll in use and invoices on three days of January 2008, a red-letter
  // and a void among them; the collector's day is the 31st.
  void IssueJanuary() {
    Device()->rolls.push_back({"00000144001000000123", 1, 500, 0, 0, 0, true, 1});
    Device()->currentRoll = 0;
    const struct {
      unsigned day;
      k7sim::SimInvoiceKind kind;
      uint32_t fen;
    } issues[] = {{3, k7sim::SimInvoiceKind::Normal, 10000},
                  {10, k7sim::SimInvoiceKind::Normal, 2500},
                  {10, k7sim::SimInvoiceKind::RedLetter, 1000},
                  {20, k7sim::SimInvoiceKind::Void, 0}};
    for (const auto& i : issues) {
      SetToday(SimDate(2008, 1, i.day));
      ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), i.kind, 1, i.fen));
    }
    SetToday(SimDate(2008, 1, 31));
  }

  int ReportRows() {
    DeclareStore store(*m_dm);
    std::vector<PeriodReportRow> rows;
    return store.ListPeriodReports(rows);
  }
  // The dates of every request of `cmd`, as "yyyymmdd" texts.
  std::vector<std::string> DatesSent(uint8_t cmd) const {
    std::vector<std::string> out;
    for (const k7sim::Request& r : m_sim->Received()) {
      if (r.cmd != cmd) continue;
      const std::string hex = base::text::BytesToHex(r.payload);
      for (size_t at = 0; at + 8 <= hex.size() && at < 16; at += 8) out.push_back(hex.substr(at, 8));
    }
    return out;
  }
  // How often `cmd` was sent since the first `from` requests.
  size_t Sent(uint8_t cmd, size_t from = 0) const {
    const std::vector<uint8_t> cmds = Commands();
    return static_cast<size_t>(
        std::count(cmds.begin() + static_cast<long>(std::min(from, cmds.size())), cmds.end(), cmd));
  }

  k7test::declare::SilentPrompts prompts;
  std::unique_ptr<TDm_Tax> m_dm;
  SessionState state;
  k7test::declare::RecordingUi ui;
  DeclareCollector link;  // the link library's exports
  DeclareServices services;
  k7test::declare::ScriptedServer server{state.server};
  k7test::declare::ScriptedUploader uploader;
};

TEST_P(DeclareSimTest, AuditWriteOverThreeCardsEndsInSuccess) {
  Device()->checkWriteAnswers = {0x00900000, 0x00900000};
  ui.answers = {YesNoCancel::Yes, YesNoCancel::Yes};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_TRUE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_TRUE(ui.Saw("写税务管理卡操作成功"));
  EXPECT_EQ(Device()->rewritePending[1], 0);
  EXPECT_EQ(Device()->checkData, std::string("\x39\x17\x05\x82", 4));
}

TEST_P(DeclareSimTest, APausedAuditWriteIsDroppedWhenTheOperatorStartsAfresh) {
  Device()->checkWriteAnswers = {0x00900000};
  ui.answers = {YesNoCancel::No};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_FALSE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_EQ(Device()->rewritePending[1], 1) << "paused: the write stays pending";
  ui.confirm = false;  // "否": drop the last audit and start again
  EXPECT_TRUE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_EQ(Device()->rewritePending[1], 0);
}

TEST_P(DeclareSimTest, RepeatOfTheLastDeclarationAnswersItsReportAndClosesNone) {
  std::string first, again;
  ASSERT_EQ(SetReportNOCard(ToDateTime({2008, 1, 30}), first), 0);
  ASSERT_EQ(Device()->reports.size(), 1u);
  TDateTime b = 0, e = 0;
  ASSERT_EQ(GetLastReportDate(b, e), 0);
  ASSERT_EQ(SetReportNOCard(e, again), 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(Device()->reports.size(), 1u);
  Day begin, end;
  ASSERT_TRUE(ReportTextDates(first, begin, end)) << first.substr(0, 40);
  EXPECT_EQ(end, (Day{2008, 1, 30}));
}

// The period goes on with the dates the collector reported for it, not the
// ones typed: begin and end differ in every digit, so dates read two
// characters off the answer cannot pass.
TEST_P(DeclareSimTest, DeclarationGoesOnWithTheDatesTheCollectorReportedNotTwoCharactersEarly) {
  UseScriptedServer();
  Device()->rolls.push_back({"00000144001000000123", 1, 500, 0, 0, 0, true, 1});
  Device()->currentRoll = 0;
  Device()->registeredOn = SimDate(1999, 12, 31);
  SetToday(SimDate(1999, 12, 31));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), k7sim::SimInvoiceKind::Normal, 1, 10000));
  SetToday(SimDate(2000, 1, 2));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), k7sim::SimInvoiceKind::Normal, 1, 2500));
  SetToday(SimDate(2000, 1, 3));

  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2000, 1, 2});
  EXPECT_TRUE(ui.Saw("网络报税操作成功！")) << ui.boxes.size();
  ASSERT_EQ(Device()->reports.size(), 1u);
  EXPECT_EQ(flow.Package().ReportData, base::text::BytesToHex(Device()->reports[0].netAnswer));
  EXPECT_EQ(server.package.ReportData, flow.Package().ReportData);
  EXPECT_EQ(DatesSent(0x44), (std::vector<std::string>{"19991231", "20000102"}));
  EXPECT_EQ(DatesSent(0x93), (std::vector<std::string>{"19991231", "20000102"}));
  EXPECT_EQ(DatesSent(0x3E), (std::vector<std::string>{"20000102"}));
  EXPECT_EQ(flow.Package().DayCount, 3);
  EXPECT_EQ(flow.Package().UseCount, 2);
  DeclareStore store(*m_dm);
  std::vector<PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  EXPECT_EQ(rows[0].BeginDate, "1999-12-31");
  EXPECT_EQ(rows[0].EndDate, "2000-01-02");
  EXPECT_EQ(rows[0].InvoiceMoneyFen, 12500);
}

// Each way the period declaration fails, with the collector holding real
// invoices, day records and use entries: one box, nothing stored, and the
// collector's period closed exactly when the network declaration was made.
TEST_P(DeclareSimTest, FailedDeclarationStepsStoreNothingAndLeaveTheCollectorsPeriodAsMade) {
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* box;
    bool isPeriodClosed;
    bool isSummarySent;
  } kCases[] = {
      {"identity refused", [this] { server.identity = 1; }, "身份验证失败！证书无效", false, false},
      {"detail declaration refused", [this] { uploader.declare = 1; }, "明细数据申报失败，不能进行汇总申报！", true,
       false},
      {"day records damaged", [this] { m_sim->Push(k7sim::Script{.cmd = 0x44, .damageCrcPart = 1}); },
       "读取日交易数据失败：", true, false},
      {"day records refused",
       [this] { m_sim->Push(k7sim::Script{.cmd = 0x44, .reply = k7sim::Reply::Er(0x005D0000)}); },
       "读取日交易数据失败：", true, false},
      {"use entries damaged", [this] { m_sim->Push(k7sim::Script{.cmd = 0x93, .damageCrcPart = 1}); },
       "读取发票使用数据失败：", true, false},
      {"no report for the end date",
       [this] { m_sim->Push(k7sim::Script{.cmd = 0x3E, .reply = k7sim::Reply::Er(0x00340000)}); },
       "截至日期2008/01/30无申报数据！此次申报的仍是上期申报数据！", true, true},
  };
  UseScriptedServer();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A collector with the month's invoices and nothing declared, a fresh
    // server session.
    k7sim::ResetToBlankCollector(*m_sim->State());
    Device()->registered = true;
    Device()->registeredOn = SimDate(2008, 1, 1);
    ASSERT_NO_FATAL_FAILURE(IssueJanuary());
    m_sim->ClearScripts();
    ui.boxes.clear();
    server.identity = 0;
    server.summaries = 0;
    uploader.declare = 0;
    state.server.IdentityChecked = false;
    const size_t from = m_sim->Received().size();
    c.arrange();

    PeriodDeclareFlow flow(state, *m_dm, ui, services);
    flow.Declare({2008, 1, 30});
    EXPECT_TRUE(ui.Saw(c.box)) << (ui.boxes.empty() ? "" : base::text::GbkToUtf8(ui.boxes.back()));
    EXPECT_EQ(ReportRows(), 0);
    EXPECT_EQ(Device()->reports.size(), c.isPeriodClosed ? 1u : 0u);
    EXPECT_EQ(Sent(0x97, from), c.isPeriodClosed ? 1u : 0u);
    EXPECT_EQ(server.summaries, c.isSummarySent ? 1 : 0);
    if (c.isSummarySent) {
      EXPECT_EQ(server.package.DayCount, 30) << "real day records went with the summary";
      EXPECT_EQ(server.package.UseCount, 3);
      EXPECT_TRUE(ui.Saw("网络报税操作成功！"));
    }
    EXPECT_EQ(Sent(0x18, from), c.isSummarySent ? 1u : 0u) << "monitoring data only after an accepted summary";
  }
}

// The report read answers an earlier period than the one just declared: the
// box names that period's end, and nothing of it is stored.
TEST_P(DeclareSimTest, ReportOfAnEarlierPeriodIsNamedAndNotStored) {
  UseScriptedServer();
  ASSERT_NO_FATAL_FAILURE(IssueJanuary());
  std::string first;
  ASSERT_EQ(SetReportNOCard(ToDateTime({2008, 1, 10}), first), 0);
  m_sim->Push(k7sim::Script{.cmd = 0x3E, .reply = k7sim::Reply::Ok(Device()->reports[0].bytes)});
  PeriodDeclareFlow flow(state, *m_dm, ui, services);
  flow.Declare({2008, 1, 30});
  EXPECT_TRUE(ui.Saw("截至日期2008/01/30无申报数据！此次申报的仍是截至期是2008/01/10申报数据！"));
  EXPECT_EQ(ReportRows(), 0);
  ASSERT_EQ(Device()->reports.size(), 2u);
  EXPECT_EQ(Device()->reports[1].begin, SimDate(2008, 1, 11));
  EXPECT_EQ(server.summaries, 1);
  EXPECT_EQ(DatesSent(0x44), (std::vector<std::string>{"20080111", "20080130"}));
}

// Unverified invoices on the collector: the hub sends the operator to the
// verification and the period stays open.
TEST_P(DeclareSimTest, HubSendsToVerificationWhileUnverifiedInvoicesRemain) {
  UseScriptedServer();
  ASSERT_NO_FATAL_FAILURE(IssueJanuary());
  DeclareHubFlow hub(state, *m_dm, ui, services);
  hub.Declare(false, false);
  EXPECT_TRUE(ui.Saw("有发票数据尚未验旧，请先验旧！"));
  EXPECT_EQ(ui.forms, (std::vector<std::string>{kFormInvInfo}));
  EXPECT_EQ(Sent(0x97), 0u);
  EXPECT_TRUE(Device()->reports.empty());
  EXPECT_EQ(ReportRows(), 0);

  // Verified, the same command opens the period declaration.
  {
    const auto state = Device();
    for (k7sim::SimInvoice& inv : state->invoices) inv.verified = true;
  }
  hub.Declare(false, false);
  EXPECT_EQ(ui.forms.back(), kFormReportAll);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DeclareSimTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
