/*
 * Drives the collector link's issue, void, read-back and print calls against a simulated
 * collector, over both the serial and the HID link. A test selects the trade type first, because
 * that decides the record layout, then issues or voids numbers and reads the records back to
 * compare them with what was written. The simulator's state is shared between the calls of a test:
 * numbers run on from 501, a held clock gives known issue times, and marks or limits set directly
 * in that state change what later calls answer. Refusals are told apart by status: small negative
 * values for requests or answers the link rejects, larger codes for the collector's own refusals.
 */
#include <gtest/gtest.h>

#include <memory>

#include "K7K8CollectorStatus.h"
#include "K7K8Link.h"
#include "SimCollectorFixture.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "InvoiceBuilder.h"

namespace {

using k7sim::CollectorSim;
using k7sim::Reply;
using k7sim::Script;

using k7test::Link;

// The twelve-digit code the tests send, filled with zeros on the left to twenty digits, which is
// how WriteRecord and the void list give it back.
constexpr char kRollCode[] = "00000000123456789012";
constexpr uint8_t kGeneral = 0x00;
constexpr uint8_t kMotorVehicle = 0x06;

// The whole part is the day count and the fraction is the time of day. For 2024-03-09 12:15:45 the
// days come to 45360 and the time to 44145 / 86400 = 0.5109375.
TDateTime DateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // Days since 1899-12-30, as the records carry them.
  auto days = [](int yy, int mm, int dd) {
    // January and February count as the end of the previous year, so a leap day falls last and
    // needs no special case in the day-of-year formula.
    yy -= mm <= 2;
    long era = yy / 400;
    long yoe = yy - era * 400;
    long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  // Subtracting the day number of 1899-12-30 cancels the arbitrary starting point of days(), so
  // only the distance between the two dates remains.
  return static_cast<double>(days(y, mo, d) - days(1899, 12, 30)) + (h * 3600 + mi * 60 + s) / 86400.0;
}

std::string Trim(const std::string& s) { return base::text::TrimBlanks(s); }

// Joins the simulator's two numbers into twenty digits, each padded to ten with zeros. The pad
// length is unsigned, so neither number may exceed ten digits. The tests pass kind 1 for an issue,
// 2 for a red-letter invoice and 3 for a void, with the amount as the sum of the lines sent.
std::string CheckCode(uint32_t number, uint8_t kind, uint32_t amountFen) {
  auto [first, second] = k7sim::SimCheckCode(number, kind, amountFen);
  std::string a = std::to_string(first), b = std::to_string(second);
  return std::string(10 - a.size(), '0') + a + std::string(10 - b.size(), '0') + b;
}

// Only name, money and item code vary. The full name is filled in on purpose, since
// ExpectReadsBack requires ItemNameFull to come back empty.
TInvoiceDTL Line(std::string name, std::string money, std::string itemCode = "0") {
  return k7test::LineBuilder(std::move(name), std::move(money))
      .Quantity("150", "2")
      .ItemCode(std::move(itemCode))
      .ProductNo("P-7")
      .Spec("slot")
      .Unit(base::text::Gbk("个"))
      .FullName("kept by the workstation");
}

// Holds three lines but a LineCount of 2, so the last must be ignored: the expected total is 1250
// + 750 = 2000, and 2001 would show that it was sent. The blanks around the customer name check
// that it comes back trimmed.
TrecordIn Invoice() {
  return k7test::RecordInBuilder()
      .Lines({Line(base::text::Gbk("办公用品"), "1250"), Line("Paper", "750"), Line("not sent", "1")})
      .LineCount("2")
      .Set(&TrecordIn::UserDTLNO, "2")
      .Set(&TrecordIn::Customer, base::text::Gbk("  北京某某有限公司 "))
      .Set(&TrecordIn::Memo, base::text::Gbk("备注 one"))
      .Set(&TrecordIn::UserName, base::text::Gbk("张三"))
      .Set(&TrecordIn::CustomerID, "110101199001011234")
      .Set(&TrecordIn::String9, "S9")
      .Set(&TrecordIn::String10, "S10")
      .Set(&TrecordIn::IssueFlag, "0")
      .Build();
}

// Replaces the lines but keeps the LineCount of 2 from Invoice(), giving a total of 15000000 +
// 5000 = 15005000. The added fields are compared only when the extended part is read back.
TrecordIn VehicleInvoice() {
  TrecordIn in = Invoice();
  in.Lines = {Line("Sedan", "15000000", "AB"), Line("Plates", "5000", "12")};
  in.FromAddr = base::text::Gbk("上海");
  in.ToAddr = "Beijing";
  in.YBF = "250";
  in.BZ = "CNY";
  in.HTNo = "HT-2024-01";
  in.RQ = "2024/03/01";
  in.MYFS = "Road";
  return in;
}

// Every field written comes back; texts come back blank-filled to their width.
void ExpectReadsBack(const TrecordIn& in, const TInvPrtData& out, bool extended) {
  // The value read back is not trimmed here, unlike the user name below, so padding left on the
  // customer name would fail the comparison.
  EXPECT_EQ(out.Customer, Trim(in.Customer));
  EXPECT_EQ(out.Memo, in.Memo);
  EXPECT_EQ(Trim(out.UserName), in.UserName);
  EXPECT_EQ(Trim(out.CustomerID), in.CustomerID);
  EXPECT_EQ(Trim(out.String9), in.String9);
  EXPECT_EQ(Trim(out.String10), in.String10);
  EXPECT_EQ(out.LineCount, in.LineCount);
  EXPECT_EQ(out.UserDTLNO, in.UserDTLNO);
  if (extended) {
    EXPECT_EQ(Trim(out.FromAddr), in.FromAddr);
    EXPECT_EQ(Trim(out.ToAddr), in.ToAddr);
    EXPECT_EQ(out.YBF, in.YBF);
    EXPECT_EQ(Trim(out.BZ), in.BZ);
    EXPECT_EQ(Trim(out.HTNo), in.HTNo);
    EXPECT_EQ(out.RQ, in.RQ);
    EXPECT_EQ(Trim(out.MYFS), in.MYFS);
  }
  // The count comes from LineCount and not from the size of in.Lines, which may hold extra lines
  // that are not sent. It must not be larger than that size, as the loop indexes both lists.
  size_t lines = std::stoul(in.LineCount);
  // A fatal check, so the loop cannot index past the lines read back. It leaves only this helper;
  // the calling test carries on.
  ASSERT_EQ(out.Lines.size(), lines);
  for (size_t i = 0; i < lines; ++i) {
    SCOPED_TRACE(i);
    const TInvoiceDTL& w = in.Lines[i];
    const TInvoiceDTL& r = out.Lines[i];
    EXPECT_EQ(Trim(r.ItemName), w.ItemName);
    EXPECT_EQ(r.NumDec, w.NumDec);
    EXPECT_EQ(r.ItemNum, w.ItemNum);
    EXPECT_EQ(r.TaxItemIndex, w.TaxItemIndex);
    EXPECT_EQ(r.ItemMoney, w.ItemMoney);
    EXPECT_EQ(r.ItemPrice, w.ItemPrice);
    EXPECT_EQ(Trim(r.ItemCode), w.ItemCode);
    EXPECT_EQ(Trim(r.ProductNo), w.ProductNo);
    EXPECT_EQ(Trim(r.DtlString2), w.DtlString2);
    EXPECT_EQ(Trim(r.ItemUnit), w.ItemUnit);
    EXPECT_EQ(r.Discount, "0");
    EXPECT_EQ(r.ItemNameFull, "");
  }
}

class IssueTest : public k7test::SimLinkTest {
 protected:
  // The collector clock held at a known time, so issue times are known: each
  // invoice or void moves a held clock on a minute.
  void SetUp() override {
    SimLinkTest::SetUp();
    // The card allows the vehicle of these tests, above the simulator's
    // usual single-invoice limit.
    m_sim->State()->invMoney = 20000000;
    // The first issue or void in a test is stamped 12:15:45 and the second 12:16:45, so expected
    // times depend on how many came before.
    k7sim::HoldClock(*m_sim->State(), std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours{12} +
                                          std::chrono::minutes{15} + std::chrono::seconds{45});
  }

