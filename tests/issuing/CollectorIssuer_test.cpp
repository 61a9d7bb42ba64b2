/*
 * Runs the issue sequence against the simulated collector, over the serial and the HID link, to
 * see what is kept when the collector's answer arrives, is lost or never comes. SimEnv passes
 * number queries, writes and read-backs to a real CollectorIssuer, while staging, saving and
 * printing are only counted. A test connects first, pushes a script if the write is to be
 * disturbed, and then runs one invoice. The counters and the collector's next number tell how
 * often it was really issued.
 */
#include "issuing/CollectorIssuer.h"

#include <gtest/gtest.h>

#include "SimCollectorFixture.h"
#include "issuing/IssueSequence.h"

namespace {

using k7sim::Script;
using k7test::Link;

// The scripts name this command, so that they disturb the answer to the write and not the number
// query made before it.
constexpr uint8_t kWriteRecordCmd = 0x80;

// The issue sequence over the real link against the collector simulator; the
// store, printer and screen are recorded.
class SimEnv : public desk::IssueEnv {
 public:
  // Talks over the link the fixture opened, so Connect() must come before the first call.
  desk::CollectorIssuer collector;
  std::string code;
  int writes = 0, stages = 0, saves = 0, prints = 0;
  std::string stagedNo, stagedCheck;
  std::vector<std::string> messages;

  bool PrinterPresent() override { return true; }
  bool UseRollPrinter() override { return false; }
  bool DetailsPending() override { return false; }
  bool OnlineIssue() override { return false; }
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  void SetInfo(const std::string&) override {}
  bool LoadUserMacInfo() override { return true; }
  // CurrentNo takes the number first and the code second, the reverse of this interface. Both are
  // strings, so a swap would compile and exchange them silently.
  bool LoadCurInvNo(std::string& c, std::string& n) override { return collector.CurrentNo(n, c) == 0; }
  bool TaxItemExists(const std::string&) override { return true; }
  std::vector<int> InvoiceKinds(const std::string&, const std::string&) override { return {}; }
  int RedRowsFor(const std::string&, const std::string&) override { return 0; }
  bool OriginalFound(const std::string&, const std::string&) override { return true; }
  bool Preview(const TrecordIn&) override { return true; }
  int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool red) override {
    // Counted before the call, so a write that fails or gets no answer counts too. That is how the
    // tests detect a second attempt.
    ++writes;
    return collector.Write(rec, out, red);
  }
  int CurrentCollectorNo(std::string& c, std::string& no) override { return collector.CurrentNo(no, c); }
  int ReadBack(const std::string& c, const std::string& n, TInvPrtData& d) override {
    return collector.ReadBack(c, n, d);
  }
  std::string ErrText(int status) override { return "status " + std::to_string(status); }
  // Keeps the number and check code that would be stored, which shows whether they came through
  // correctly from the write or the read-back.
  int Stage(const TrecordIn&, const TrecordOut& out, const std::string&, const std::string& no) override {
    ++stages;
    stagedNo = no;
    stagedCheck = out.CheckCode;
    return 0;
  }
  int Save() override { return ++saves, 0; }
  int Print(bool) override { return ++prints, 0; }
  std::string ReadTestInvNo() override { return "00000001"; }
  void BumpTestInvNo() override {}
  void SyncRollsAndManage() override {}
  void ResetForm() override {}
};

// One selected line of 1 x 20.00, with payer, drawer and tax item filled in, so that the sequence
// has no reason to stop before the write.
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
  EXPECT_EQ(env.stagedNo, "00000501");
  EXPECT_EQ(env.stagedCheck.size(), 20u);
  std::string no, code;
  ASSERT_EQ(env.collector.CurrentNo(no, code), 0);
  EXPECT_EQ(no, "00000502");
}

// The collector issues the invoice but its answer is lost (damaged, or never
// sent): the invoice is read back and kept once, and not issued again.
TEST_P(IssueOverSimTest, LostAnswerAfterIssueIsRecoveredByReadBackNotReissued) {
  // Each case reconnects with its own time-out and gets a fresh SimEnv, so the counters start at
  // zero. The collector keeps counting between cases, so the expected number is read anew and not
  // written as a constant.
  for (const auto& c : k7test::LostIssueAnswers(kWriteRecordCmd)) {
    SCOPED_TRACE(c.name);
    Connect(c.timeOutMs);
    SimEnv env;
    std::string before, code;
    ASSERT_EQ(env.collector.CurrentNo(before, code), 0);
    m_sim->Push(c.script);
    desk::InvoiceUploader none;
    desk::SessionState state;
    desk::IssueSequence seq(state, env, none);
    desk::IssueInput in = Invoice();
    ASSERT_EQ(seq.Run(in), desk::IssueOutcome::Recovered);
    // A single write shows that the sequence did not try again after the lost answer, which would
    // have used up a second number for one sale.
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
  // A short time-out of 300 ms, because the test has to wait out the silence.
  Connect(300);
  m_sim->Push(Script{.cmd = kWriteRecordCmd, .silent = true});
  SimEnv env;
  desk::InvoiceUploader none;
  desk::SessionState state;
  desk::IssueSequence seq(state, env, none);
  desk::IssueInput in = Invoice();
  ASSERT_EQ(seq.Run(in), desk::IssueOutcome::Stopped);
  // The write was sent once, and with nothing to recover the sequence stops before staging.
  EXPECT_EQ(env.writes, 1);
  EXPECT_EQ(env.stages, 0);
  EXPECT_EQ(env.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, IssueOverSimTest, ::testing::Values(Link::Serial, Link::Hid));

}  // namespace
