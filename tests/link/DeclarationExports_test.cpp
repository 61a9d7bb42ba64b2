#include <gtest/gtest.h>

#include <functional>

#include "CardSigner.h"
#include "SimCollectorFixture.h"

namespace {

using k7sim::Reply;
using k7sim::Script;
using k7sim::SimInvoiceKind;
using k7test::Link;
using k7test::SimDate;
using k7test::ToDateTime;

constexpr const char* kCode = "00000144001000000123";

TDateTime Jan(unsigned day) { return ToDateTime(SimDate(2008, 1, day)); }

class DeclarationExportsTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    StartBlankOn(SimDate(2008, 1, 31));
  }

  // A collector registered on 1 January 2008 with a roll in use and
  // invoices on the 3rd, the 10th (two, one of them red-letter) and the 20th;
  // today is the 31st.
  void IssueJanuary() {
    {
      const auto s = Device();
      s->registered = true;
      s->registeredOn = SimDate(2008, 1, 1);
      s->rolls.push_back({kCode, 1, 500, 0, 0, 0, true, 1});
      s->currentRoll = 0;
    }
    struct Issue {
      unsigned day;
      SimInvoiceKind kind;
      uint8_t item;
      uint32_t fen;
    } issues[] = {{3, SimInvoiceKind::Normal, 1, 10000},
                  {10, SimInvoiceKind::Normal, 5, 2500},
                  {10, SimInvoiceKind::RedLetter, 1, 1000},
                  {20, SimInvoiceKind::Void, 1, 0}};
    for (const Issue& i : issues) {
      SetToday(SimDate(2008, 1, i.day));
      ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), i.kind, i.item, i.fen));
    }
    SetToday(SimDate(2008, 1, 31));
  }
};

// The network summary declaration: declare without a card, read the days of
// the declared period, then write the monitoring data the server answered.
TEST_P(DeclarationExportsTest, NetworkDeclarationScript) {
  Connect();
  IssueJanuary();

  std::string report;
  ASSERT_EQ(SetReportNOCard(Jan(31), report), 0);
  ASSERT_EQ(report.size(), 440u);
  // The period in bytes 9-12 and 13-16 of the answer.
  EXPECT_EQ(report.substr(18, 8), "20080101");
  EXPECT_EQ(report.substr(26, 8), "20080131");

  TDayDatas days;
  ASSERT_EQ(GetDayRecord(Jan(1), Jan(31), days), 0);
  ASSERT_EQ(days.Count, 31);
  ASSERT_EQ(days.Items.size(), 31u);
  const TDayRecord& tenth = days.Items[9];
  EXPECT_DOUBLE_EQ(tenth.DayDate, Jan(10));
  EXPECT_EQ(tenth.InvoiceNum, "1");
  EXPECT_EQ(tenth.RetreatNum, "1");
  EXPECT_EQ(tenth.InvalidNum, "0");
  EXPECT_EQ(tenth.TaxItemIndex, (std::array<std::string, 6>{"01", "05", "00", "00", "00", "00"}));
  EXPECT_EQ(tenth.InvoiceMoney[1], "2500");
  EXPECT_EQ(tenth.RetreatMoney[0], "1000");
  // Each day is signed by the card over its first 64 bytes.
  std::string head;
  ASSERT_TRUE(base::text::HexToBytes(tenth.DayData.substr(0, 128), head));
  EXPECT_EQ(tenth.EleWrite, base::text::BytesToHex(k7sim::CardSign(k7sim::kTestCardKey, head)));
  EXPECT_EQ(days.Items[19].InvalidNum, "1");
  EXPECT_EQ(days.Items[30].InvoiceNum, "0");

  // The server's monitoring data: deadline, the three limits, its check bytes.
  const std::string ctl = std::string("20080315") +
                          "000186A0"
                          "00989680"
                          "000F4240" +
                          std::string(42, 'C');
  ASSERT_EQ(ctl.size(), 74u);
  ASSERT_EQ(SetCtlInfo(ctl), 0);
  TContrlInfo info;
  ASSERT_EQ(GetControlInfo(info), 0);
  EXPECT_DOUBLE_EQ(info.NextTaxDate, ToDateTime(SimDate(2008, 3, 15)));
  EXPECT_EQ(info.InvMoney, "100000");
  EXPECT_EQ(info.TotalMoney, "10000000");
  EXPECT_EQ(info.RetTolMoney, "1000000");
  TDateTime written = 0;
  ASSERT_EQ(GetCtlRepDate(written), 0);
  EXPECT_DOUBLE_EQ(written, Jan(31));

  EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x97, 0x44, 0x18, 0x84, 0x98}));
}