  uint32_t NextNo() { return k7sim::CurrentRoll(*m_sim->State())->nextNo; }

  // Asks for a range of one number. The checks are non-fatal because a fatal one cannot be used in
  // a function that returns a value; an empty answer therefore yields a default record instead of
  // an access to a missing item.
  TInvPrtData ReadBack(const std::string& number) {
    TInvDatas data;
    EXPECT_EQ(GetInvByNo(number, number, "123456789012", data), 0);
    EXPECT_EQ(data.Count, 1);
    return data.Items.empty() ? TInvPrtData{} : data.Items[0];
  }
};

TEST_P(IssueTest, GeneralInvoiceIsIssuedAndReadsBackFieldForField) {
  UseTradeType(kGeneral);
  TrecordIn in = Invoice();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  EXPECT_EQ(out.CheckCode, CheckCode(501, 1, 2000));
  EXPECT_DOUBLE_EQ(out.InvDateTime, DateTime(2024, 3, 9, 12, 15, 45));
  EXPECT_EQ(out.InvCode, kRollCode);
  EXPECT_EQ(out.InvNo, "501");
  // The taxpayer and card are the ones the device data reads give.
  EXPECT_EQ(out.CompName, m_sim->State()->compNameGbk);
  EXPECT_EQ(out.TaxNo, m_sim->State()->taxNo);
  EXPECT_EQ(out.CardNo, base::text::BytesToHex(m_sim->State()->cardNo));
  EXPECT_EQ(NextNo(), 502u);

  TInvPrtData back = ReadBack("501");
  // Read-back gives the number as eight digits, while WriteRecord gives the same number without
  // leading zeros.
  EXPECT_EQ(back.InvNo, "00000501");
  EXPECT_EQ(back.InvKind, "01");
  EXPECT_EQ(back.InvMoney, "2000");
  EXPECT_EQ(back.CheckCode, out.CheckCode);
  EXPECT_DOUBLE_EQ(back.InvDateTime, out.InvDateTime);
  EXPECT_EQ(back.TradeType, "0");
  EXPECT_EQ(back.OldInvNo, "0");
  ExpectReadsBack(in, back, false);
}

TEST_P(IssueTest, MotorVehicleInvoiceCarriesItsExtendedPartBothWays) {
  UseTradeType(kMotorVehicle);
  TrecordIn in = VehicleInvoice();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  EXPECT_EQ(out.CheckCode, CheckCode(501, 1, 15005000));
  EXPECT_EQ(NextNo(), 502u);

  TInvPrtData back = ReadBack("501");
  EXPECT_EQ(back.TradeType, "6");
  ExpectReadsBack(in, back, true);
  // A text item code and a small numeric one, by the trade type 6 rule.
  EXPECT_EQ(back.Lines[0].ItemCode, "AB  ");
  EXPECT_EQ(back.Lines[1].ItemCode, "12  ");
}

// Above the card's single-invoice limit the collector refuses the invoice
// with its error 18; nothing is recorded and the number stays free. At the
// limit it issues.
TEST_P(IssueTest, InvoiceOverTheSingleInvoiceLimitIsRefusedWithError18) {
  UseTradeType(kMotorVehicle);
  m_sim->State()->invMoney = 10000000;  // 100,000.00
  TrecordIn in = VehicleInvoice();
  in.Lines = {Line("Sedan", "12800000", "AB")};
  in.LineCount = "1";
  TrecordOut out;
  const int status = WriteRecord(in, out);
  EXPECT_EQ(k7link::ErCodeOf(status), 18);
  std::string text;
  // If no row has the code, the text stays empty and the comparison below fails.
  for (const auto& row : k7link::kCollectorStatusTexts)
    if (row.code == k7link::ErCodeOf(status)) text = row.textUtf8;
  EXPECT_EQ(text, "已超过单张发票开票金额限额");
  EXPECT_TRUE(m_sim->State()->taxControl.invoices.empty());
  EXPECT_EQ(NextNo(), 501u);

  // Exactly the limit, so this fixes the limit as inclusive. It also shows that the refusal left
  // 501 usable.
  in.Lines = {Line("Sedan", "10000000", "AB")};
  ASSERT_EQ(WriteRecord(in, out), 0);
  EXPECT_EQ(NextNo(), 502u);
}

TEST_P(IssueTest, RedLetterInvoiceReversesAnIssuedOne) {
  UseTradeType(kMotorVehicle);
  TrecordOut out;
  ASSERT_EQ(WriteRecord(VehicleInvoice(), out), 0);
  TrecordIn red = VehicleInvoice();
  red.OldInvNo = "501";
  red.OldInvCode = "123456789012";
  // The sign is not kept: the record reads back "250". The line amounts stay positive, and so does
  // the total in the expected check code.
  red.YBF = "-250";
  red.IssueFlag = "2";
  TrecordOut redOut;
  ASSERT_EQ(RetreatRegistry(red, redOut), 0);
  EXPECT_EQ(redOut.InvNo, "502");
  EXPECT_EQ(redOut.CheckCode, CheckCode(502, 2, 15005000));
  EXPECT_DOUBLE_EQ(redOut.InvDateTime, DateTime(2024, 3, 9, 12, 16, 45));

  TInvPrtData back = ReadBack("502");
  EXPECT_EQ(back.InvKind, "02");
  EXPECT_EQ(back.OldInvNo, "00000501");
  EXPECT_EQ(back.YBF, "250");
}

TEST_P(IssueTest, VoidedBlankNumberIsListedUntilTheVoidPointPassesIt) {
  UseTradeType(kMotorVehicle);
  std::string checkCode;
  TDateTime voidTime = 0;
  // Number 501 has not been issued. Voiding it uses it up, so the next number moves on just as it
  // does after an issue.
  ASSERT_EQ(InvalidRegistry("501", "admin", checkCode, voidTime), 0);
  EXPECT_EQ(checkCode, CheckCode(501, 3, 0));
  EXPECT_DOUBLE_EQ(voidTime, DateTime(2024, 3, 9, 12, 15, 45));
  EXPECT_EQ(NextNo(), 502u);

  TInvPrtData back = ReadBack("501");
  EXPECT_EQ(back.InvKind, "03");
  EXPECT_EQ(back.RQ, "1899/01/01");
  EXPECT_EQ(Trim(back.UserName), "admin");

  TInvDatas voids;
  ASSERT_EQ(GetInvalidRegistry(voids), 0);
  ASSERT_EQ(voids.Count, 1);
  EXPECT_EQ(voids.Items[0].InvCode, kRollCode);
  EXPECT_EQ(voids.Items[0].InvNo, "501");
  EXPECT_DOUBLE_EQ(voids.Items[0].InvDateTime, voidTime);

  ASSERT_EQ(SetInvalidRegistry(voids.Items[0].InvCode, voids.Items[0].InvNo), 0);
  // The same result object is reused, so the empty list also shows that the call drops the entry
  // left from the previous answer.
  ASSERT_EQ(GetInvalidRegistry(voids), 0);
  EXPECT_EQ(voids.Count, 0);
  EXPECT_TRUE(voids.Items.empty());
}

TEST_P(IssueTest, IssuedInvoiceVoidedByCodeAndNumber) {
  UseTradeType(kGeneral);
  TrecordOut out;
  ASSERT_EQ(WriteRecord(Invoice(), out), 0);
  ASSERT_EQ(InvalidRegistryByWrited("123456789012", "501"), 0);
  EXPECT_EQ(ReadBack("501").InvKind, "03");
  TInvDatas voids;
  ASSERT_EQ(GetInvalidRegistry(voids), 0);
  ASSERT_EQ(voids.Count, 1);
  EXPECT_EQ(voids.Items[0].InvNo, "501");
  // Voiding it again is the collector's refusal, passed on.
  EXPECT_EQ(InvalidRegistryByWrited("123456789012", "501"), 0x00870000);
}

TEST_P(IssueTest, RequestsThatCannotBeBuiltAreNeverSent) {
  UseTradeType(kGeneral);
  // Counted after the trade type is set, so that only the calls under test could change it.
  size_t before = m_sim->Received().size();
  TrecordIn zero = Invoice();
  // The third line still carries money, but LineCount leaves it out, so the total really is zero.
  zero.Lines[0].ItemMoney = zero.Lines[1].ItemMoney = "0";
  TrecordOut out;
  out.CheckCode = "untouched";
  EXPECT_EQ(WriteRecord(zero, out), -7);
  EXPECT_EQ(out.CheckCode, "untouched");
  TrecordIn tooMany = Invoice();
  // This is 2 to the power 24, one more than three bytes can hold.
  tooMany.Lines[0].ItemNum = "16777216";
  EXPECT_EQ(RetreatRegistry(tooMany, out), -7);
  std::string checkCode;
  TDateTime at = 0;
  EXPECT_EQ(InvalidRegistry("50 1", "admin", checkCode, at), -13);
  EXPECT_EQ(InvalidRegistryByWrited("123", "x"), -13);
  // Twenty-one digits, one more than the full roll code has.
  EXPECT_EQ(SetInvalidRegistry(std::string(21, '1'), "1"), -13);
  TInvDatas data;
  // This is 2 to the power 32, one more than an unsigned 32-bit number can hold.
  EXPECT_EQ(GetInvByNo("1", "4294967296", "1", data), -13);
  EXPECT_EQ(PrtInvByNo("1G", "2"), -13);
  EXPECT_EQ(m_sim->Received().size(), before);
}

TEST_P(IssueTest, ReadBackFollowsTheCollectorsMarksAndDates) {
  UseTradeType(kGeneral);
  TrecordOut out;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteRecord(Invoice(), out), 0);
  std::string checkCode;
  TDateTime at = 0;
  ASSERT_EQ(InvalidRegistry("504", "admin", checkCode, at), 0);
  {
    // The state handle stays in a named variable while the reference into it is in use, and the
    // block ends both before the next link call.
    const auto state = m_sim->State();
    std::vector<k7sim::SimInvoice>& invoices = state->taxControl.invoices;
    // After these marks 501 is declared and verified, 502 is only verified, and 503 and the void
    // 504 have neither. So three records are not reported (502 to 504) and two are not verified
    // (503 and 504).
    invoices[0].declared = true;
    invoices[0].verified = true;
    invoices[1].verified = true;
  }

