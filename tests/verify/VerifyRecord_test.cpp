// The verification record, the backup summary and the backup upload frames
// without the databases: the collector's lists turned into what is stored
// and noticed, and the frames of the backup invoices field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "time/DateTime.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "verify/VerifyRecord.h"

namespace {

using base::text::Gbk;
using desk::BackupInvoice;
using desk::BackupLine;

// Feeds hand-made collector summaries and backup invoices to the functions that build the
// verification record, the backup frame and the backup summary, and compares the results as exact
// text. Small helpers write the fixed-width hexadecimal lists, so a test can state its numbers
// plainly. One summary whose counters and lists agree is the starting point for the record tests,
// which change a single part of it to reach an edge case. Amounts are whole fen throughout.
TDateTime Day(int y, int m, int d) {
  TDateTime t = 0;
  base::time::EncodeDate(y, m, d, t);
  return t;
}

// One roll entry: code (20 digits), first and last number in hex.
std::string Roll(const std::string& code20, uint32_t first, uint32_t last) {
  // An entry is 36 characters: 20 for the code and 8 for each number. Numbers 0x0A to 0x11 end it
  // with 0000000A00000011.
  return code20 + base::text::UIntHex(first, 8) + base::text::UIntHex(last, 8);
}

// An entry is 18 characters: number, kind and amount. Number 0x0F, kind 2 and 5000 fen give
// 0000000F, 02 and 00001388. Kind 1 is a normal invoice, 2 a red-letter one and 3 a void.
std::string Entry(uint32_t number, int kind, uint32_t fen) {
  return base::text::UIntHex(number, 8) + base::text::UIntHex(static_cast<uint64_t>(kind), 2) +
         base::text::UIntHex(fen, 8);
}

// The counters must match the lists: RollCount 2 stands for the two rolls in EndNo, and RetreatNum
// 1 plus InvalidNum 2 for the first three entries of BeginNo. Counters and amounts are decimal
// text, while the lists are hexadecimal.
TInvTotData Summary() {
  TInvTotData d;
  d.BeginDate = Day(2026, 11, 1);
  d.EndDate = Day(2026, 11, 30);
  d.InvoiceNum = "5";
  d.RetreatNum = "1";
  d.InvalidNum = "2";
  d.InvoiceMoney = "123450";
  d.RetreatMoney = "5000";
  d.RollCount = "2";
  d.EndNo = Roll("00000000001100000001", 0x0A, 0x11) + Roll("00000000001100000002", 0x01, 0x02);
  // A red-letter invoice and two voids out of order, then the red-letter
  // invoice's original.
  d.BeginNo = Entry(0x0F, 2, 5000) + Entry(0x10, 3, 0) + Entry(0x0B, 3, 0) + Entry(0x0C, 1, 5000);
  return d;
}

TEST(VerifyRecord, StoresDecimalNumbersSortedListsAndTheNoticeRolls) {
  desk::VerifyRecord record;
  std::string error;
  ASSERT_TRUE(desk::BuildVerifyRecord(Summary(), record, error)) << error;
  EXPECT_EQ(record.row.Begin_Date, "2026-11-01");
  EXPECT_EQ(record.row.End_Date, "2026-11-30");
  // Only the first roll is kept here, still in the collector's hexadecimal form, although the
  // summary lists two.
  EXPECT_EQ(record.row.AllInvInfo, Roll("00000000001100000001", 0x0A, 0x11));
  EXPECT_EQ(record.row.InvoiceMoneyFen, 123450);
  EXPECT_EQ(record.row.RetreatMoneyFen, 5000);
  // Hexadecimal 0000000A is number 00000010.
  EXPECT_EQ(record.row.InvInfo, "00000010-00000017" + Gbk("、 ") + "00000001-00000002" + Gbk("、 "));
  // The notice keeps the 20-digit codes and turns the numbers into decimal, with nothing between
  // the parts.
  EXPECT_EQ(record.noticeRolls,
            "00000000001100000001"
            "00000010"
            "00000017"
            "00000000001100000002"
            "00000001"
            "00000002");
  // The original beside the red-letter invoice is no entry of its own, and
  // the void after it is not lost.
  ASSERT_EQ(record.entries.size(), 3u);
  // The order of record.entries is not part of the check, so a sorted copy goes to NumberTexts.
  // The voids then come out as 11 (0x0B) before 16 (0x10), although the list has them the other
  // way round.
  std::vector<desk::TmpInvInfoRow> sorted = record.entries;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.Inv_Info < b.Inv_Info; });
  std::string red, voids;
  desk::NumberTexts(sorted, red, voids);
  EXPECT_EQ(red, "00000015" + Gbk("、 "));
  EXPECT_EQ(voids, "00000011" + Gbk("、 ") + "00000016" + Gbk("、 "));
}