// The network declaration's 220 bytes carry the declared period in bytes
// 9-12 and 13-16 (counted from 0), the report read its copy in bytes 8-11 and
// 12-15. Begin and end differ in every digit, so no other reading of the
// bytes finds them.
TEST_P(DeclarationExportsTest, NetworkDeclarationAnswerCarriesThePeriodInBytes9To16) {
  Connect();
  {
    const auto s = Device();
    s->registered = true;
    s->registeredOn = SimDate(1999, 12, 31);
    s->rolls.push_back({kCode, 1, 500, 0, 0, 0, true, 1});
    s->currentRoll = 0;
  }
  SetToday(SimDate(1999, 12, 31));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), SimInvoiceKind::Normal, 1, 10000));
  SetToday(SimDate(2000, 1, 2));
  ASSERT_TRUE(k7sim::IssueOnCurrentRoll(*m_sim->State(), SimInvoiceKind::Normal, 2, 2500));
  SetToday(SimDate(2000, 1, 3));

  std::string hex;
  ASSERT_EQ(SetReportNOCard(ToDateTime(SimDate(2000, 1, 2)), hex), 0);
  std::string answer;
  ASSERT_TRUE(base::text::HexToBytes(hex, answer));
  ASSERT_EQ(answer.size(), 220u);
  EXPECT_EQ(base::text::BytesToHex(answer.substr(9, 4)), "19991231");
  EXPECT_EQ(base::text::BytesToHex(answer.substr(13, 4)), "20000102");

  TPeriodReport report;
  ASSERT_EQ(GetPeriodReport(ToDateTime(SimDate(2000, 1, 2)), 0, report), 0);
  std::string kept;
  ASSERT_TRUE(base::text::HexToBytes(report.RawData, kept));
  ASSERT_EQ(kept.size(), 220u);
  EXPECT_EQ(base::text::BytesToHex(kept.substr(8, 4)), "19991231");
  EXPECT_EQ(base::text::BytesToHex(kept.substr(12, 4)), "20000102");
  EXPECT_DOUBLE_EQ(report.BeginDate, ToDateTime(SimDate(1999, 12, 31)));
  EXPECT_DOUBLE_EQ(report.EndDate, ToDateTime(SimDate(2000, 1, 2)));
  EXPECT_EQ(report.InvoiceNum, "2");
  EXPECT_EQ(report.ItemCount, 2);
  EXPECT_EQ(report.InvoiceMoneyTotal, "12500");
}

TEST_P(DeclarationExportsTest, DayRecordsEndWhereTheCollectorsDaysEnd) {
  Connect();
  IssueJanuary();
  TDayDatas days;
  // The collector has no day after today: 25-31 January of the twelve days asked.
  ASSERT_EQ(GetDayRecord(Jan(25), ToDateTime(SimDate(2008, 2, 5)), days), 0);
  EXPECT_EQ(days.Count, 7);
  EXPECT_EQ(days.Items.size(), 12u);
  EXPECT_DOUBLE_EQ(days.Items[6].DayDate, Jan(31));

  ASSERT_EQ(GetDayRecord(Jan(3) + 0.75, Jan(3) + 0.25, days), 0);
  EXPECT_EQ(days.Count, 1);
  EXPECT_EQ(days.Items[0].InvoiceNum, "1");

  EXPECT_EQ(GetDayRecord(ToDateTime(SimDate(2008, 2, 1)), ToDateTime(SimDate(2008, 2, 5)), days), 0x00340000);

  size_t sent = m_sim->Received().size();
  days.Count = 77;
  EXPECT_EQ(GetDayRecord(Jan(2), Jan(1), days), -13);
  EXPECT_EQ(days.Count, 77);
  // A range longer than any answer can carry is refused before a list is
  // sized from the caller's dates.
  size_t itemsBefore = days.Items.size();
  EXPECT_EQ(GetDayRecord(ToDateTime(SimDate(1, 1, 1)), ToDateTime(SimDate(9999, 12, 31)), days), -13);
  EXPECT_EQ(days.Count, 77);
  EXPECT_EQ(days.Items.size(), itemsBefore);
  EXPECT_EQ(m_sim->Received().size(), sent);
}

TEST_P(DeclarationExportsTest, DayRecordWithALastDayCutInsideItsSignatureIsDecodedAsFarAsItGoes) {
  Connect();
  IssueJanuary();
  TDayDatas whole;
  ASSERT_EQ(GetDayRecord(Jan(1), Jan(2), whole), 0);
  std::string data;
  for (const TDayRecord& d : whole.Items) data += "01" + d.DayData;
  std::string bytes;
  ASSERT_TRUE(base::text::HexToBytes(data.substr(0, data.size() - 20), bytes));
  m_sim->Push(Script{.cmd = 0x44, .reply = Reply::Ok(bytes)});
  TDayDatas days;
  ASSERT_EQ(GetDayRecord(Jan(1), Jan(2), days), 0);
  EXPECT_EQ(days.Count, 2);
  EXPECT_EQ(days.Items[1].DayData, whole.Items[1].DayData.substr(0, 384 - 20));
  EXPECT_EQ(days.Items[1].InvoiceNum, whole.Items[1].InvoiceNum);
}