  TInvDatas data;
  ASSERT_EQ(GetNotRepInv(data), 0);
  ASSERT_EQ(data.Count, 3);
  EXPECT_EQ(data.Items[0].InvNo, "00000502");
  ASSERT_EQ(GetNotYJData(data), 0);
  ASSERT_EQ(data.Count, 2);
  EXPECT_EQ(data.Items[1].InvKind, "03");
  int32_t notReported = -1;
  ASSERT_EQ(GetNotRepNum(notReported), 0);
  EXPECT_EQ(notReported, 3);
  // The same day at both ends finds all four records, so the end date is inclusive.
  ASSERT_EQ(GetInvByDate(DateTime(2024, 3, 9), DateTime(2024, 3, 9), data), 0);
  EXPECT_EQ(data.Count, 4);
  // A range without records is answered with a status, not with success and an empty list.
  EXPECT_EQ(GetInvByDate(DateTime(2024, 3, 10), DateTime(2024, 3, 31), data), 0x00340000);

  TInvTotData info;
  ASSERT_EQ(GetInvInfo(info), 0);
  // Matches the records without the verified mark: 503 as the one invoice, worth 2000, and 504 as
  // the one void.
  EXPECT_EQ(info.InvoiceNum, "1");
  EXPECT_EQ(info.InvalidNum, "1");
  EXPECT_EQ(info.InvoiceMoney, "2000");
  EXPECT_EQ(info.RollCount, "1");
  EXPECT_EQ(info.EndNo.substr(0, 20), kRollCode);
  EXPECT_EQ(info.BeginNo,
            "000001F803"
            "00000000");
  EXPECT_DOUBLE_EQ(info.BeginDate, DateTime(2024, 3, 9));

