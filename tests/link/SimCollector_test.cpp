/*
 * Issues, voids and reads back invoices through the exported functions and follows each event
 * through the current number, the read-back, the day record and the roll totals. The fixture
 * connects to a collector that is ready to issue, with 501 as its next number; the test that needs
 * an empty one calls StartBlankOn. Tests that look at days first fix the date with SetToday or
 * StartBlankOn, because invoice times and day records follow the collector's clock.
 */
#include <gtest/gtest.h>

#include "InvoiceBuilder.h"
#include "SimCollectorFixture.h"
#include "SimState.h"

// The simulated collector as one device: what the issuing commands record is
// what the roll, day-record and read-back commands report, over both links.

namespace {

using k7test::Link;
using k7test::SimDate;
using k7test::ToDateTime;

constexpr const char* kShortRollCode = "00000144001000000123";

// A one-line general invoice of `fen` under tax item 2.
TrecordIn OneLineInvoice(const std::string& fen) {
  return k7test::RecordInBuilder()
      .Line(k7test::LineBuilder("Item", fen).TaxItem("2"))
      .Set(&TrecordIn::UserDTLNO, "0")
      .Set(&TrecordIn::Customer, "B")
      .Set(&TrecordIn::IssueFlag, "0")
      .Build();
}

class SimCollectorConsistencyTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    Connect();
  }

  // EXPECT is used because ASSERT returns without a value, which does not compile in a function
  // returning a string. If the read fails the result is empty, and a caller passing it to
  // std::stoul gets an exception.
  std::string CurrentNumber() {
    std::string invNo, invCode;
    EXPECT_EQ(GetCurrInvNO(invNo, invCode), 0);
    return invNo;
  }
};

TEST_P(SimCollectorConsistencyTest, StartingCollectorIsReadyToIssueWithItsTradeTypeTaken) {
  ASSERT_EQ(Handshake(), 0);
  std::string invNo, invCode;
  ASSERT_EQ(GetCurrInvNO(invNo, invCode), 0);
  EXPECT_EQ(invNo, "501");
  EXPECT_EQ(invCode, k7sim::kStartRollCode);

  TInvTotal rolls;
  ASSERT_EQ(GetInvTotal("2", 0, rolls), 0);
  ASSERT_EQ(rolls.Count, 2);
  EXPECT_EQ(rolls.Items[0].EndNo, "600");
  EXPECT_EQ(rolls.Items[1].BeginNo, "601");

  // Starts at a value other than 0, so the expected 0x00 must have been written by the call.
  uint8_t typeByte = 0xEE;
  ASSERT_EQ(GetTradeType(typeByte), 0);
  EXPECT_EQ(typeByte, 0x00);
  // The trade type is already taken on this collector, so setting another is refused.
  EXPECT_EQ(SetTradeType(0x06), 0x00AD0000);
  EXPECT_EQ(CorpRegistry(), 0x00270000);  // registered already

  TrecordOut out;
  ASSERT_EQ(WriteRecord(OneLineInvoice("100"), out), 0);
  EXPECT_EQ(out.InvNo, "501");
}

TEST_P(SimCollectorConsistencyTest, AnIssuedInvoiceIsWhatTheRollDayAndReadBackCommandsReport) {
  SetToday(SimDate(2026, 12, 15));
  // Starting from 501, the invoice takes 501 and the void further down 502, which leaves 503 as
  // the current number.
  const std::string before = CurrentNumber();

  TrecordOut out;
  ASSERT_EQ(WriteRecord(OneLineInvoice("2500"), out), 0);
  EXPECT_EQ(out.InvNo, before);
  EXPECT_DOUBLE_EQ(out.InvDateTime, ToDateTime(SimDate(2026, 12, 15)));
  EXPECT_EQ(CurrentNumber(), std::to_string(std::stoul(before) + 1));

  TInvDatas data;
  ASSERT_EQ(GetInvByNo(out.InvNo, out.InvNo, out.InvCode, data), 0);
  ASSERT_EQ(data.Count, 1);
  EXPECT_EQ(data.Items[0].InvMoney, "2500");
  EXPECT_EQ(data.Items[0].CheckCode, out.CheckCode);

  // The next blank number voided is a void of that day, and moves the roll too.
  std::string checkCode;
  TDateTime voidTime = 0;
  ASSERT_EQ(InvalidRegistry(CurrentNumber(), "admin", checkCode, voidTime), 0);
  EXPECT_EQ(CurrentNumber(), std::to_string(std::stoul(before) + 2));

  TDayDatas days;
  ASSERT_EQ(GetDayRecord(ToDateTime(SimDate(2026, 12, 15)), ToDateTime(SimDate(2026, 12, 15)), days), 0);
  ASSERT_EQ(days.Count, 1);
  EXPECT_EQ(days.Items[0].InvoiceNum, "1");
  EXPECT_EQ(days.Items[0].InvalidNum, "1");
  EXPECT_EQ(days.Items[0].TaxItemIndex[0], "02");
  EXPECT_EQ(days.Items[0].InvoiceMoney[0], "2500");

  TInvTotData totals;
  // These totals are for the roll and not for a day; they match the day record because the invoice
  // and the void are all that was counted on this roll.
  ASSERT_EQ(GetInvTotalData("501", out.InvCode, totals), 0);
  EXPECT_EQ(totals.InvoiceNum, "1");
  EXPECT_EQ(totals.InvalidNum, "1");
  EXPECT_EQ(totals.InvoiceMoney, "2500");

  // Voided afterwards, the invoice leaves the day's issued count for its voids.
  ASSERT_EQ(InvalidRegistryByWrited(out.InvCode, out.InvNo), 0);
  ASSERT_EQ(GetDayRecord(ToDateTime(SimDate(2026, 12, 15)), ToDateTime(SimDate(2026, 12, 15)), days), 0);
  EXPECT_EQ(days.Items[0].InvoiceNum, "0");
  EXPECT_EQ(days.Items[0].InvalidNum, "2");
}