TEST_P(DeclarationExportsTest, ControlInfoLengthBoundaries) {
  Connect();
  const std::string digits = "20080315" + std::string(66, '0');
  struct Case {
    const char* name;
    std::string info;
    int status;
    bool sent;
  } cases[] = {
      {"74 digits", digits, 0, true},
      {"72 digits", digits.substr(0, 72), -1, false},
      {"73 digits", digits.substr(0, 73), -1, false},
      {"75 digits", digits + "0", -1, false},
      {"74 digits between blanks", "  " + digits + "  ", -13, false},
      {"empty", "", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = m_sim->Received().size();
    EXPECT_EQ(SetCtlInfo(c.info), c.status);
    EXPECT_EQ(m_sim->Received().size(), before + (c.sent ? 1 : 0));
  }
}

TEST_P(DeclarationExportsTest, SigningKeepsTheDataAndTheSignatureOutOfTheLog) {
  Connect();
  std::string challengeBytes;
  for (int i = 0; i < 128; ++i) challengeBytes += static_cast<char>(0xA0 ^ i);
  const std::string challenge = base::text::BytesToHex(challengeBytes);

  std::string sign = "unchanged";
  EXPECT_EQ(DataSign(challenge.substr(1), sign), -7);
  EXPECT_EQ(DataSign(challenge.substr(0, 254) + "XY", sign), -7);
  EXPECT_EQ(sign, "unchanged");
  EXPECT_TRUE(m_sim->Received().empty());

  ASSERT_EQ(DataSign(challenge, sign), 0);
  ASSERT_EQ(sign.size(), 256u);
  std::string signBytes;
  ASSERT_TRUE(base::text::HexToBytes(sign, signBytes));
  EXPECT_TRUE(k7sim::CardSignatureMatches(k7sim::kTestCardKey, challengeBytes, signBytes));
  EXPECT_EQ(DataSign(challenge.substr(0, 128), sign), 0x007A0000);

  int status = -1;
  ASSERT_EQ(ReportAllInvoice(Jan(31), status, "12345678", 0), 0);
  EXPECT_EQ(ReportAllInvoice(Jan(31), status, "87654321", 0), 0x00750000);

  std::string log = Log();
  EXPECT_NE(log.find("发送数据：1B104600"), std::string::npos);
  if (IsSerial()) {
    // The signing answer's line holds its header and nothing after it.
    const std::string line = "接收数据1：4F4B000085";
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at + line.size(), log.size());
    EXPECT_FALSE(base::text::IsHexDigit(log[at + line.size()]));
  }
  EXPECT_EQ(log.find(challenge.substr(0, 32)), std::string::npos);
  EXPECT_EQ(log.find(sign.substr(0, 32)), std::string::npos);
  EXPECT_EQ(log.find("12345678"), std::string::npos);
  EXPECT_EQ(log.find("87654321"), std::string::npos);
}

TEST_P(DeclarationExportsTest, PeriodDeclarationsAndTheirReports) {
  Connect();
  IssueJanuary();
  TDateTime date1 = 5, date2 = 5;
  ASSERT_EQ(GetLastReportDate(date1, date2), 0);
  EXPECT_DOUBLE_EQ(date1, 0);
  EXPECT_DOUBLE_EQ(date2, Jan(1));

  EXPECT_EQ(SetPeriodReport(ToDateTime(SimDate(2008, 2, 1)), 0), 0x001A0000);  // after today
  ASSERT_EQ(SetPeriodReport(Jan(15), 0), 0);
  EXPECT_EQ(SetPeriodReport(Jan(10), 0), 0x001B0000);  // before the last declaration
  ASSERT_EQ(SetPeriodReport(Jan(31), 1), 0);

  ASSERT_EQ(GetLastReportDate(date1, date2), 0);
  EXPECT_DOUBLE_EQ(date1, Jan(16));
  EXPECT_DOUBLE_EQ(date2, Jan(31));

  TPeriodReport first;
  ASSERT_EQ(GetPeriodReport(Jan(15), 0, first), 0);
  EXPECT_DOUBLE_EQ(first.BeginDate, Jan(1));
  EXPECT_DOUBLE_EQ(first.EndDate, Jan(15));
  EXPECT_EQ(first.InvoiceNum, "2");
  EXPECT_EQ(first.RetreatNum, "1");
  EXPECT_EQ(first.InvalidNum, "0");
  EXPECT_EQ(first.ItemCount, 2);
  EXPECT_EQ(first.InvoiceMoneyTotal, "12500");
  EXPECT_EQ(first.RetreatMoneyTotal, "1000");
  EXPECT_EQ(first.RawData.size(), 440u);

  TPeriodReport second;
  ASSERT_EQ(GetPeriodReport(Jan(31), 1, second), 0);
  EXPECT_EQ(second.InvalidNum, "1");
  EXPECT_EQ(second.ItemCount, 0);
  EXPECT_EQ(GetPeriodReport(Jan(20), 0, second), 0x00340000);

  size_t sent = m_sim->Received().size();
  EXPECT_EQ(GetPeriodReport(Jan(31), 2, second), -13);
  EXPECT_EQ(SetPeriodReport(Jan(31), 256), -13);
  EXPECT_EQ(m_sim->Received().size(), sent);

  int status = -1;
  ASSERT_EQ(ReportAllInvoice(Jan(31), status, "12345678", 0), 0);
  EXPECT_EQ(status, 2);  // both declarations went onto the user card
  ASSERT_EQ(ReportInvoice(Jan(1), Jan(31), status, "12345678", 0), 0);
  EXPECT_EQ(status, 1);  // one roll used in January
}

