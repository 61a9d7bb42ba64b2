/*
 * Runs the issue sequence over a link to the collector simulator and checks what is kept when the
 * collector's answer goes missing. SimEnv passes number, write and read-back calls on to
 * CollectorIssuer and merely counts staging, saving and printing. Scripts pushed to the simulator
 * choose which command is lost or refused; they have to be in place before the sequence runs. What
 * one sequence leaves undecided, a later one over the same state and environment settles.
 */
#include "issue/CollectorIssuer.h"

#include <gtest/gtest.h>

#include "BoxRecorder.h"
#include "SimCollectorFixture.h"
#include "issue/IssueSequence.h"

namespace {

using k7sim::Script;
using k7test::Link;

constexpr uint8_t kWriteRecordCmd = 0x80;

// The issue sequence over the real link against the collector simulator; the
// store, printer and screen are recorded.
class SimEnv : public desk::IssueEnv {
 public:
  desk::CollectorIssuer collector;
  std::string code;
  // Calls made, not calls that succeeded: writes goes up before the collector is asked, so a write
  // whose answer is lost counts too.
  int writes = 0, stages = 0, saves = 0, prints = 0;
  std::string stagedNo, stagedCheck;
  std::vector<std::string> messages;

  bool PrinterPresent() override { return true; }
  bool UseRollPrinter() override { return false; }
  bool DetailsPending() override { return false; }
  bool OnlineIssue() override { return false; }
  // The lambda keeps this, so a SimEnv has to stay where it was built and not be copied.
  k7test::BoxRecorder boxes{[this](const std::string& t) { messages.push_back(t); }};
  desk::OperatorUi& Operator() override { return boxes; }
  void SetInfo(const std::string&) override {}
  bool LoadUserMacInfo() override { return true; }
  // CollectorIssuer takes the number first and the code second, the reverse of this interface, so
  // the arguments are swapped here and in CurrentCollectorNo.
  bool LoadCurInvNo(std::string& c, std::string& n) override { return collector.CurrentNo(n, c) == 0; }
  bool TaxItemExists(const std::string&) override { return true; }
  std::vector<int> InvoiceKinds(const std::string&, const std::string&) override { return {}; }
  int RedRowsFor(const std::string&, const std::string&) override { return 0; }
  bool OriginalFound(const std::string&, const std::string&) override { return true; }
  bool Preview(const desk::IssuedInvoice&) override { return true; }
  int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool red) override {
    ++writes;
    return collector.Write(rec, out, red);
  }
  int CurrentCollectorNo(std::string& c, std::string& no) override { return collector.CurrentNo(no, c); }
  int ReadBack(const std::string& c, const std::string& n, TInvPrtData& d) override {
    return collector.ReadBack(c, n, d);
  }
  std::string ErrText(int status) override { return "status " + std::to_string(status); }
  int Stage(const desk::IssuedInvoice& invoice) override {
    ++stages;
    stagedNo = invoice.InvNo;
    stagedCheck = invoice.Out.CheckCode;
    return 0;
  }
  // The comma counts the call and then answers 0, success.
  int Save(const desk::IssuedInvoice&) override { return ++saves, 0; }
  int Print(const desk::IssuedInvoice&) override { return ++prints, 0; }
  std::string ReadTestInvNo() override { return "00000001"; }
  void BumpTestInvNo() override {}
  void SyncRollsAndManage() override {}
  void ResetForm() override {}
};

// One line whose amounts agree, 1 times 20.00 makes 20.00, given as text the way the input
// structure holds them.
desk::IssueInput Invoice() {
  desk::IssueInput in;
  in.Payer = "Payer";
  in.Drawer = "Clerk";
  desk::IssueLineInput line;
  line.ItemText = "Service";
  line.ItemSelected = true;
  line.NumText = "1";
  line.MoneyText = "20.00";
  line.PriceText = "20.00";
  line.TaxItemIndex = "1";
  in.Lines = {line};
  return in;
}

class IssueOverSimTest : public k7test::SimCollectorTest {};

TEST_P(IssueOverSimTest, NormalInvoiceTakesTheCollectorsNumber) {
  Connect();
  SimEnv env;
  desk::InvoiceUploader none;
  desk::SessionState state;
  desk::IssueSequence seq(state, env, none);
  desk::IssueInput in = Invoice();
  ASSERT_EQ(seq.Run(in), desk::IssueOutcome::Issued);
  // The simulator's next number is 501 at the start; the invoice takes it and 502 comes up next.
  EXPECT_EQ(env.stagedNo, "00000501");
  EXPECT_EQ(env.stagedCheck.size(), 20u);
  std::string no, code;
  ASSERT_EQ(env.collector.CurrentNo(no, code), 0);
  EXPECT_EQ(no, "00000502");
}

// The collector issues the invoice but its answer is lost (damaged, or never
// sent): the invoice is read back and kept once, and not issued again.
TEST_P(IssueOverSimTest, LostAnswerAfterIssueIsRecoveredByReadBackNotReissued) {
  for (const auto& c : k7test::LostIssueAnswers(kWriteRecordCmd)) {
    SCOPED_TRACE(c.name);
    Connect(c.timeOutMs);
    SimEnv env;
    std::string before, code;
    // Read before the write, since the test has to know which number the lost invoice took.
    ASSERT_EQ(env.collector.CurrentNo(before, code), 0);
    m_sim->Push(c.script);
    desk::InvoiceUploader none;
    desk::SessionState state;
    desk::IssueSequence seq(state, env, none);
    desk::IssueInput in = Invoice();
    // Recovered, not Issued: the invoice comes from the read-back, and it is then staged, saved
    // and printed once like an ordinary one.
    ASSERT_EQ(seq.Run(in), desk::IssueOutcome::Recovered);
    EXPECT_EQ(env.writes, 1);
    EXPECT_EQ(env.stages, 1);
    EXPECT_EQ(env.saves, 1);
    EXPECT_EQ(env.prints, 1);
    EXPECT_EQ(env.stagedNo, before);
    EXPECT_EQ(env.stagedCheck.size(), 20u);
    // Exactly one number was used up.
    std::string after;
    ASSERT_EQ(env.collector.CurrentNo(after, code), 0);
    EXPECT_EQ(std::stoi(after), std::stoi(before) + 1);
  }
}

