/*
 * Runs a table of scripted collector answers against the exported calls in one parameterised test,
 * once per link. A row usually brings the simulator to a known state, pushes a Script for one
 * command byte, calls the export that sends it, and checks the return code and outputs together.
 * Set-up calls that use the same command must come before the push, or they would meet the
 * scripted answer themselves. A separate test issues an invoice with no script and compares the
 * fields read back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "K7K8Link.h"
#include "SimCollectorFixture.h"
#include "text/HexText.h"
#include "InvoiceBuilder.h"

// Answers a collector may send that the workstation must accept, each made
// by the simulator's fault script and driven through the exports over both
// links; and the answers that must still be refused.

namespace {

using k7sim::Reply;
using k7sim::Script;
using k7test::Link;

// The product number and further text echo the byte offsets 97 and 117 of their fields in a
// request line. The read-back test compares these exact texts, so a change here must be made there
// too.
TInvoiceDTL Line(std::string money) {
  return k7test::LineBuilder("Paper", std::move(money)).ProductNo("P-97").Spec("at 117").Unit("box");
}

// One line, no remarks and a payer of five bytes: the request-size check further down counts on
// all three.
TrecordIn PaperInvoice() {
  return k7test::RecordInBuilder()
      .Line(Line("1250"))
      .Set(&TrecordIn::UserDTLNO, "1")
      .Set(&TrecordIn::Customer, "Buyer")
      .Set(&TrecordIn::UserName, "Clerk")
      .Set(&TrecordIn::IssueFlag, "0")
      .Build();
}

class EdgeCaseTest : public k7test::SimLinkTest {
 protected:
  void SetUp() override {
    k7test::SimLinkTest::SetUp();
    SetToday(k7test::SimDate(2008, 1, 10));
    UseTradeType(0x00);
  }

 public:
  // Public because the table's lambdas are not members of the fixture. A failed ASSERT here leaves
  // only this helper, so the calling row goes on and its own count checks fail as well.
  void Issue(int count) {
    for (int i = 0; i < count; ++i) {
      TrecordOut out;
      ASSERT_EQ(WriteRecord(PaperInvoice(), out), 0);
    }
  }
};

struct EdgeCase {
  const char* name;
  std::function<void(EdgeCaseTest&, k7sim::CollectorSim&)> run;
};

const EdgeCase kEdgeCases[] = {
    {"a read-back whose count byte says one more than it holds",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(2);
       // Two invoices are held, so the count byte says 3; the result must follow the entries that
       // arrived, not the byte.
       sim.Push(Script{.cmd = 0xAC, .countDelta = 1});
       TInvDatas data;
       EXPECT_EQ(GetNotRepInv(data), 0);
       EXPECT_EQ(data.Count, 2);
     }},
    {"a read-back whose count byte says one less than it holds",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(2);
       sim.Push(Script{.cmd = 0xBB, .countDelta = -1});
       TInvDatas data;
       EXPECT_EQ(GetNotYJData(data), 0);
       EXPECT_EQ(data.Count, 2);
     }},
    {"an issue answer with a byte behind its fields: the invoice exists",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       sim.Push(Script{.cmd = 0x80, .trailingBytes = 1});
       TrecordOut out;
       // A refusal here would report failure for an invoice the collector has already booked, so
       // the row also looks for it in the simulator's own state.
       EXPECT_EQ(WriteRecord(PaperInvoice(), out), 0);
       EXPECT_EQ(out.CheckCode.size(), 20u);
       EXPECT_EQ(sim.State()->taxControl.invoices.size(), 1u);
     }},
    {"a void answer with bytes behind its fields",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       std::string invNo, invCode;
       // The void needs the number that is current in the collector, so it is asked for before the
       // fault is set.
       ASSERT_EQ(GetCurrInvNO(invNo, invCode), 0);
       sim.Push(Script{.cmd = 0x82, .trailingBytes = 3});
       std::string checkCode;
       TDateTime at = 0;
       EXPECT_EQ(InvalidRegistry(invNo, "admin", checkCode, at), 0);
       EXPECT_EQ(checkCode.size(), 20u);
       EXPECT_GT(at, 0);
     }},
    {"a void list with bytes behind its entries",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(1);
       const k7sim::SimInvoice inv = sim.Invoices().front();
       ASSERT_EQ(InvalidRegistryByWrited(inv.code, std::to_string(inv.number)), 0);
       sim.Push(Script{.cmd = 0xBF, .trailingBytes = 5});
       TInvDatas data;
       EXPECT_EQ(GetInvalidRegistry(data), 0);
       EXPECT_EQ(data.Count, 1);
     }},
    {"a trade type answer with a byte behind it",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       sim.Push(Script{.cmd = 0x9B, .trailingBytes = 1});
       // A start value other than the expected 0x00 proves that the call wrote the output.
       uint8_t type = 0xEE;
       EXPECT_EQ(GetTradeType(type), 0);
       EXPECT_EQ(type, 0x00);
     }},
    {"a not-reported count with bytes behind it",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(3);
       sim.Push(Script{.cmd = 0xB4, .trailingBytes = 2});
       int32_t count = -1;
       EXPECT_EQ(GetNotRepNum(count), 0);
       EXPECT_EQ(count, 3);
     }},
    {"a roll list whose count exceeds its entries: the missing ones empty",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       // The unscripted read gives the true number of rolls, so the row needs no fixed figure for
       // the simulator's stock.
       TInvTotal honest;
       ASSERT_EQ(GetInvTotal("2", 0, honest), 0);
       sim.Push(Script{.cmd = 0x64, .countDelta = 2, .countBytes = 2});
       TInvTotal rolls;
       EXPECT_EQ(GetInvTotal("2", 0, rolls), 0);
       // Unlike the invoice read-backs, a count set too high is believed here, and the list is
       // filled up with empty entries at its end.
       ASSERT_EQ(rolls.Count, honest.Count + 2);
       EXPECT_EQ(rolls.Items.back().InvCode, "");
       EXPECT_EQ(rolls.Items.front().InvCode, honest.Items.front().InvCode);
     }},
    {"a roll list with one entry more than its count",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       TInvTotal honest;
       ASSERT_EQ(GetInvTotal("2", 0, honest), 0);
       sim.Push(Script{.cmd = 0x64, .countDelta = -1, .countBytes = 2});
       TInvTotal rolls;
       EXPECT_EQ(GetInvTotal("2", 0, rolls), 0);
       ASSERT_EQ(rolls.Count, honest.Count);
       EXPECT_EQ(rolls.Items.back().BeginNo, honest.Items.back().BeginNo);
     }},
    {"a last day cut inside its signature",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(1);
       TDateTime today = k7test::ToDateTime(k7test::SimDate(2008, 1, 10));
       TDayDatas whole;
       ASSERT_EQ(GetDayRecord(today - 1, today, whole), 0);
       ASSERT_EQ(whole.Count, 2);
       // The signature loses 50 bytes, which are 100 hex digits: 384 digits shrink to 284, while
       // the day's figures in front of it stay readable.
       sim.Push(Script{.cmd = 0x44, .cutBytes = 50});
       TDayDatas days;
       EXPECT_EQ(GetDayRecord(today - 1, today, days), 0);
       EXPECT_EQ(days.Count, 2);
       EXPECT_EQ(days.Items[1].DayData.size(), 384u - 100u);
       EXPECT_EQ(days.Items[1].InvoiceNum, whole.Items[1].InvoiceNum);
     }},
    {"a wait storm longer than the time-out, each wait inside it",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       ASSERT_EQ(SetTimeOut(300), 0);
       // Eight waits of 150 ms make 1200 ms, four times the time-out of 300 ms. The call succeeds
       // only if the time-out starts afresh with each wait.
       sim.Push(Script{.cmd = 0x00, .waits = 8, .waitGapMs = 150});
       EXPECT_EQ(Handshake(), 0);
     }},
    {"an ER answer whose code is 0 is no success",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       sim.Push(Script{.cmd = 0x80, .reply = Reply::Er(0)});
       TrecordOut out;
       // Handing the collector's code on as it stands would return 0, which callers read as
       // success; hence -1.
       EXPECT_EQ(WriteRecord(PaperInvoice(), out), -1);
     }},
    {"a failed trade-type read leaves the extended layout in force",
     [](EdgeCaseTest&, k7sim::CollectorSim& sim) {
       sim.Push(Script{.cmd = 0x9B, .reply = Reply::Er(0x00340000)});
       uint8_t type = 0xEE;
       EXPECT_EQ(GetTradeType(type), 0x00340000);
       EXPECT_EQ(type, 0xEE);
       // The next issue request carries the 156 extended bytes: the
       // collector, laid out without them, refuses it.
       TrecordOut out;
       // The return value is left unchecked because only the request that went out matters here.
       WriteRecord(PaperInvoice(), out);
       const std::vector<k7sim::Request> sent = sim.Received();
       ASSERT_EQ(sent.back().cmd, 0x80);
       EXPECT_EQ(sent.back().payload.size(), 76u + 5 + 156 + 171);
     }},
    {"a multi-part answer that never ends",
     [](EdgeCaseTest& t, k7sim::CollectorSim& sim) {
       t.Issue(1);
       sim.Push(Script{.cmd = 0xAC, .partBytes = 60000, .endlessParts = true});
       TInvDatas data;
       EXPECT_EQ(GetNotRepInv(data), -11);
       // The script is used up by the first call, so this one shows that the link still works
       // after the read was given up.
       EXPECT_EQ(GetNotRepInv(data), 0);
       EXPECT_EQ(data.Count, 1);
     }},
};

TEST_P(EdgeCaseTest, EachEdgeCaseOfTheCollector) {
  // The framework has already run SetUp for the first row and will run TearDown after the last, so
  // tearing down first keeps the pairs balanced. A failed ASSERT inside a row ends that row only.
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    // Every row starts from a fresh collector and a fresh link.
    TearDown();
    SetUp();
    c.run(*this, *m_sim);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, EdgeCaseTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

// A written invoice reads back field for field: the simulator keeps the
// request's fields and builds the record at its own offsets, so a line
// field laid out at the wrong place on the workstation's side comes back
// wrong.
TEST_P(EdgeCaseTest, LineFieldsComeBackFromTheCollectorsOwnRecord) {
  Issue(1);
  TInvDatas data;
  ASSERT_EQ(GetNotRepInv(data), 0);
  ASSERT_EQ(data.Count, 1);
  ASSERT_EQ(data.Items[0].Lines.size(), 1u);
  const TInvoiceDTL& line = data.Items[0].Lines[0];
  // Texts return padded with blanks to their field width and are trimmed before comparing; the
  // amount and the sub-account are numbers and must match as they are.
  EXPECT_EQ(base::text::TrimBlanks(line.ProductNo), "P-97");
  EXPECT_EQ(base::text::TrimBlanks(line.DtlString2), "at 117");
  EXPECT_EQ(base::text::TrimBlanks(line.ItemUnit), "box");
  EXPECT_EQ(line.ItemMoney, "1250");
  EXPECT_EQ(base::text::TrimBlanks(data.Items[0].Customer), "Buyer");
  EXPECT_EQ(base::text::TrimBlanks(data.Items[0].UserName), "Clerk");
  EXPECT_EQ(data.Items[0].UserDTLNO, "1");
}

}  // namespace