TEST_P(DeclarationExportsTest, CardWritesVerificationAndSettings) {
  Connect();
  Device()->rewritePending = {1, 0};
  TDateTime at = ToDateTime(SimDate(2008, 4, 30)) + (13 * 3600 + 45 * 60 + 7) / 86400.0;
  struct Case {
    const char* name;
    std::function<int()> call;
    int status;
    std::function<bool(const k7sim::SimDevice&)> effect;
  } cases[] = {
      {"unfinished declaration write",
       [] {
         uint8_t flag = 9;
         int rc = GetRewriteFlag(0, flag);
         return rc == 0 ? flag : rc;
       },
       1, [](const auto& d) { return d.taxControl.rewritePending[0] == 1; }},
      {"cancel it", [] { return CancelRewrite(0); }, 0,
       [](const auto& d) { return d.taxControl.rewritePending[0] == 0; }},
      {"no unfinished audit write",
       [] {
         uint8_t flag = 9;
         int rc = GetRewriteFlag(1, flag);
         return rc == 0 ? flag : rc;
       },
       0, [](const auto&) { return true; }},
      {"kind 2", [] { return CancelRewrite(2); }, -13, [](const auto&) { return true; }},
      {"audit data", [] { return WriteCheckData(Jan(1), Jan(31), "A1B2"); }, 0,
       [](const auto& d) { return base::text::BytesToHex(d.taxControl.checkData) == "A1B2"; }},
      {"details", [] { return ReportDtl(Jan(1), Jan(31), 0); }, 0,
       [](const auto& d) { return d.taxControl.detailWrites == 1; }},
      {"month", [] { return ReportMonth(Jan(31)); }, 0, [](const auto&) { return true; }},
      {"temporary declaration", [] { return ZeroReport(); }, 0,
       [](const auto& d) { return d.taxControl.zeroReports == 1; }},
      {"print totals", [] { return PrtTotalNum(Jan(31)); }, 0,
       [](const auto& d) {
         const auto& printed = d.taxControl.printedTotals;
         return printed.size() == 1 && printed[0] == SimDate(2008, 1, 31);
       }},
      {"monitoring update", [] { return UpdateCtl(); }, 0,
       [](const auto& d) { return d.taxControl.controlUpdates == 1; }},
      {"verified", [] { return SetYanjiuOK(); }, 0, [](const auto& d) { return d.taxControl.verified; }},
      {"verification time", [at] { return SetYanjiuDateTime(at); }, 0,
       [](const auto& d) { return d.taxControl.yanjiuDateTime == "20080430134507"; }},
      {"second verification time", [at] { return SetYJDateTime(at + 1); }, 0,
       [](const auto& d) { return d.taxControl.yjDateTime == "20080501134507"; }},
      {"single-invoice limit", [] { return SetMacXE(123456); }, 0, [](const auto& d) { return d.invMoney == 123456; }},
      {"negative limit", [] { return SetMacXE(-5); }, -13, [](const auto& d) { return d.invMoney == 123456; }},
      {"new name", [] { return SetReName(base::text::Gbk("  新名称有限公司  ")); }, 0,
       [](const auto& d) { return d.compNameGbk == base::text::Gbk("新名称有限公司"); }},
      {"blank name", [] { return SetReName("    "); }, -13,
       [](const auto& d) { return d.compNameGbk == base::text::Gbk("新名称有限公司"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.status);
    EXPECT_TRUE(c.effect(*m_sim->State()));
  }

  Device()->userCardPresent = false;
  TContrlInfo info;
  EXPECT_EQ(GetControlInfo(info), 0x00B80000);
  EXPECT_EQ(ZeroReport(), 0x00B80000);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DeclarationExportsTest, ::testing::Values(Link::Serial, Link::Hid),
                         k7test::LinkName);

}  // namespace