// The red-letter and void entries are the first RetreatNum + InvalidNum of
// the list; the originals after them are no entries of their own, whatever
// kind they carry, and a list with the originals first is read all the same.
TEST(VerifyRecord, RedAndVoidListTakesTheCountedEntriesNotTheOriginalsBesideThem) {
  const std::string red = Entry(0x0F, 2, 5000), void1 = Entry(0x10, 3, 0), void2 = Entry(0x0B, 3, 0);
  // All three lists hold the same red-letter invoice and two voids, so one set of expected texts
  // serves every case. Only the place and kind of the original, number 12 (0x0C), differ.
  const struct {
    const char* what;
    std::string list;
  } cases[] = {
      {"originals after, as normal invoices", red + void1 + void2 + Entry(0x0C, 1, 5000)},
      {"originals after, with the red-letter kind", red + void1 + void2 + Entry(0x0C, 2, 5000)},
      {"originals first", Entry(0x0C, 1, 5000) + red + void1 + void2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInvTotData d = Summary();
    d.BeginNo = c.list;
    desk::VerifyRecord record;
    std::string error;
    ASSERT_TRUE(desk::BuildVerifyRecord(d, record, error)) << error;
    ASSERT_EQ(record.entries.size(), 3u);
    std::vector<desk::TmpInvInfoRow> sorted = record.entries;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.Inv_Info < b.Inv_Info; });
    std::string reds, voids;
    desk::NumberTexts(sorted, reds, voids);
    EXPECT_EQ(reds, "00000015" + Gbk("、 "));
    EXPECT_EQ(voids, "00000011" + Gbk("、 ") + "00000016" + Gbk("、 "));
  }
}