// Silence before the collector issued anything: nothing is kept and the
// operator is told the invoice was not issued.
TEST_P(IssueOverSimTest, SilenceWithoutIssueKeepsNothing) {
  Connect(300);
  // With silent the collector does not carry the command out; silentAfterHandling, used further
  // down, carries it out and withholds only the answer.
  m_sim->Push(Script{.cmd = kWriteRecordCmd, .silent = true});
  SimEnv env;
  desk::InvoiceUploader none;
  desk::SessionState state;
  desk::IssueSequence seq(state, env, none);
  desk::IssueInput in = Invoice();
  ASSERT_EQ(seq.Run(in), desk::IssueOutcome::Stopped);
  EXPECT_EQ(env.writes, 1);
  EXPECT_EQ(env.stages, 0);
  EXPECT_EQ(env.messages.size(), 1u);
}

constexpr uint8_t kCurrentNoCmd = 0x33;
constexpr uint8_t kGetInvByNoCmd = 0x42;

// What the collector's answers settle after the write's answer was lost,
// over the real link: a read-back error is no "not issued", a used-up roll's
// missing current number does not stop the read-back, and a blank voided in
// between is no invoice.
TEST_P(IssueOverSimTest, RecoveryOutcomesOverTheLink) {
  const k7sim::Reply collectorError1 = k7sim::Reply::Er(0x00010000);
  const k7sim::Reply noInvoiceLeft = k7sim::Reply::Er(0x00230000);
  // In the last case neither the current number nor the read-back gives an answer, so the write
  // stays Pending. Voiding the blank then uses up the number without an invoice: used 1, stored 0.
  const struct {
    const char* name;
    bool isIssued;       // the collector carries the write out
    bool isVoidedAfter;  // the blank is voided before the invoice is settled
    std::vector<Script> scripts;
    // atPress is the outcome of Run, atSettle that of a second sequence's SettlePending. With
    // nothing left to settle the latter is Stopped, as after a recovery at the press.
    desk::IssueOutcome atPress, atSettle;
    int stored;  // invoices staged in all
    int used;    // numbers the collector used up
  } cases[] = {
      {"collector error 1 on the read-back",
       true,
       false,
       {Script{.cmd = kGetInvByNoCmd, .reply = collectorError1}},
       desk::IssueOutcome::Pending,
       desk::IssueOutcome::Recovered,
       1,
       1},
      {"0x23 on the current number, issued",
       true,
       false,
       {Script{.cmd = kCurrentNoCmd, .reply = noInvoiceLeft}},
       desk::IssueOutcome::Recovered,
       desk::IssueOutcome::Stopped,
       1,
       1},
      {"0x23 on the current number, not issued",
       false,
       false,
       {Script{.cmd = kCurrentNoCmd, .reply = noInvoiceLeft}},
       desk::IssueOutcome::Stopped,
       desk::IssueOutcome::Stopped,
       0,
       0},
      {"a blank voided in between",
       false,
       true,
       {Script{.cmd = kCurrentNoCmd, .reply = noInvoiceLeft}, Script{.cmd = kGetInvByNoCmd, .reply = collectorError1}},
       desk::IssueOutcome::Pending,
       desk::IssueOutcome::Stopped,
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connect(300);
    SimEnv env;
    std::string before, code;
    ASSERT_EQ(env.collector.CurrentNo(before, code), 0);
    m_sim->Push(c.isIssued ? Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true}
                           : Script{.cmd = kWriteRecordCmd, .silent = true});
    // The number read before the write is answered as usual.
    m_sim->Push(Script{.cmd = kCurrentNoCmd});
    // These queue up behind the plain answer, so a case's 0x23 meets the request for the current
    // number made after the write.
    for (const Script& script : c.scripts) m_sim->Push(script);
    desk::InvoiceUploader none;
    desk::SessionState state;
    desk::IssueSequence seq(state, env, none);
    desk::IssueInput in = Invoice();
    EXPECT_EQ(seq.Run(in), c.atPress);
    EXPECT_EQ(env.writes, 1);
    Connect();
    if (c.isVoidedAfter) {
      std::string checkCode;
      TDateTime at = 0;
      // Voids the very number the lost write would have taken, so the collector moves on by one
      // without an invoice.
      ASSERT_EQ(InvalidRegistry(before, "Clerk", checkCode, at), 0);
    }
    // A fresh sequence, so what is pending must be found through the shared state and environment
    // rather than in the first sequence object.
    desk::IssueSequence later(state, env, none);
    EXPECT_EQ(later.SettlePending(), c.atSettle);
    EXPECT_EQ(env.writes, 1) << "never written again";
    EXPECT_EQ(env.stages, c.stored);
    if (c.stored == 1) {
      EXPECT_EQ(env.stagedNo, before);
    }
    desk::PendingIssue pending;
    // Whatever the outcome, no pending entry may be left for a later settling.
    EXPECT_FALSE(env.LoadPendingIssue(pending));
    std::string after;
    ASSERT_EQ(env.collector.CurrentNo(after, code), 0);
    EXPECT_EQ(std::stoi(after), std::stoi(before) + c.used);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, IssueOverSimTest, ::testing::Values(Link::Serial, Link::Hid));

}  // namespace
