// The declaration flows over the link against the collector simulator.
#include <gtest/gtest.h>

#include <memory>

#include "ScriptedDeclare.h"
#include "SimCollectorFixture.h"
#include "declare/DeclareFlow.h"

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
    Device().registered = true;
    Device().registeredOn = SimDate(2008, 1, 1);
    m_dm = std::make_unique<TDm_Tax>(m_dir.Path().string() + "/", prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    services.collector = &link;
    services.pcNow = [] { return ToDateTime({2008, 1, 31}); };
    services.dataRoot = m_dir.Path().string();
  }

  k7test::declare::SilentPrompts prompts;
  std::unique_ptr<TDm_Tax> m_dm;
  SessionState state;
  k7test::declare::RecordingUi ui;
  DeclareCollector link;  // the link library's exports
  DeclareServices services;
};

TEST_P(DeclareSimTest, AuditWriteOverThreeCardsEndsInSuccess) {
  Device().checkWriteAnswers = {0x00900000, 0x00900000};
  ui.answers = {YesNoCancel::Yes, YesNoCancel::Yes};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_TRUE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_TRUE(ui.Saw("写税务管理卡操作成功"));
  EXPECT_EQ(Device().rewritePending[1], 0);
  EXPECT_EQ(Device().checkData, std::string("\x39\x17\x05\x82", 4));
}

TEST_P(DeclareSimTest, APausedAuditWriteIsDroppedWhenTheOperatorStartsAfresh) {
  Device().checkWriteAnswers = {0x00900000};
  ui.answers = {YesNoCancel::No};
  AuditCardFlow flow(state, *m_dm, ui, services);
  EXPECT_FALSE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_EQ(Device().rewritePending[1], 1) << "paused: the write stays pending";
  ui.confirm = false;  // "否": drop the last audit and start again
  EXPECT_TRUE(flow.Write({2008, 1, 2}, {2008, 1, 30}, "39170582"));
  EXPECT_EQ(Device().rewritePending[1], 0);
}

TEST_P(DeclareSimTest, RepeatOfTheLastDeclarationAnswersItsReportAndClosesNone) {
  std::string first, again;
  ASSERT_EQ(SetReportNOCard(ToDateTime({2008, 1, 30}), first), 0);
  ASSERT_EQ(Device().reports.size(), 1u);
  TDateTime b = 0, e = 0;
  ASSERT_EQ(GetLastReportDate(b, e), 0);
  ASSERT_EQ(SetReportNOCard(e, again), 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(Device().reports.size(), 1u);
  Day begin, end;
  ASSERT_TRUE(ReportTextDates(first, begin, end)) << first.substr(0, 40);
  EXPECT_EQ(end, (Day{2008, 1, 30}));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DeclareSimTest, ::testing::Values(Link::Serial, Link::Hid),
                         [](const auto& info) { return info.param == Link::Serial ? "Serial" : "Hid"; });

}  // namespace