TEST(VerifyRecord, ListsShorterThanTheirCountersAreRefusedBeforeStoring) {
  // Each case spoils one thing in a fresh summary. The lambdas capture nothing, so they convert to
  // a plain function pointer.
  struct Case {
    const char* what;
    void (*spoil)(TInvTotData&);
  } cases[] = {
      {"roll list short", [](TInvTotData& d) { d.RollCount = "3"; }},
      {"red/void list short", [](TInvTotData& d) { d.InvalidNum = "3"; }},
      {"list holds fewer voids than counted",
       [](TInvTotData& d) { d.BeginNo = Entry(0x0F, 2, 5000) + Entry(1, 1, 0) + Entry(2, 1, 0); }},
      {"counter no number", [](TInvTotData& d) { d.InvoiceNum = "5x"; }},
      {"entry not hex", [](TInvTotData& d) { d.BeginNo.replace(0, 2, "ZZ"); }},
      {"originals first with the red-letter kind: more red-letter entries than counted",
       [](TInvTotData& d) {
         // The first three entries hold two of the red-letter kind, while RetreatNum allows one.
         // The same original placed after the counted entries is accepted.
         d.BeginNo = Entry(0x0C, 2, 5000) + Entry(0x0F, 2, 5000) + Entry(0x10, 3, 0) + Entry(0x0B, 3, 0);
       }},
  };
  for (const Case& c : cases) {
    TInvTotData d = Summary();
    c.spoil(d);
    desk::VerifyRecord record;
    std::string error;
    EXPECT_FALSE(desk::BuildVerifyRecord(d, record, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Type 13 has two paper sizes, chosen by the flag. Types 8, 9 and 10 have no text and give an
// empty string.
TEST(VerifyRecord, KindTextsFollowTheTradeTypeAndTheSheet) {
  EXPECT_EQ(desk::VerifyKindText(3, false), Gbk("通用机打发票(平推210mm*139.7mm)"));
  EXPECT_EQ(desk::VerifyKindText(13, false), Gbk("通用机打发票(平推191mm*112mm)"));
  EXPECT_EQ(desk::VerifyKindText(13, true), Gbk("通用机打发票(平推190mm*101.6mm)"));
  for (int t : {8, 9, 10}) EXPECT_EQ(desk::VerifyKindText(t, false), "") << t;
}

TEST(BackupFrame, PacksTheIssueTimeAndTheCheckCode) {
  std::string hex;
  ASSERT_TRUE(desk::PackDateTimeHex("2012-07-15 10:15:00", hex));
  // The fields are packed as bits: year 12 shifted by 20, month 7 by 16, day 15 by 11, hour 10 by
  // 6, then minute 15. Seconds have no place in it.
  EXPECT_EQ(hex, "00C77A8F");
  // A day the calendar does not have is refused, not carried over into March.
  EXPECT_FALSE(desk::PackDateTimeHex("2012-02-30 10:15:00", hex));
  std::string error;
  // Without its dashes the code is 20 digits, split into two halves of ten. Each half is stored as
  // a four-byte number, here 1234567890 twice.
  ASSERT_TRUE(desk::CheckCodeToHex("1234-5678-9012-3456-7890", hex, error)) << error;
  EXPECT_EQ(hex, base::text::UIntHex(1234567890, 8) + base::text::UIntHex(1234567890, 8));
  // A half above 4294967295 does not fit its four bytes.
  EXPECT_FALSE(desk::CheckCodeToHex("9999-9999-9912-3456-7890", hex, error));
  EXPECT_NE(error.find("9999"), std::string::npos);
}

// The date has 30 seconds, yet the frame test expects the same packed value as for 10:15:00. Only
// kind 2 names an original invoice.
BackupInvoice Invoice(int64_t number, int kind, int64_t fen) {
  BackupInvoice inv;
  inv.Inv_No = "001100000001";
  inv.Invoice_NO = number;
  inv.Invoice_Type = kind;
  inv.Invoice_Date = "2012-07-15 10:15:30";
  inv.Invoice_MoneyFen = fen;
  inv.Check_Code = "1234-5678-9012-3456-7890";
  inv.Old_Inv_No = kind == 2 ? "00000100" : "";
  inv.Customer = Gbk("北河市某某公司");
  inv.UserName = Gbk("张三");
  return inv;
}

TEST(BackupFrame, CarriesTheRecordWithAnEmptyExtensionAndTheLinesInOrder) {
  BackupInvoice inv = Invoice(101, 2, -5000);
  inv.lines.push_back({"", "3", 1000, -3000, "01", ""});
  inv.lines.push_back({Gbk("餐费"), "1.250", 1600, -2000, "02", ""});
  std::string frame, error;
  ASSERT_TRUE(desk::BuildBackupFrame(inv, frame, error)) << error;
  // The body is 249 fixed bytes plus 93 for each line, here 435. Three bytes stand before it, the
  // AA and the two-byte length, and one byte follows it, so the frame has 439 bytes or 878 hex
  // characters.
  const size_t length = 249 + 93 * 2;
  ASSERT_EQ(frame.size(), 2 * (3 + length + 1));
  // Offsets and sizes are in bytes, counted from the start of the frame; each byte is two
  // characters.
  auto at = [&](size_t offset, size_t bytes) { return frame.substr(2 * offset, 2 * bytes); };
  EXPECT_EQ(at(0, 1), "AA");
  EXPECT_EQ(at(1, 2), base::text::UIntHex(length, 4));
  EXPECT_EQ(at(3, 4), "00C77A8F");
  EXPECT_EQ(at(7, 1), "02");
  EXPECT_EQ(at(8, 4), "00000065");
  // The amount is stored without its sign: -5000 fen becomes 5000, or 0x1388. The kind byte 02
  // above is what marks the invoice as red-letter.
  EXPECT_EQ(at(12, 4), "00001388");  // -50.00
  EXPECT_EQ(at(24, 4), "00000064");  // the original, number 100
  EXPECT_EQ(at(28, 10), "00000000001100000001");
  EXPECT_EQ(at(248, 1), "02");
  EXPECT_EQ(at(249, 3), "000000");  // no extension
  const size_t line1 = 3 + 249, line2 = line1 + 93;
  EXPECT_EQ(at(line1, 4), base::text::BytesToHex(Gbk("名称")));
  // This byte is the number of decimals in the quantity that follows. "3" is sent with two
  // decimals as 300, and "1.250" keeps its three as 1250.
  EXPECT_EQ(at(line1 + 80, 1), "02");
  EXPECT_EQ(at(line1 + 81, 3), base::text::UIntHex(300, 6));
  EXPECT_EQ(at(line1 + 88, 4), base::text::UIntHex(3000, 8));
  EXPECT_EQ(at(line2, 4), base::text::BytesToHex(Gbk("餐费")));
  EXPECT_EQ(at(line2 + 80, 1), "03");
  EXPECT_EQ(at(line2 + 81, 3), base::text::UIntHex(1250, 6));
  EXPECT_EQ(at(line2 + 84, 4), base::text::UIntHex(1600, 8));
}

TEST(BackupFrame, AValueTooBigForItsFieldStopsTheFrameNamingTheInvoice) {
  BackupInvoice inv = Invoice(102, 1, 100);
  // With two decimals 200000 becomes 20000000, above the three-byte limit of 16777215.
  inv.lines.push_back({Gbk("餐费"), "200000", 1, 100, "01", ""});  // 20000000 does not fit three bytes
  std::string frame, error;
  EXPECT_FALSE(desk::BuildBackupFrame(inv, frame, error));
  EXPECT_TRUE(frame.empty());
  EXPECT_NE(error.find("102"), std::string::npos);
}

// A roll ends at a gap in the numbers or a change of code. 101 and 102 form one roll whatever
// their kinds, 104 starts another after the gap, and 105 starts a third because its code differs.
TEST(BackupSummary, RollsOfConsecutiveNumbersAndTheRedAndVoidLists) {
  std::vector<BackupInvoice> invoices = {Invoice(101, 1, 1000), Invoice(102, 2, -5000), Invoice(104, 3, 0)};
  BackupInvoice other = Invoice(105, 1, 2000);
  other.Inv_No = "001100000002";
  invoices.push_back(other);
  const TInvTotData t = desk::BuildBackupInvTotal(invoices, Day(2026, 11, 1), Day(2026, 12, 16));
  EXPECT_EQ(t.InvoiceNum, "2");
  EXPECT_EQ(t.RetreatNum, "1");
  EXPECT_EQ(t.InvalidNum, "1");
  // Only the normal invoices count here: 1000 + 2000 fen. The red-letter 5000 is kept apart and
  // written without its sign.
  EXPECT_EQ(t.InvoiceMoney, "3000");
  EXPECT_EQ(t.RetreatMoney, "5000");
  EXPECT_EQ(t.RollCount, "3");
  EXPECT_EQ(t.EndNo, Roll("00000000001100000001", 101, 102) + Roll("00000000001100000001", 104, 104) +
                         Roll("00000000001100000002", 105, 105));
  EXPECT_EQ(t.BeginNo, Entry(102, 2, 5000) + Entry(104, 3, 0));
}

TEST(BackupSummary, ANumberStoredAsNormalAndAsVoidCountsOnceAsVoid) {
  // The void record of number 101 replaces the normal one, so its 1000 fen leave the sum and 500
  // remain. Numbers 101 and 102 still form one roll.
  const auto once = desk::OnePerNumber({Invoice(101, 1, 1000), Invoice(101, 3, 0), Invoice(102, 1, 500)});
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0].Invoice_Type, 3);
  const TInvTotData t = desk::BuildBackupInvTotal(once, Day(2026, 11, 1), Day(2026, 12, 16));
  EXPECT_EQ(t.InvoiceNum, "1");
  EXPECT_EQ(t.InvalidNum, "1");
  EXPECT_EQ(t.InvoiceMoney, "500");
  EXPECT_EQ(t.RollCount, "1");
}

}  // namespace
