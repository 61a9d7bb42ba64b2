/*
 * Runs the exported roll functions against a simulated collector, over the serial link and over
 * HID. A test puts rolls into Device() or hands them over with SetNetInv, calls the exports as a
 * workstation would, then checks the status, the output arguments and the collector's own state.
 * Statuses such as 0x00290000 are refusals by the collector, while -13 and -3 stand for arguments
 * or answers that cannot be used. Steps within a test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include "SimCollectorFixture.h"

namespace {

using k7sim::Reply;
using k7sim::Script;
using k7sim::SimInvoiceKind;
using k7test::Link;

constexpr const char* kCodeA = "00000144001000000123";
constexpr const char* kCodeB = "00000144001000000124";
// Rolls as the workstation hands them over: code, first and last number as
// eight hex digits each, and four zero bytes for a roll bought over the network.
const std::string kRollA = std::string(kCodeA) +
                           "00000001"
                           "000001F4"
                           "00000000";
const std::string kRollB = std::string(kCodeB) +
                           "000003E9"
                           "000005DC"
                           "00000000";

THandoutInvoice Roll(const char* code, const char* first, const char* last, const char* mac = "") {
  return THandoutInvoice{code, first, last, mac, "", ""};
}

class RollExportsTest : public k7test::SimCollectorTest {
 protected:
  // The blank start follows the base set-up and leaves a collector without rolls, dated 15
  // December 2026, the first day the usage totals expect.
  void SetUp() override {
    SimCollectorTest::SetUp();
    StartBlankOn(k7test::SimDate(2026, 12, 15));
  }
};

// The workstation's login against a collector holding two rolls: link set-up,
// handshake, the current number, the roll list both ways, a roll taken into
// use and another deleted, and the usage totals of the roll in use.
TEST_P(RollExportsTest, LoginScriptReadsAndManagesTheRolls) {
  // The values are code, first and last number, roll bytes and property byte. The second roll has
  // non-zero bytes so that their way into InvMac and InvProperty shows.
  Device()->rolls.push_back({kCodeA, 1, 500, 0, 0});
  Device()->rolls.push_back({kCodeB, 1001, 1500, 0x0000002F, 0x01});

  // Choosing, opening and closing the link and setting the time-out send no command: the list
  // checked at the end begins with the handshake.
  ASSERT_EQ(SetCommType(IsSerial() ? 0 : 1), 0);
  ASSERT_TRUE(InitReader(kPort));
  CloseReader();
  ASSERT_EQ(SetTimeOut(5000), 0);
  ASSERT_EQ(Handshake(), 0);

  std::string invNo = "unchanged", invCode = "unchanged";
  EXPECT_EQ(GetCurrInvNO(invNo, invCode), 0x00230000);  // no roll in use yet
  EXPECT_EQ(invNo, "unchanged");

  TInvTotal all;
  ASSERT_EQ(GetInvTotal("2", 0, all), 0);
  ASSERT_EQ(all.Count, 2);
  EXPECT_EQ(all.Items[0].InvCode, kCodeA);
  EXPECT_EQ(all.Items[0].BeginNo, "1");
  EXPECT_EQ(all.Items[0].EndNo, "500");
  EXPECT_EQ(all.Items[1].InvCode, kCodeB);
  EXPECT_EQ(all.Items[1].BeginNo, "1001");
  EXPECT_EQ(all.Items[1].InvMac, "0000002F");
  EXPECT_EQ(all.Items[1].InvProperty, "01");

  TInvTotal fromSecond;
  // The index counts from 0, so 1 leaves out the first roll.
  ASSERT_EQ(GetInvTotal("0", 1, fromSecond), 0);
  ASSERT_EQ(fromSecond.Count, 1);
  EXPECT_EQ(fromSecond.Items[0].InvCode, kCodeB);

  // The workstation puts the trade type into InvMac before taking a roll.
  ASSERT_EQ(SetInvStartNo(Roll(kCodeA, "1", "500", "5"), "0"), 0);
  EXPECT_TRUE(Device()->rolls[0].started);
  EXPECT_EQ(Device()->rolls[0].tradeType, 5);
  ASSERT_EQ(GetCurrInvNO(invNo, invCode), 0);
  EXPECT_EQ(invNo, "1");
  EXPECT_EQ(invCode, kCodeA);

  ASSERT_EQ(SetInvStartNo(Roll(kCodeB, "1001", "1500"), "1"), 0);
  ASSERT_EQ(GetInvTotal("2", 0, all), 0);
  ASSERT_EQ(all.Count, 1);
  EXPECT_EQ(all.Items[0].InvCode, kCodeA);

  // Each invoice uses up one number: 1 normal, 2 red-letter, 3 void, which leaves 4 as the current
  // one. The date moves after the first, so the totals must span 15 to 17 December.
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), SimInvoiceKind::Normal, 1, 12000));
  SetToday(k7test::SimDate(2026, 12, 17));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), SimInvoiceKind::RedLetter, 1, 2000));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), SimInvoiceKind::Void, 1, 0));
  ASSERT_EQ(GetCurrInvNO(invNo, invCode), 0);
  EXPECT_EQ(invNo, "4");

  TInvTotData totals;
  ASSERT_EQ(GetInvTotalData("1", kCodeA, totals), 0);
  EXPECT_EQ(totals.InvCode, kCodeA);
  EXPECT_EQ(totals.InvoiceNum, "1");
  EXPECT_EQ(totals.RetreatNum, "1");
  EXPECT_EQ(totals.InvalidNum, "1");
  EXPECT_EQ(totals.InvoiceMoney, "12000");
  EXPECT_EQ(totals.RetreatMoney, "2000");
  EXPECT_DOUBLE_EQ(totals.BeginDate, k7test::ToDateTime(k7test::SimDate(2026, 12, 15)));
  EXPECT_DOUBLE_EQ(totals.EndDate, k7test::ToDateTime(k7test::SimDate(2026, 12, 17)));

  // A used roll stays.
  EXPECT_EQ(SetInvStartNo(Roll(kCodeA, "1", "500"), "1"), 0x009C0000);

  // The refused deletion is listed as well, since the refusal comes from the collector and not
  // from an argument check.
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x00, 0x33, 0x64, 0x63, 0x6C, 0x33, 0xBA, 0x64, 0x33, 0x3C, 0xBA}));
}

// The steps share one collector, so each result depends on the rolls accepted before it. 0x1F0 to
// 0x200 is 496 to 512 and overlaps roll A's 1 to 500; 0x601 to 0x700 is 1537 to 1792 and, though
// under the same code, does not.
TEST_P(RollExportsTest, RollsHandedOverTheNetworkAndTheirErrors) {
  Connect();
  struct Step {
    const char* name;
    std::string roll;
    int expected;
  } steps[] = {
      {"a new roll", kRollA, 0},
      {"a second roll", kRollB, 0},
      {"the same roll again", kRollA, 0x00870000},
      {"overlapping numbers",
       std::string(kCodeA) + "000001F0"
                             "00000200"
                             "00000000",
       0x00870000},
      {"first number above the last",
       std::string(kCodeA) + "00000300"
                             "00000200"
                             "00000000",
       0x006C0000},
      {"a restored roll with its roll bytes",
       std::string(kCodeA) + "00000601"
                             "00000700"
                             "0000002F",
       0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(SetNetInv(s.roll), s.expected);
  }
  ASSERT_EQ(Device()->rolls.size(), 3u);
  EXPECT_EQ(Device()->rolls[2].mac, 0x2Fu);

  // Starting a roll the collector does not hold (no roll of that code ends
  // at 499; a later first number within a held roll is a partly used roll),
  // and a second roll while one is open.
  EXPECT_EQ(SetInvStartNo(Roll(kCodeA, "2", "499", "0"), "0"), 0x00290000);
  ASSERT_EQ(SetInvStartNo(Roll(kCodeA, "1", "500", "0"), "0"), 0);
  EXPECT_EQ(SetInvStartNo(Roll(kCodeB, "1001", "1500", "0"), "0"), 0x007C0000);
  // Roll B is held as 1001 to 1500, so a deletion that names 1 as its first number finds no such
  // roll.
  EXPECT_EQ(SetInvStartNo(Roll(kCodeB, "1", "1500"), "1"), 0x00290000);

  // Uploaded invoices are confirmed per roll.
  EXPECT_EQ(NetInvSuccess(kCodeA, "12"), 0);
  EXPECT_EQ(Device()->rolls[0].uploadedTo, 12u);
  // 900 lies in neither range held for this code, 1 to 500 and 1537 to 1792.
  EXPECT_EQ(NetInvSuccess(kCodeA, "900"), 0x00290000);
}

TEST_P(RollExportsTest, PurchaseNoticeOffersRollsUntilTheyAreFetched) {
  Connect();
  std::string data = "unchanged";
  EXPECT_EQ(GetNetInvoice(data), 0x00200000);  // nothing to fetch
  EXPECT_EQ(data, "unchanged");

  // A notice entry is code, first and last number without the four roll bytes, 36 hex digits, so
  // three entries make 108.
  const std::string notice = kRollA.substr(0, 36) + kRollB.substr(0, 36) + std::string(kCodeB) +
                             "00000001"
                             "00000064";
  ASSERT_EQ(SendNetInvoice(notice), 0);
  ASSERT_EQ(GetNetInvoice(data), 0);
  EXPECT_EQ(data.size(), 108u);
  EXPECT_EQ(data, notice);

  // Handing over roll A takes its 36 digits out of the notice, and the other two entries remain on
  // offer.
  ASSERT_EQ(SetNetInv(kRollA), 0);
  ASSERT_EQ(GetNetInvoice(data), 0);
  EXPECT_EQ(data, notice.substr(36));
}

TEST_P(RollExportsTest, ArgumentsThatFormNoRequestSendNothing) {
  Connect();
  TInvTotal rolls;
  TInvTotData totals;
  // The calls run while this table is being built, before the loop looks at their statuses. The
  // roll text with blanks has 46 characters, an even number, so the blanks themselves are what
  // refuses it.
  struct Case {
    const char* name;
    int status;
  } cases[] = {
      {"roll list kind 1", GetInvTotal("1", 0, rolls)},
      {"roll list index beyond two bytes", GetInvTotal("0", 70000, rolls)},
      {"roll byte that is no number", SetInvStartNo(Roll(kCodeA, "1", "500", "x"), "0")},
      {"last number that is no number", SetInvStartNo(Roll(kCodeA, "1", "5OO"), "1")},
      {"code longer than 20 digits", SetInvStartNo(Roll("1234567890123456789012", "1", "500"), "1")},
      {"empty first number", GetInvTotalData("", kCodeA, totals)},
      {"odd roll text", SetNetInv(kRollA.substr(1))},
      {"roll text with blanks", SetNetInv(" " + kRollA + " ")},
      {"odd purchase notice", SendNetInvoice("ABC")},
      {"invoice number that is no number", NetInvSuccess(kCodeA, "")},
      {"machine number that is no hex", ClearAndSetMacNO("12345678901234XY")},
      {"user number beyond a byte", SetUserNo("256")},
      {"production date no date", SetMakeDate(-1e9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, -13);
  }
  EXPECT_TRUE(m_sim->Received().empty());
}

TEST_P(RollExportsTest, RollListWhoseCountDisagreesWithItsEntries) {
  Connect();
  // These 23 raw bytes are one entry of 46 hex digits. The counts below are built with an explicit
  // length of 2, because their leading zero byte would otherwise end the string.
  std::string entry = std::string(1, '\0') + std::string(22, '\x11');
  struct Case {
    const char* name;
    Reply reply;
    int status;
    int count;
  } cases[] = {
      {"count 2, three entries", Reply::Ok(std::string("\x00\x02", 2) + entry + entry + entry), 0, 3},
      {"count 3, two entries: the third stays empty", Reply::Ok(std::string("\x00\x03", 2) + entry + entry), 0, 3},
      {"no count", Reply::Ok(""), -3, 0},
      {"refused", Reply::Er(0x00340000), 0x00340000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripted reply stands in for the answer made from the held rolls, so count and entries
    // can disagree.
    m_sim->Push(Script{.cmd = 0x64, .reply = c.reply});
    TInvTotal rolls;
    EXPECT_EQ(GetInvTotal("2", 0, rolls), c.status);
    EXPECT_EQ(rolls.Count, c.count);
  }
}

TEST_P(RollExportsTest, RegistrationAndMachineSettings) {
  Connect();
  Device()->userCardPresent = false;
  EXPECT_EQ(CorpRegistry(), 0x00B80000);
  Device()->userCardPresent = true;
  EXPECT_EQ(CorpRegistry(), 0);
  EXPECT_TRUE(Device()->registered);
  EXPECT_EQ(CorpRegistry(), 0x00270000);

  // Succeeds only on an empty payload, so the status below also proves that TmpCorpRegistry sends
  // no data.
  m_sim->On(0xA2, [](const k7sim::Request& r, k7sim::SimDevice&) {
    return r.payload.empty() ? Reply::Ok() : Reply::Er(k7sim::kErrBadRequest);
  });
  EXPECT_EQ(TmpCorpRegistry(), 0);

  // A roll and the registration are both in place at this point, so their absence afterwards means
  // that ClearAndSetMacNO removed them.
  ASSERT_EQ(SetNetInv(kRollA), 0);
  ASSERT_EQ(ClearAndSetMacNO("1234567890123456"), 0);
  EXPECT_EQ(base::text::BytesToHex(m_sim->State()->macNo), "1234567890123456");
  EXPECT_TRUE(Device()->rolls.empty());
  EXPECT_FALSE(Device()->registered);

  ASSERT_EQ(SetUserNo("200"), 0);
  EXPECT_EQ(Device()->userNo, 200);
  // The added half day must not show in the stored date.
  ASSERT_EQ(SetMakeDate(k7test::ToDateTime(k7test::SimDate(2008, 4, 30)) + 0.5), 0);
  EXPECT_EQ(m_sim->State()->makeDate, "20080430");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, RollExportsTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
