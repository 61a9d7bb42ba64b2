/*
 * Checks the bytes and decisions of the declaration commands without any collector: the first
 * tests turn dates, kinds and numbers into a CmdRequest and compare its command byte and hex
 * payload, the later ones feed hand-built hex answers to the decoders and compare the fields. The
 * helpers DayHex, Block and ReportHex lay out whole answers, which the tests then cut, repeat or
 * damage at chosen digits. Offsets in the tests therefore count hex digits, two to a byte, and a
 * change to a helper's layout moves every cut made from it. A decoder answers 0 for success and -3
 * for data it cannot accept.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "time/DateTime.h"
#include "commands/DeclarationCommands.h"
#include "CommandTestData.h"

namespace {

using k7test::Day;

using k7cmd::CmdRequest;

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// The 192 bytes of one day as hex: date, counts, six indexes, six normal and
// six red-letter amounts, the signature.
std::string DayHex(const char* date, const char* indexes = "010500000000", char signatureDigit = 'A') {
  // The figures end at digit 128: 8 for the date, 12 for the counts, 12 for the indexes and 96 for
  // the twelve amounts. The signature fills the other 256, so a day has 384 digits. The cuts in
  // the decoding tests rely on these offsets.
  return std::string(date) +
         "0003"
         "0001"
         "0002" +
         indexes + Repeat("00000064", 6) + Repeat("0000000A", 6) + std::string(256, signatureDigit);
}

// One byte stands before each day, so a block has 386 digits and the day's figures end at digit
// 130 of it.
std::string Block(const std::string& day) { return "01" + day; }

// A whole period report: head, period, counts, indexes, amounts, totals,
// status and the tail the library does not decode.
std::string ReportHex(const char* indexes) {
  // The begin date starts at digit 16, the indexes at 48 and the amounts at 60; the status takes
  // digits 172 and 173, and the tail brings the whole to 440. The cuts at 172 and 174 below fall
  // just before and just after the status.
  return std::string("0123456789ABCDEF") +
         "20080401"
         "20080430" +
         "00000010"
         "0002"
         "0001" +
         indexes + "00002710" + Repeat("00000000", 5) + "000003E8" + Repeat("00000000", 5) +
         "00002710"
         "000003E8" +
         "05" + std::string(266, 'E');
}

TEST(DeclarationRequests, DayRangeCountsWholeDays) {
  struct Case {
    const char* name;
    TDateTime begin;
    TDateTime end;
    // Both ends count, and the time of day is dropped before subtracting: 0.9 on the 1st to 0.1 on
    // the 2nd is a fifth of a day apart but gives 2. 28 February to 1 March 2008 gives 3 because
    // of the 29th.
    long days;
  } cases[] = {
      {"single day", Day(2008, 1, 5), Day(2008, 1, 5), 1},
      {"a month", Day(2008, 1, 1), Day(2008, 1, 31), 31},
      {"times of day do not count", Day(2008, 1, 1) + 0.9, Day(2008, 1, 2) + 0.1, 2},
      {"over a leap day", Day(2008, 2, 28), Day(2008, 3, 1), 3},
      {"end before begin", Day(2008, 1, 2), Day(2008, 1, 1), 0},
      {"the last second of a day is that day", Day(2008, 1, 1), Day(2008, 1, 1) + 86399.0 / 86400, 1},
      {"as many days as one answer can carry", Day(2000, 1, 1),
       Day(2000, 1, 1) + static_cast<double>(k7cmd::kMaxDayRecordDays) - 1,
       static_cast<long>(k7cmd::kMaxDayRecordDays)},
      {"one day more than an answer can carry", Day(2000, 1, 1),
       Day(2000, 1, 1) + static_cast<double>(k7cmd::kMaxDayRecordDays),
       static_cast<long>(k7cmd::kMaxDayRecordDays) + 1},
      {"the whole calendar", Day(1, 1, 1), Day(9999, 12, 31), 3652059},
      // Counted before they were checked, these were undefined arithmetic.
      {"a begin that is no number counts no day", std::nan(""), Day(2008, 1, 1), 0},
      {"an end far beyond the calendar counts no day", Day(2008, 1, 1), 1e300, 0},
      {"an end of minus infinity counts no day", Day(2008, 1, 1), -HUGE_VAL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(k7cmd::DayCountOf(c.begin, c.end), c.days);
    CmdRequest r;
    // The count and the builder must agree on the limits: a range of no days is refused,
    // kMaxDayRecordDays is still built, and one day more is refused although DayCountOf reports it
    // correctly.
    bool fits = c.days > 0 && c.days <= static_cast<long>(k7cmd::kMaxDayRecordDays);
    ASSERT_EQ(k7cmd::BuildGetDayRecord(c.begin, c.end, r), fits);
    if (fits) {
      EXPECT_EQ(r.cmd, 0x44);
      // Sixteen digits are the size of two dates of eight digits each.
      EXPECT_EQ(r.payloadHex.size(), 16u);
    }
  }
}

TEST(DeclarationRequests, KindsAndCommands) {
  CmdRequest r;
  ASSERT_TRUE(k7cmd::BuildGetPeriodReport(Day(2008, 4, 30), 0, r));
  EXPECT_EQ(r.cmd, 0x3E);
  EXPECT_EQ(r.payloadHex, "20080430");
  ASSERT_TRUE(k7cmd::BuildGetPeriodReport(Day(2008, 4, 30), 1, r));
  EXPECT_EQ(r.cmd, 0x67);
  // Kinds 0 and 1 select different command bytes for the same payload; a kind outside them builds
  // nothing instead of falling back to one of the two.
  EXPECT_FALSE(k7cmd::BuildGetPeriodReport(Day(2008, 4, 30), 2, r));

  // Kind and cancel together pick one of four commands. Kind 2 is refused with either value of
  // cancel, and cmd is not compared in those rows.
  struct Rewrite {
    uint8_t kind;
    bool cancel;
    bool built;
    uint8_t cmd;
  } rewrites[] = {{0, false, true, 0x91}, {1, false, true, 0x95}, {0, true, true, 0x92},
                  {1, true, true, 0x96},  {2, false, false, 0},   {2, true, false, 0}};
  for (const Rewrite& w : rewrites) {
    SCOPED_TRACE(std::to_string(w.kind) + (w.cancel ? " cancel" : " flag"));
    ASSERT_EQ(k7cmd::BuildRewriteRequest(w.kind, w.cancel, r), w.built);
    if (w.built) {
      EXPECT_EQ(r.cmd, w.cmd);
      EXPECT_EQ(r.payloadHex, "");
    }
  }

  // The last argument travels as one byte, so 255 becomes FF, while 256 and -1 must be refused
  // rather than cut down to 00 and FF.
  ASSERT_TRUE(k7cmd::BuildSetPeriodReport(Day(2008, 4, 30), 255, r));
  EXPECT_EQ(r.payloadHex, "20080430FF");
  EXPECT_FALSE(k7cmd::BuildSetPeriodReport(Day(2008, 4, 30), 256, r));
  EXPECT_FALSE(k7cmd::BuildSetPeriodReport(Day(2008, 4, 30), -1, r));
  ASSERT_TRUE(k7cmd::BuildReportInvoice(Day(2008, 4, 1), Day(2008, 4, 30), "12345678", 0, r));
  EXPECT_EQ(r.cmd, 0x6B);
  EXPECT_EQ(r.payloadHex,
            "20080401"
            "20080430"
            "12345678"
            "00");
  // Seven digits are refused; the request accepted above carries an eight-digit number.
  EXPECT_FALSE(k7cmd::BuildReportAllInvoice(Day(2008, 4, 30), "1234567", 0, r));
  ASSERT_TRUE(k7cmd::BuildReportDtl(Day(2008, 4, 1), Day(2008, 4, 30), 2, r));
  EXPECT_EQ(r.payloadHex,
            "20080401"
            "20080430"
            "02");
}

TEST(DeclarationRequests, ArgumentsThatFormNoRequest) {
  CmdRequest r;
  // The builders run while this table is being filled, before the loop starts. The loop just
  // reports the stored results under their names, so a breakpoint on a failing case belongs in the
  // table.
  struct Case {
    const char* name;
    bool built;
  } cases[] = {
      {"date before the year 1", k7cmd::BuildDateRequest(0x62, -700000.0, r)},
      {"date after 9999", k7cmd::BuildDateRequest(0x62, 3000000.0, r)},
      {"no number", k7cmd::BuildDateTimeRequest(0xBC, std::nan(""), r)},
      {"range with an endless end", k7cmd::BuildWriteCheckData(Day(2008, 1, 1), 1.0 / 0.0, "", r)},
      {"odd audit data", k7cmd::BuildWriteCheckData(Day(2008, 1, 1), Day(2008, 1, 2), "ABC", r)},
      {"negative limit", k7cmd::BuildSetMacXe(-1, r)},
      {"blank name", k7cmd::BuildSetReName("   ", r)},
      {"empty name", k7cmd::BuildSetReName("", r)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.built);
  }
}

// A clock reading between two seconds is the second it is in: every date
// and time the library writes rounds down by one rule, so a time taken now
// is never sent as the next second, nor the day's last second as the next day.
TEST(DeclarationRequests, TimesBetweenSecondsAreSentAsTheSecondTheyAreIn) {
  // The whole second matters as much as the fractions: 13:45:07 is rarely exact as a fraction of a
  // day, so bare truncation could yield 13:45:06. Rounding to nearest would fail the other way,
  // sending 7.6 as 08.
  struct Case {
    const char* name;
    int hour, minute, second;
    double fraction;  // of a second
    const char* expected;
  } cases[] = {
      {"a whole second", 13, 45, 7, 0.0, "20080430134507"},
      {"six tenths past", 13, 45, 7, 0.6, "20080430134507"},
      {"a hair before the next", 13, 45, 7, 0.9999, "20080430134507"},
      {"the day's last second, late in it", 23, 59, 59, 0.9, "20080430235959"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDateTime at = 0;
    ASSERT_TRUE(base::time::EncodeDateTime(2008, 4, 30, c.hour, c.minute, c.second, at));
    // The fraction is scaled from seconds to days. Even 0.9999 leaves a tenth of a millisecond to
    // the next second, which a double still tells apart at this date.
    at += c.fraction / 86400.0;
    CmdRequest r;
    ASSERT_TRUE(k7cmd::BuildDateTimeRequest(0xBC, at, r));
    EXPECT_EQ(r.payloadHex, c.expected);
    // For 23:59:59.9 this shows that the date does not move on to 1 May.
    ASSERT_TRUE(k7cmd::BuildDateRequest(0x6A, at, r));
    EXPECT_EQ(r.payloadHex, "20080430");
    int h = 0, mi = 0, sec = 0;
    base::time::DecodeTime(at, h, mi, sec);
    // Packs the time into one number, so 13:45:07 compares as 134507. Decoding has to follow the
    // same rounding as the requests.
    EXPECT_EQ(h * 10000 + mi * 100 + sec, c.hour * 10000 + c.minute * 100 + c.second);
  }
}

TEST(DeclarationRequests, PayloadEncodings) {
  CmdRequest r;
  TDateTime at = 0;
  ASSERT_TRUE(base::time::EncodeDateTime(2008, 4, 30, 13, 45, 7, at));
  ASSERT_TRUE(k7cmd::BuildDateTimeRequest(0xBC, at, r));
  EXPECT_EQ(r.payloadHex, "20080430134507");
  ASSERT_TRUE(k7cmd::BuildSetMacXe(100000, r));
  // The limit is a four-byte binary number in hex: 100000 is 0x186A0, padded to eight digits.
  EXPECT_EQ(r.payloadHex, "000186A0");
  ASSERT_TRUE(k7cmd::BuildSetReName("  ABC  ", r));
  EXPECT_EQ(r.cmd, 0xC1);
  EXPECT_EQ(r.payloadHex, "414243");
  ASSERT_TRUE(k7cmd::BuildSetReName("\xD6\xD0\xCE\xC4", r));  // GBK bytes as they are
  EXPECT_EQ(r.payloadHex, "D6D0CEC4");
}

// The length is taken without the outer blanks, but the hex test sees them. 74 digits with three
// blanks are 77 characters, yet the answer is NotHex and not WrongLength.
TEST(DeclarationRequests, ControlInfoLengthIsTestedTrimmed) {
  const std::string digits(74, 'A');
  struct Case {
    const char* name;
    std::string info;
    k7cmd::CtlInfoCheck check;
  } cases[] = {
      {"74 digits", digits, k7cmd::CtlInfoCheck::Ok},
      {"74 digits between blanks", "  " + digits + " ", k7cmd::CtlInfoCheck::NotHex},
      {"72 digits", std::string(72, 'A'), k7cmd::CtlInfoCheck::WrongLength},
      {"76 digits", std::string(76, 'A'), k7cmd::CtlInfoCheck::WrongLength},
      {"74 characters with no hex", std::string(74, 'Z'), k7cmd::CtlInfoCheck::NotHex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdRequest r;
    EXPECT_EQ(k7cmd::BuildSetCtlInfo(c.info, r), c.check);
    if (c.check == k7cmd::CtlInfoCheck::Ok) {
      EXPECT_EQ(r.payloadHex, c.info);
    }
  }
}

// A short answer is no error: a last block counts once its 130 digits of marker and figures are
// there, and is dropped without a failing status at 129. Blocks beyond the days asked for are
// ignored. A bad date, such as month 13, does fail with -3, and the block it stands in is still
// included in Count.
TEST(DayRecordDecoding, BlocksAndTheirEnd) {
  struct Case {
    const char* name;
    std::string data;
    long days;
    int status;
    int count;
  } cases[] = {
      {"one day", Block(DayHex("20080105")), 1, 0, 1},
      {"a month", Repeat(Block(DayHex("20080101")), 31), 31, 0, 31},
      {"two of five days", Repeat(Block(DayHex("20080101")), 2), 5, 0, 2},
      {"no day at all", "", 3, 0, 0},
      {"a last block short of a day's head", Block(DayHex("20080101")) + Block(DayHex("20080102")).substr(0, 100), 2, 0,
       1},
      {"a last block cut inside its signature is decoded as far as it goes",
       Block(DayHex("20080101")) + Block(DayHex("20080102")).substr(0, 300), 2, 0, 2},
      {"a last block of exactly a day's head", Block(DayHex("20080101")) + Block(DayHex("20080102")).substr(0, 130), 2,
       0, 2},
      {"a block cut inside the day's head", Block(DayHex("20080101")) + Block(DayHex("20080102")).substr(0, 129), 2, 0,
       1},
      {"a date that is no date", Block(DayHex("20081301")), 1, -3, 1},
      {"more blocks than days", Repeat(Block(DayHex("20080101")), 3), 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDayDatas days;
    EXPECT_EQ(k7cmd::DecodeDayRecords(c.data, c.days, days), c.status);
    EXPECT_EQ(days.Count, c.count);
    // Items has one entry per day asked for, whatever arrived: two blocks for five days give Count
    // 2 and five Items. Readers must stop at Count.
    EXPECT_EQ(days.Items.size(), static_cast<size_t>(c.days));
  }
}

TEST(DayRecordDecoding, DayFields) {
  // The second day gets its own date and signature digit, so a decoder that steps by the wrong
  // block size picks up visibly wrong values.
  std::string second = DayHex("20080102", "010500000000", 'B');
  TDayDatas days;
  // The byte before the second day is FF instead of 01, which shows that its value does not decide
  // whether the day is decoded.
  ASSERT_EQ(k7cmd::DecodeDayRecords(Block(DayHex("20080101")) + "FF" + second, 2, days), 0);
  const TDayRecord& d = days.Items[1];
  EXPECT_DOUBLE_EQ(d.DayDate, Day(2008, 1, 2));
  EXPECT_EQ(d.InvoiceNum, "3");
  EXPECT_EQ(d.RetreatNum, "1");
  EXPECT_EQ(d.InvalidNum, "2");
  EXPECT_EQ(d.TaxItemIndex, (std::array<std::string, 6>{"01", "05", "00", "00", "00", "00"}));
  // The last normal amount and the first red-letter one lie side by side, 0x64 and 0x0A, so a
  // shift by one amount between the groups shows here.
  EXPECT_EQ(d.InvoiceMoney[5], "100");
  EXPECT_EQ(d.RetreatMoney[0], "10");
  EXPECT_EQ(d.EleWrite, std::string(256, 'B'));
  // DayData keeps the day's digits without the byte in front of them.
  EXPECT_EQ(d.DayData, second);
}

TEST(PeriodReportDecoding, FieldsAndItemCount) {
  struct Case {
    const char* indexes;
    int itemCount;
    const char* third;
  } cases[] = {{"010203000000", 3, "03"}, {"000000000000", 0, "00"}, {"0A00FF000001", 3, "255"}};
  // ItemCount is the number of indexes that are not zero, gaps included: 0A, 00, FF, 00, 00, 01
  // gives 3. Indexes come out in decimal with at least two digits, so 03 stays "03" and FF becomes
  // "255".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexes);
    TPeriodReport report;
    // Set beforehand so that a decoder which adds to the old count, or leaves it alone when all
    // indexes are zero, fails.
    report.ItemCount = 99;
    std::string hex = ReportHex(c.indexes);
    ASSERT_EQ(k7cmd::DecodePeriodReport(hex, report), 0);
    EXPECT_EQ(report.ItemCount, c.itemCount);
    EXPECT_EQ(report.TaxItemIndex[2], c.third);
    EXPECT_EQ(report.HeadNo, "0123456789ABCDEF");
    EXPECT_DOUBLE_EQ(report.BeginDate, Day(2008, 4, 1));
    EXPECT_DOUBLE_EQ(report.EndDate, Day(2008, 4, 30));
    EXPECT_EQ(report.InvoiceNum, "16");
    EXPECT_EQ(report.RetreatNum, "2");
    EXPECT_EQ(report.InvalidNum, "1");
    EXPECT_EQ(report.InvoiceMoney[0], "10000");
    EXPECT_EQ(report.RetreatMoney[0], "1000");
    EXPECT_EQ(report.InvoiceMoneyTotal, "10000");
    EXPECT_EQ(report.RetreatMoneyTotal, "1000");
    EXPECT_EQ(report.Status, 5);
    EXPECT_EQ(report.RawData, hex);
  }
}

TEST(DayRecordDecoding, AShortLastDayKeepsItsFiguresAndWhatCameOfItsSignature) {
  std::string day = DayHex("20080102", "010500000000", 'B');
  // 128 digits of figures leave 72 of the signature, the length expected of EleWrite below.
  std::string cut = day.substr(0, 200);
  TDayDatas days;
  ASSERT_EQ(k7cmd::DecodeDayRecords("00" + cut, 1, days), 0);
  EXPECT_EQ(days.Count, 1);
  EXPECT_EQ(days.Items[0].DayData, cut);
  EXPECT_DOUBLE_EQ(days.Items[0].DayDate, Day(2008, 1, 2));
  EXPECT_EQ(days.Items[0].InvoiceNum, "3");
  EXPECT_EQ(days.Items[0].RetreatMoney[0], "10");
  EXPECT_EQ(days.Items[0].EleWrite, std::string(72, 'B'));
}

TEST(PeriodReportDecoding, TheUndecodedTailIsNotDemanded) {
  std::string whole = ReportHex("010203000000");
  // 174 is the shortest report that decodes, ending right after the status. RawData then holds
  // just what arrived, not a padded report.
  for (size_t digits : {size_t{400}, size_t{174}}) {
    SCOPED_TRACE(digits);
    TPeriodReport report;
    ASSERT_EQ(k7cmd::DecodePeriodReport(whole.substr(0, digits), report), 0);
    EXPECT_EQ(report.Status, 5);
    EXPECT_EQ(report.RawData, whole.substr(0, digits));
  }
}

TEST(PeriodReportDecoding, ShortOrDamagedReportsFail) {
  std::string whole = ReportHex("010203000000");
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"cut before the status", whole.substr(0, 172)},
      {"begin date no date", whole.substr(0, 16) + "20080230" + whole.substr(24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPeriodReport report;
    EXPECT_EQ(k7cmd::DecodePeriodReport(c.data, report), -3);
  }
}

TEST(SmallAnswers, LastReportDates) {
  struct Case {
    const char* name;
    const char* data;
    int status;
    TDateTime date1;
    TDateTime date2;
  } cases[] = {
      {"never declared",
       "00000000"
       "20080430",
       0, 0, Day(2008, 4, 30)},
      {"both dates",
       "20080401"
       "20080430",
       0, Day(2008, 4, 1), Day(2008, 4, 30)},
      {"both zero",
       "00000000"
       "00000000",
       -3, 0, 0},
      {"first no date",
       "20081301"
       "20080430",
       -3, 7, 8},
      {"second missing", "20080401", -3, Day(2008, 4, 1), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 7 and 8 mark what the decoder leaves untouched. A first date of zeros is accepted as 0, a
    // second one is not. After -3 the outputs may be old, zero or half new: with the second date
    // missing, the first has already been written. The status must be looked at before the dates.
    TDateTime d1 = 7, d2 = 8;
    EXPECT_EQ(k7cmd::DecodeLastReportDate(c.data, d1, d2), c.status);
    EXPECT_DOUBLE_EQ(d1, c.date1);
    EXPECT_DOUBLE_EQ(d2, c.date2);
  }
}

TEST(SmallAnswers, SignatureControlInfoAndBytes) {
  std::string sign = "unchanged";
  // One byte short of the 256 digits fails and leaves the caller's string as it was; digits beyond
  // 256 are dropped.
  EXPECT_EQ(k7cmd::DecodeSignature(std::string(254, 'A'), sign), -3);
  EXPECT_EQ(sign, "unchanged");
  ASSERT_EQ(k7cmd::DecodeSignature(std::string(256, 'A') + "BB", sign), 0);
  EXPECT_EQ(sign, std::string(256, 'A'));

  TContrlInfo info;
  // Eight digits of date and three four-byte amounts: 0x000F4240 is 1000000. An answer that stops
  // after the first amount fails as a whole.
  ASSERT_EQ(k7cmd::DecodeControlInfo("20090115"
                                     "000F4240"
                                     "02FAF080"
                                     "004C4B40",
                                     info),
            0);
  EXPECT_DOUBLE_EQ(info.NextTaxDate, Day(2009, 1, 15));
  EXPECT_EQ(info.InvMoney, "1000000");
  EXPECT_EQ(info.TotalMoney, "50000000");
  EXPECT_EQ(info.RetTolMoney, "5000000");
  EXPECT_EQ(k7cmd::DecodeControlInfo("20090115"
                                     "000F4240",
                                     info),
            -3);

  int status = -9;
  EXPECT_EQ(k7cmd::DecodeStatusByte("", status), -3);
  ASSERT_EQ(k7cmd::DecodeStatusByte("FE", status), 0);
  // The byte is read unsigned, so FE is 254 and not -2.
  EXPECT_EQ(status, 254);

  std::string report;
  // The full 440 digits are demanded here, unlike DecodePeriodReport, which accepts a report from
  // 174 digits on.
  EXPECT_EQ(k7cmd::DecodeReportNoCard(std::string(438, '0'), report), -3);
  ASSERT_EQ(k7cmd::DecodeReportNoCard(std::string(440, '1'), report), 0);
  EXPECT_EQ(report.size(), 440u);
}

}  // namespace