  TInvUseData use;
  ASSERT_EQ(GetInvDataByDate(DateTime(2024, 3, 1), DateTime(2024, 3, 31), use), 0);
  ASSERT_EQ(use.Count, 1);
  EXPECT_EQ(use.Items[0].substr(0, 8), "20240309");
  EXPECT_EQ(use.Items[0].size(), 74u);

  TDateTime first = 0, last = 0;
  ASSERT_EQ(GetInvoiceDate(first, last), 0);
  EXPECT_DOUBLE_EQ(first, DateTime(2024, 3, 9));

  ASSERT_EQ(PrtInvByNo("502", "503"), 0);
  ASSERT_EQ(PrtInvByDate(DateTime(2024, 3, 9), DateTime(2024, 3, 9)), 0);
  // The list builds up over both print calls: 502 and 503 by number, then all four by date, the
  // void included.
  EXPECT_EQ(m_sim->State()->printed, (std::vector<uint32_t>{502, 503, 501, 502, 503, 504}));
}

TEST_P(IssueTest, AnalyseDataFHXDecodesARawAnswerAsTheReadBackDoes) {
  UseTradeType(kMotorVehicle);
  TrecordOut out;
  ASSERT_EQ(WriteRecord(VehicleInvoice(), out), 0);
  // First and last number as eight hexadecimal digits each, 1F5 being 501, followed by the
  // twenty-digit roll code.
  std::string frame =
                  "000001F5"
                  "000001F5"
                  "00000000123456789012",
              answer;
  ASSERT_EQ(PortCheck(0x42, frame, answer), 0);
  TInvDatas data;
  ASSERT_EQ(AnalyseDataFHX(answer, data), 0);
  ASSERT_EQ(data.Count, 1);
  ExpectReadsBack(VehicleInvoice(), data.Items[0], true);
  // Nine characters are an odd count of hexadecimal digits and end in the middle of a byte.
  EXPECT_EQ(AnalyseDataFHX(answer.substr(0, 9), data), -3);
  // The byte that closes the last record is read by no field.
  EXPECT_EQ(AnalyseDataFHX(answer.substr(0, answer.size() - 2), data), 0);
  EXPECT_EQ(data.Count, 1);
  // Two characters make one byte, so this drops two bytes and cuts into a field that is read.
  EXPECT_EQ(AnalyseDataFHX(answer.substr(0, answer.size() - 4), data), -3);
}