TEST_P(SimCollectorConsistencyTest, AUsedUpRollRefusesIssuingUntilTheNextRollIsTaken) {
  // A blank collector has neither trade type nor rolls, so both must be given before the first
  // invoice. The two rolls share a code and follow on from each other: 1 to 2, then 3 to 100
  // (0x64).
  StartBlankOn(SimDate(2026, 12, 15));
  ASSERT_EQ(SetTradeType(0x00), 0);
  ASSERT_EQ(SetNetInv(std::string(kShortRollCode) + "00000001"
                                                    "00000002"
                                                    "00000000"),
            0);
  ASSERT_EQ(SetNetInv(std::string(kShortRollCode) + "00000003"
                                                    "00000064"
                                                    "00000000"),
            0);
  THandoutInvoice shortRoll{kShortRollCode, "1", "2", "0", "", ""};
  ASSERT_EQ(SetInvStartNo(shortRoll, "0"), 0);

  TrecordOut out;
  for (const char* number : {"1", "2"}) {
    SCOPED_TRACE(number);
    ASSERT_EQ(WriteRecord(OneLineInvoice("100"), out), 0);
    EXPECT_EQ(out.InvNo, number);
  }
  std::string invNo = "unchanged", invCode;
  // Number 2 was the last of the roll. The current number is now refused with the same status as
  // on a collector with no roll in use. Issuing and voiding are refused too, although number 3 is
  // held in the next roll: the collector does not move on by itself.
  EXPECT_EQ(GetCurrInvNO(invNo, invCode), 0x00230000);
  EXPECT_EQ(invNo, "unchanged");
  EXPECT_EQ(WriteRecord(OneLineInvoice("100"), out), 0x00250000);
  std::string checkCode;
  TDateTime at = 0;
  EXPECT_EQ(InvalidRegistry("3", "admin", checkCode, at), 0x00250000);

  TDayDatas days;
  ASSERT_EQ(GetDayRecord(ToDateTime(SimDate(2026, 12, 15)), ToDateTime(SimDate(2026, 12, 15)), days), 0);
  EXPECT_EQ(days.Items[0].InvoiceNum, "2");

  THandoutInvoice nextRoll{kShortRollCode, "3", "100", "0", "", ""};
  // Accepted because the first roll is used up; while a roll is still open, a second start is
  // refused.
  ASSERT_EQ(SetInvStartNo(nextRoll, "0"), 0);
  ASSERT_EQ(WriteRecord(OneLineInvoice("100"), out), 0);
  EXPECT_EQ(out.InvNo, "3");
}

// What the simulator program keeps in its state file between runs: an
// invoice issued before reads back the same, and the roll goes on after it.
TEST_P(SimCollectorConsistencyTest, IssuedInvoicesAndTheRollSurviveTheStateFile) {
  SetToday(SimDate(2026, 12, 15));
  TrecordOut out;
  ASSERT_EQ(WriteRecord(OneLineInvoice("2500"), out), 0);
  TInvDatas before;
  ASSERT_EQ(GetInvByNo(out.InvNo, out.InvNo, out.InvCode, before), 0);
  const std::string saved = k7sim::SaveDeviceText(*m_sim->State());

  // Wiping the state first makes sure that what is read afterwards comes from the saved text.
  k7sim::ResetToBlankCollector(*m_sim->State());
  ASSERT_TRUE(k7sim::LoadDeviceText(saved, *m_sim->State()));
  TInvDatas after;
  ASSERT_EQ(GetInvByNo(out.InvNo, out.InvNo, out.InvCode, after), 0);
  ASSERT_EQ(after.Count, 1);
  EXPECT_EQ(after.Items[0].InvMoney, before.Items[0].InvMoney);
  EXPECT_EQ(after.Items[0].Customer, before.Items[0].Customer);
  EXPECT_EQ(after.Items[0].Lines.size(), 1u);
  EXPECT_DOUBLE_EQ(after.Items[0].InvDateTime, before.Items[0].InvDateTime);
  EXPECT_EQ(CurrentNumber(), std::to_string(std::stoul(out.InvNo) + 1));
  // The taken trade type is restored too; a collector that was only reset would accept this call.
  EXPECT_EQ(SetTradeType(0x00), 0x00AD0000);
}