TEST_P(IssueTest, RecordsSpreadOverSeveralAnswerPartsAreJoined) {
  UseTradeType(kMotorVehicle);
  TrecordOut out;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteRecord(VehicleInvoice(), out), 0);
  // Queued after the writes and before the query it applies to. Small parts make records straddle
  // the boundaries, and checking the last record would reveal any shift in the joined data.
  m_sim->Push(Script{.cmd = 0xBB, .partBytes = 200});
  TInvDatas data;
  ASSERT_EQ(GetNotYJData(data), 0);
  ASSERT_EQ(data.Count, 3);
  ExpectReadsBack(VehicleInvoice(), data.Items[2], true);
}

TEST_P(IssueTest, AnswersThatDoNotDecodeAreRefused) {
  UseTradeType(kGeneral);
  // Each case pairs a command with a canned reply. Replies containing zero bytes are built with an
  // explicit length, as a plain literal would stop at the first zero. Bad data in an accepted
  // answer must give -3, while an error reply must come through unchanged.
  struct Case {
    const char* name;
    uint8_t cmd;
    Reply reply;
    int expected;
  } cases[] = {
      {"issue answer one byte short", 0x80, Reply::Ok(std::string(256, '\0')), -3},
      {"void answer with a day that does not exist", 0x82,
       Reply::Ok(std::string(8, '\0') + std::string("\x20\x24\x02\x30\x12\x00\x00", 7)), -3},
      {"void list shorter than its count", 0xBF, Reply::Ok(std::string("\x00\x02", 2) + std::string(21, '\x11')), -3},
      {"a record cut inside its head", 0xAC, Reply::Ok(std::string("\x01", 1) + std::string(10, '\0')), -3},
      {"ER answer", 0x43, Reply::Er(0x00340000), 0x00340000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim->Push(Script{.cmd = c.cmd, .reply = c.reply});
    // No case expects 0, so a command without a branch in the switch below would fail instead of
    // passing unnoticed.
    int rc = 0;
    TrecordOut out;
    TInvDatas data;
    std::string code;
    TDateTime at = 0;
    switch (c.cmd) {
      case 0x80:
        rc = WriteRecord(Invoice(), out);
        break;
      case 0x82:
        rc = InvalidRegistry("501", "admin", code, at);
        break;
      case 0xBF:
        rc = GetInvalidRegistry(data);
        break;
      case 0xAC:
        rc = GetNotRepInv(data);
        break;
      case 0x43:
        rc = GetInvByDate(DateTime(2024, 3, 1), DateTime(2024, 3, 2), data);
        break;
    }
    EXPECT_EQ(rc, c.expected);
  }
}

// Runs each test once per link type, so an expectation that holds for only one link fails here.
INSTANTIATE_TEST_SUITE_P(BothLinks, IssueTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