// The tax-control commands set what the device data reads and the issue
// answer carry: one taxpayer, one set of limits, one machine.
TEST_P(SimCollectorConsistencyTest, WhatTheTaxControlCommandsSetTheDeviceReadsAnswer) {
  // The three numbers are 100000, 10000000 and 1000000, and the first two return as InvMoney and
  // TotalMoney. The whole text is 8 + 24 + 42 = 74 hex digits.
  const std::string ctl = std::string("20080315") +
                          "000186A0"
                          "00989680"
                          "000F4240" +
                          std::string(42, 'C');
  ASSERT_EQ(SetCtlInfo(ctl), 0);
  ASSERT_EQ(SetReName(base::text::Gbk("新名称有限公司")), 0);
  ASSERT_EQ(SetMakeDate(ToDateTime(SimDate(2008, 4, 30))), 0);

  TCurrentUserInfo user;
  ASSERT_EQ(GetCurrUserInfo(user), 0);
  EXPECT_DOUBLE_EQ(user.NextTaxDate, ToDateTime(SimDate(2008, 3, 15)));
  EXPECT_EQ(user.InvMoney, "100000");
  EXPECT_EQ(user.TotalMoney, "10000000");
  EXPECT_EQ(user.CompName, base::text::Gbk("新名称有限公司"));
  // Writes the same limit that SetCtlInfo set: InvMoney goes from 100000 to 123456, so the later
  // command counts.
  ASSERT_EQ(SetMacXE(123456), 0);
  ASSERT_EQ(GetCurrUserInfo(user), 0);
  EXPECT_EQ(user.InvMoney, "123456");

  TrecordOut out;
  ASSERT_EQ(WriteRecord(OneLineInvoice("100"), out), 0);
  EXPECT_EQ(out.CompName, user.CompName);
  EXPECT_EQ(out.TaxNo, user.TaxNo);
  EXPECT_EQ(out.CardNo, user.CardNo);

  // Comes after the invoice because a new machine number also clears the rolls and the
  // registration. The production date set earlier outlasts it.
  ASSERT_EQ(ClearAndSetMacNO("1234567890123456"), 0);
  TMacData mac;
  ASSERT_EQ(GetMacData(mac), 0);
  EXPECT_EQ(mac.MacNo, "1234567890123456");
  EXPECT_DOUBLE_EQ(mac.MakeDate, ToDateTime(SimDate(2008, 4, 30)));
}

// One clock: the time SetDateTime gives dates the next invoice, and its day
// is the last day the day records reach. Held, it moves a minute per invoice.
TEST_P(SimCollectorConsistencyTest, TheClockSetDatesInvoicesAndEndsTheDayRecords) {
  SetToday(SimDate(2026, 12, 15));
  // The time is 08:30 as a fraction of a day, 30600 / 86400. That has no exact binary form, so
  // times are compared to within half a second.
  const TDateTime set = ToDateTime(SimDate(2027, 2, 3)) + (8 * 3600 + 30 * 60) / 86400.0;
  ASSERT_EQ(SetDateTime(set), 0);
  TrecordOut out;
  ASSERT_EQ(WriteRecord(OneLineInvoice("100"), out), 0);
  EXPECT_NEAR(out.InvDateTime, set, 0.5 / 86400);
  TDateTime now = 0;
  ASSERT_EQ(GetDateTime(now), 0);
  EXPECT_NEAR(now, set + 60 / 86400.0, 0.5 / 86400);

  TDayDatas days;
  ASSERT_EQ(GetDayRecord(ToDateTime(SimDate(2027, 2, 1)), ToDateTime(SimDate(2027, 2, 10)), days), 0);
  // Ten days are asked for, 1 to 10 February, but the clock stands on the 3rd, so three come back
  // and the last of them holds the invoice.
  EXPECT_EQ(days.Count, 3);
  EXPECT_EQ(days.Items[2].InvoiceNum, "1");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, SimCollectorConsistencyTest, ::testing::Values(Link::Serial, Link::Hid),
                         k7test::LinkName);

}  // namespace
