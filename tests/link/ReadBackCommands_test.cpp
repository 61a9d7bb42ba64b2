/*
 * Checks how invoice requests are built and how the collector's answers are decoded, working on
 * hex text alone, without a link. RecordBytes lays out one invoice record field by field, Records
 * puts a count byte in front, and Decode hands the result to the decoder; BuildIssue goes the
 * other way, from an issue record to the request's hex. Offsets are counted in bytes and doubled,
 * since two digits make a byte. Decoding records gives 0 on success, -1 for text that is not hex
 * and -3 for data that is too short or holds an impossible time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "time/DateTime.h"
#include "commands/FieldCodec.h"
#include "commands/IssueCommands.h"
#include "commands/ReadBackCommands.h"
#include "commands/TradeTypeCommands.h"
#include "text/HexText.h"
#include "InvoiceBuilder.h"
#include "CommandTestData.h"

namespace {

using k7test::kMotorVehicle;
using k7test::kPlain;
using k7test::kPlainExtended;
using k7test::TextHex;

using k7cmd::IssueKind;
using k7cmd::LinkLayout;

// The width is given in bytes and doubled for the digits, so NumHex(100, 4) is 00000064.
std::string NumHex(uint64_t value, int bytes) { return base::text::UIntHex(value, bytes * 2); }

TDateTime DateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  TDateTime t = 0;
  base::time::EncodeDateTime(y, mo, d, h, mi, s, t);
  return t;
}

// A line takes 171 bytes: 80 for the name, 1 for the decimals, 3 for the quantity, 1 for the tax
// item, 4 each for price and amount, 4 for the item code, then texts of 20, 30 and 20 bytes and 4
// for the discount. The item code therefore starts at byte 93, an offset the issue tests use too.
std::string LineHex(std::string_view name, uint32_t money, std::string itemCode = "00000000") {
  return TextHex(name, 80) + "02" + "0003E8" + "01" + NumHex(money, 4) + NumHex(money, 4) + itemCode +
         TextHex("P-1", 20) + TextHex("", 30) + TextHex("pc", 20) + "00000007";
}

// The extended part takes 156 bytes: 60 + 40 for the addresses, 4 for the amount, 8 + 20 for two
// texts, 4 for the date and 20 for a last text. The amount is thus at byte 100 and the date at
// byte 132. The default FFFFFA24 is -1500 in two's complement.
std::string ExtHex(std::string rqDigits = "20240301", std::string ybf = "FFFFFA24") {
  return TextHex("From", 60) + TextHex("To", 40) + ybf + TextHex("USD", 8) + TextHex("HT-9", 20) + rqDigits +
         TextHex("Sea", 20);
}

// One invoice record as the collector sends it, in hex.
struct RecordBytes {
  // Year, month, day, hour and minute in 12, 4, 5, 5 and 6 bits: 7E8 is 2024, 3 is March, and 4B0F
  // splits into 01001, 01100 and 001111, which are 9, 12 and 15. The seconds travel apart from it,
  // in sec, as BCD.
  std::string time = "7E834B0F";
  std::string number = "00000501";
  std::string kind = "01";
  std::string money = "00000064";
  // Two 4-byte halves, 0x7B = 123 and 0x11D7 = 4567; decoded, each becomes ten decimal digits.
  std::string check = "0000007B000011D7";
  std::string oldNo = "00000321";
  std::string sec = "45";
  // 00 leaves the trade type to the layout given to Decode; 06 makes the record count as trade
  // type 6 even under a layout that says 0.
  std::string type = "00";
  std::string code = "00000000123456789012";
  std::string customer = "Buyer";
  std::string memo = "Note";
  std::string user = "Clerk";
  std::string userDtl = "0003";
  // Must be filled for a layout with the extended part: the decoder then expects 156 bytes here,
  // even if the trade type is 0 and it only skips them.
  std::string ext;
  std::vector<std::string> lines = {LineHex("Widget", 100)};

  std::string Hex() const {
    // These fixed fields fill 37 bytes, so the payer's length byte is at offset 37. The line count
    // is at 110 plus the lengths of payer and remarks. The tests that damage a record count on
    // both offsets, so a change of a field's width moves them.
    std::string h = time + number + kind + money + check + oldNo + sec + type + code;
    h += NumHex(customer.size(), 1) + base::text::BytesToHex(customer);
    h += NumHex(memo.size(), 2) + base::text::BytesToHex(memo);
    h += TextHex(user, 10) + TextHex("ID-1", 20) + TextHex("S9", 20) + TextHex("S10", 20);
    h += NumHex(lines.size(), 1) + userDtl + ext;
    for (const std::string& l : lines) h += l;
    return h + "00";  // the byte that closes every record
  }
};

// A countByte of 0 or more replaces the true count, which lets a test send a count that disagrees
// with the records behind it.
std::string Records(std::initializer_list<RecordBytes> records, int countByte = -1) {
  std::string hex = NumHex(countByte < 0 ? records.size() : static_cast<size_t>(countByte), 1);
  for (const RecordBytes& r : records) hex += r.Hex();
  return hex;
}

int Decode(const std::string& dataHex, TInvDatas& data, LinkLayout layout = kPlain) {
  return k7cmd::DecodeInvoiceRecords(dataHex, layout, data);
}

TInvoiceDTL IssueLine(std::string money) { return k7test::LineBuilder("Widget", std::move(money)); }

TrecordIn IssueRecord(std::vector<TInvoiceDTL> lines) {
  return k7test::RecordInBuilder()
      .Lines(std::move(lines))
      .Set(&TrecordIn::UserDTLNO, "0")
      .Set(&TrecordIn::Customer, "Buyer")
      .Set(&TrecordIn::YBF, "0")
      .Set(&TrecordIn::RQ, "2024/03/09")
      .Build();
}

int BuildIssue(const TrecordIn& in, std::string& hex, IssueKind kind = IssueKind::Ordinary,
               LinkLayout layout = kPlain) {
  // The fixed 6 May 2024 is passed as today's date, so a request that carries today can be
  // compared with 20240506 on any day.
  return k7cmd::BuildIssuePayload(in, kind, layout, DateTime(2024, 5, 6), hex);
}

// Byte offset of the first line (or the extended part) of a request.
size_t AfterHead(const TrecordIn& in) { return 76 + base::text::TrimBlanks(in.Customer).size() + in.Memo.size(); }

// ---- the edge cases of issuing and read-back, one row each ----

TEST(InvoiceRecordEdgeCases, EachBehavesAsLaidDown) {
  struct Case {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a single line of amount 0 is refused; 100 and 0 are accepted",
       [] {
         std::string hex;
         EXPECT_EQ(BuildIssue(IssueRecord({IssueLine("0")}), hex), -7);
         EXPECT_EQ(BuildIssue(IssueRecord({IssueLine("100"), IssueLine("0")}), hex), 0);
       }},
      {"line count 2 with three lines sends two",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1"), IssueLine("2"), IssueLine("3")});
         in.LineCount = "2";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex), 0);
         // LineCount decides how many lines go out, not the size of Lines: two lines of 171 bytes
         // follow the head and the third is left out.
         EXPECT_EQ(hex.size(), (AfterHead(in) + 2 * 171) * 2);
       }},
      {"payer length counts the trimmed name",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.Customer = "  AB ";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex), 0);
         // Byte 2 of the request is the payer's length. The blanks are trimmed before counting, so
         // five characters give 02 and then 41 42.
         EXPECT_EQ(hex.substr(4, 6), "024142");
       }},
      {"empty remarks: two zero length bytes and nothing more",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.Customer = "";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex), 0);
         // One length byte for the payer and two for the remarks, all zero. With both texts empty
         // the next field, a text of 10 bytes, starts at byte 5.
         EXPECT_EQ(hex.substr(4, 6), "000000");
         EXPECT_EQ(hex.substr(10, 20), TextHex("", 10));
       }},
      {"IssueFlag 01 and 02 add 00 and 02; 0, 2 and empty add nothing",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         // The length of a request without a flag byte, in digits: the head and one line. What
         // substr returns from there on is exactly what the flag added.
         size_t bare = (AfterHead(in) + 171) * 2;
         for (auto [flag, tail] : {std::pair{"01", "00"}, {"02", "02"}, {"0", ""}, {"2", ""}, {"", ""}}) {
           in.IssueFlag = flag;
           std::string hex;
           ASSERT_EQ(BuildIssue(in, hex), 0);
           EXPECT_EQ(hex.substr(bare), tail) << flag;
         }
       }},
      {"item code: two letters for trade type 6, 0 as four zero bytes otherwise",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.Lines[0].ItemCode = "AB";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex, IssueKind::Ordinary, kMotorVehicle), 0);
         // The extended part's 156 bytes lie between the head and the lines, and the code is 93
         // bytes into the line. Two letters are filled up with two blanks to the field's 4 bytes.
         EXPECT_EQ(hex.substr((AfterHead(in) + 156 + 93) * 2, 8), "41422020");
         in.Lines[0].ItemCode = "0";
         ASSERT_EQ(BuildIssue(in, hex), 0);
         EXPECT_EQ(hex.substr((AfterHead(in) + 93) * 2, 8), "00000000");
       }},
      {"trade type 0 on an extended collector sends amount 0 and today",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.YBF = "777";
         in.RQ = "not a date";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex, IssueKind::Ordinary, kPlainExtended), 0);
         // The record's 777 and its unreadable date are neither sent nor refused, because trade
         // type 0 does not use these fields. They still have to be filled, since the layout fixes
         // their place.
         EXPECT_EQ(hex.substr((AfterHead(in) + 100) * 2, 8), "00000000");
         EXPECT_EQ(hex.substr((AfterHead(in) + 132) * 2, 8), "20240506");
       }},
      {"a red-letter amount of -1500 goes as its size",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.OldInvNo = "1";
         in.YBF = "-1500";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex, IssueKind::RedLetter, kMotorVehicle), 0);
         // A red-letter request has 14 more bytes in front, which shifts every later offset. The
         // sign is dropped on the way out: 1500 is 0x5DC. Read-back differs, as there the same
         // field is signed.
         EXPECT_EQ(hex.substr((14 + AfterHead(in) + 100) * 2, 8), "000005DC");
       }},
      {"a 12-digit original code is led by eight zeros",
       [] {
         TrecordIn in = IssueRecord({IssueLine("1")});
         in.OldInvNo = "1";
         in.OldInvCode = "144001900111";
         std::string hex;
         ASSERT_EQ(BuildIssue(in, hex, IssueKind::RedLetter), 0);
         // The code fills bytes 4 to 13 of the request. Its 10 bytes hold 20 digits, so a 12-digit
         // code is padded on the left.
         EXPECT_EQ(hex.substr(8, 20), "00000000144001900111");
       }},
      {"tax-control halves 123 and 4567", [] { EXPECT_EQ(k7cmd::CheckCodeText(123, 4567), "00000001230000004567"); }},
      {"an empty void list",
       [] {
         TInvDatas data;
         // The void list has a count of two bytes, where invoice records have one.
         ASSERT_EQ(k7cmd::DecodeVoidList("0000", data), 0);
         EXPECT_EQ(data.Count, 0);
         EXPECT_TRUE(data.Items.empty());
       }},
      {"a void number with a blank is refused",
       [] {
         std::string hex;
         EXPECT_FALSE(k7cmd::BuildVoidBlankPayload("50 1", "admin", hex));
       }},
      {"the count byte alone: no records, the list left alone",
       [] {
         TInvDatas data;
         data.Count = 9;
         data.Items.resize(3);
         EXPECT_EQ(Decode("00", data), 0);
         EXPECT_EQ(data.Count, 0);
         // Only Count is reset here, so a caller has to go by Count and not by the size of Items.
         EXPECT_EQ(data.Items.size(), 3u);
       }},
      {"a count byte that lies: three said, two there, two decoded",
       [] {
         TInvDatas data;
         // The decoder reads records until the data ends and reports how many it found. A count
         // byte of 3 or of 1 in front of two records gives 2 both times.
         EXPECT_EQ(Decode(Records({RecordBytes{}, RecordBytes{}}, 3), data), 0);
         EXPECT_EQ(data.Count, 2);
         EXPECT_EQ(data.Items.size(), 2u);
         EXPECT_EQ(Decode(Records({RecordBytes{}, RecordBytes{}}, 1), data), 0);
         EXPECT_EQ(data.Count, 2);
       }},
      {"payer and remarks empty: the drawer follows at offset 40",
       [] {
         RecordBytes r;
         r.customer = "";
         r.memo = "";
         std::string hex = Records({r});
         // 37 fixed bytes, 1 length byte for the payer and 2 for the remarks put the drawer at 40.
         // The 2 digits in front are the count byte.
         EXPECT_EQ(hex.substr(2 + 40 * 2, 20), TextHex("Clerk", 10));
         TInvDatas data;
         ASSERT_EQ(Decode(hex, data), 0);
         EXPECT_EQ(data.Items[0].Customer, "");
         EXPECT_EQ(data.Items[0].CustomerHex, "");
         EXPECT_EQ(data.Items[0].Memo, "");
         // Texts of fixed width keep their padding when decoded, unlike payer and remarks, which
         // bring their own length. Other tests trim such fields before comparing.
         EXPECT_EQ(data.Items[0].UserName, "Clerk     ");
       }},
      {"packed 7E 83 4B 0F with seconds 45 is 2024-03-09 12:15:45",
       [] {
         TInvDatas data;
         ASSERT_EQ(Decode(Records({RecordBytes{}}), data), 0);
         EXPECT_DOUBLE_EQ(data.Items[0].InvDateTime, DateTime(2024, 3, 9, 12, 15, 45));
         EXPECT_EQ(data.Items[0].InvTimeHex, "7E834B0F");
         EXPECT_EQ(data.Items[0].TimeSec, "45");
       }},
      {"tax-control bytes 00 00 00 7B 00 00 11 D7",
       [] {
         TInvDatas data;
         ASSERT_EQ(Decode(Records({RecordBytes{}}), data), 0);
         EXPECT_EQ(data.Items[0].CheckCode, "00000001230000004567");
         EXPECT_EQ(data.Items[0].CheckCodeHex, "0000007B000011D7");
       }},
      {"a red-letter record names its original; an ordinary one 0",
       [] {
         RecordBytes red;
         red.kind = "02";
         TInvDatas data;
         ASSERT_EQ(Decode(Records({red, RecordBytes{}}), data), 0);
         // Both records carry 321 in the same field; the kind byte 02 is what makes the decoder
         // report it.
         EXPECT_EQ(data.Items[0].OldInvNo, "00000321");
         EXPECT_EQ(data.Items[1].OldInvNo, "0");
       }},
      {"a void record's date on an extended collector",
       [] {
         RecordBytes v;
         v.kind = "03";
         v.ext = ExtHex("00000000");
         TInvDatas data;
         ASSERT_EQ(Decode(Records({v}), data, kMotorVehicle), 0);
         // Eight zeros in a void record come back as this fixed date, while digits that form no
         // date leave RQ empty in an ordinary record.
         EXPECT_EQ(data.Items[0].RQ, "1899/01/01");
         EXPECT_EQ(data.Items[0].FromAddr, "From" + std::string(56, ' '));
       }},
      {"trade type byte 00 on a trade type 6 collector",
       [] {
         RecordBytes r;
         r.ext = ExtHex();
         r.lines = {LineHex("Car", 100, "41422020"), LineHex("Fee", 5, "00000063")};
         TInvDatas data;
         ASSERT_EQ(Decode(Records({r}), data, kMotorVehicle), 0);
         EXPECT_EQ(data.Items[0].TradeType, "6");
         // The same 4 bytes are read in two ways: 41 42 20 20 comes back as letters with their
         // blanks, 00 00 00 63 as the number 99.
         EXPECT_EQ(data.Items[0].Lines[0].ItemCode, "AB  ");
         EXPECT_EQ(data.Items[0].Lines[1].ItemCode, "99");
       }},
      {"extended collector, trade type 0: the extra bytes are skipped",
       [] {
         RecordBytes r;
         r.ext = ExtHex();
         TInvDatas data;
         ASSERT_EQ(Decode(Records({r, r}), data, kPlainExtended), 0);
         EXPECT_EQ(data.Count, 2);
         // The second record proves the skip: if the first one's 156 bytes were not passed over in
         // full, everything behind them would be read at the wrong offset.
         EXPECT_EQ(data.Items[1].FromAddr, "");
         EXPECT_EQ(data.Items[1].Lines[0].ItemMoney, "100");
       }},
      {"invoice dates 20240301 and 20240331",
       [] {
         TDateTime first = 0, second = 0;
         ASSERT_EQ(k7cmd::DecodeInvoiceDates("2024030120240331", first, second), 0);
         EXPECT_DOUBLE_EQ(first, DateTime(2024, 3, 1));
         EXPECT_DOUBLE_EQ(second, DateTime(2024, 3, 31));
       }},
      {"use entries: 148 digits are two, 150 still two",
       [] {
         for (size_t digits : {148u, 150u}) {
           TInvUseData data;
           ASSERT_EQ(k7cmd::DecodeInvUseData(std::string(digits, '1'), data), 0);
           // An entry takes 74 digits, so 148 hold two. The 2 digits left over at 150 are too few
           // for a third entry and are ignored without an error.
           EXPECT_EQ(data.Count, 2);
           EXPECT_EQ(data.Items.size(), 2u);
         }
       }},
      {"usage totals with one roll, two red-letter and one void",
       [] {
         std::string hex =
             "20240301"
             "20240331"
             "00000005"
             "0002"
             "0001"
             "00002710"
             "000003E8"
             "0001";
         // The fixed fields end after 52 digits. The end number takes the next 36 and the begin
         // number all 90 behind it.
         hex += std::string(36, 'A') + std::string(90, 'B');
         TInvTotData info;
         info.InvCode = "kept";
         ASSERT_EQ(k7cmd::DecodeInvInfo(hex, info), 0);
         EXPECT_EQ(info.EndNo, std::string(36, 'A'));
         EXPECT_EQ(info.BeginNo, std::string(90, 'B'));
         EXPECT_EQ(info.RollCount, "1");
         EXPECT_EQ(info.RetreatNum, "2");
         EXPECT_EQ(info.InvoiceMoney, "10000");
         // The answer carries no invoice code, so the decoder must leave the value the caller put
         // there.
         EXPECT_EQ(info.InvCode, "kept");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside a row returns from that row's function only, so the rows after it
    // still run.
    c.check();
  }
}

// ---- read-back records ----

// An extended-part date that cannot be reformatted leaves only that date
// empty; the invoice is read whole and the read-back does not fail.
TEST(InvoiceRecords, ExtendedDateThatIsNoDateLeavesOnlyItsFieldEmpty) {
  // Month 13, digits that are not decimal, and 30 February.
  for (const char* digits : {"20241301", "FFFFFFFF", "20240230"}) {
    SCOPED_TRACE(digits);
    RecordBytes r;
    r.type = "06";
    r.ext = ExtHex(digits);
    r.lines = {LineHex("Car", 4000000, "41422020")};
    RecordBytes second = r;
    second.number = "00000502";
    second.ext = ExtHex();
    TInvDatas data;
    ASSERT_EQ(Decode(Records({r, second}), data, LinkLayout{6, true}), 0);
    ASSERT_EQ(data.Count, 2);
    EXPECT_EQ(data.Items[0].RQ, "");
    // This text lies behind the date, so reading it correctly shows that the bad date was still
    // passed over by its full 4 bytes. The second record confirms the same for the rest of the
    // invoice.
    EXPECT_EQ(base::text::TrimBlanks(data.Items[0].MYFS), "Sea");
    EXPECT_EQ(data.Items[1].RQ, "2024/03/01");
  }
}

TEST(InvoiceRecords, EveryFieldOfAnExtendedRecordIsDecoded) {
  RecordBytes r;
  r.type = "06";
  r.ext = ExtHex();
  r.lines = {LineHex("Car", 4000000, "41422020")};
  TInvDatas data;
  ASSERT_EQ(Decode(Records({r}), data, LinkLayout{6, true}), 0);
  ASSERT_EQ(data.Count, 1);
  const TInvPrtData& inv = data.Items[0];
  EXPECT_EQ(inv.InvNo, "00000501");
  EXPECT_EQ(inv.InvKind, "01");
  // Values are passed on as sent, with no sums or scaling: the total stays 100 although the line
  // below says 4000000, and the line's quantity stays 1000 although its decimals are 2.
  EXPECT_EQ(inv.InvMoney, "100");
  EXPECT_EQ(inv.InvCode, "00000000123456789012");
  EXPECT_EQ(inv.Customer, "Buyer");
  EXPECT_EQ(inv.CustomerHex, base::text::BytesToHex("Buyer"));
  EXPECT_EQ(inv.Memo, "Note");
  EXPECT_EQ(inv.UserNameHex, TextHex("Clerk", 10));
  EXPECT_EQ(base::text::TrimBlanks(inv.CustomerID), "ID-1");
  EXPECT_EQ(base::text::TrimBlanks(inv.String10), "S10");
  EXPECT_EQ(inv.LineCount, "1");
  EXPECT_EQ(inv.UserDTLNO, "3");
  EXPECT_EQ(base::text::TrimBlanks(inv.ToAddr), "To");
  EXPECT_EQ(inv.YBF, "-1500");
  EXPECT_EQ(base::text::TrimBlanks(inv.BZ), "USD");
  EXPECT_EQ(base::text::TrimBlanks(inv.HTNo), "HT-9");
  EXPECT_EQ(inv.RQ, "2024/03/01");
  // The last text of the part lies inside its 156 bytes.
  EXPECT_EQ(base::text::TrimBlanks(inv.MYFS), "Sea");
  ASSERT_EQ(inv.Lines.size(), 1u);
  const TInvoiceDTL& line = inv.Lines[0];
  EXPECT_EQ(base::text::TrimBlanks(line.ItemName), "Car");
  EXPECT_EQ(line.NumDec, "2");
  EXPECT_EQ(line.ItemNum, "1000");
  EXPECT_EQ(line.TaxItemIndex, "1");
  EXPECT_EQ(line.ItemMoney, "4000000");
  EXPECT_EQ(line.ItemPrice, "4000000");
  EXPECT_EQ(line.ItemCode, "AB  ");
  EXPECT_EQ(base::text::TrimBlanks(line.ProductNo), "P-1");
  EXPECT_EQ(base::text::TrimBlanks(line.ItemUnit), "pc");
  EXPECT_EQ(line.Discount, "7");
  // A line sent by the collector has just the 80-byte name, so nothing fills this field.
  EXPECT_EQ(line.ItemNameFull, "");
}

TEST(InvoiceRecords, ALaterDecodeLeavesNoFieldOfAnEarlierOne) {
  RecordBytes ext;
  ext.type = "06";
  ext.ext = ExtHex();
  TInvDatas data;
  // The layout says trade type 0, yet the extended fields are filled, because each record's own
  // type byte is 06.
  ASSERT_EQ(Decode(Records({ext, ext}), data, LinkLayout{0, true}), 0);
  ASSERT_EQ(data.Items[0].HTNo.empty(), false);
  RecordBytes plain;
  plain.ext = ExtHex();
  ASSERT_EQ(Decode(Records({plain}), data, LinkLayout{0, true}), 0);
  // The list shrinks from two entries to one, and the entry that is used again must lose its old
  // extended fields, since trade type 0 does not write them.
  ASSERT_EQ(data.Items.size(), 1u);
  EXPECT_EQ(data.Items[0].HTNo, "");
}

TEST(InvoiceRecords, DamagedRecordsFailWithTheirCode) {
  struct Case {
    const char* name;
    std::string hex;
    int expected;
    // Records decoded whole before the failure stay counted, so Count can be 1 although the call
    // fails.
    int count;
  } cases[] = {
      {"a time that does not exist",
       [] {
         RecordBytes r;
         // The month's four bits are D here, which is 13.
         r.time = "7E8D4B0F";
         return Records({r});
       }(),
       -3, 0},
      {"seconds not BCD",
       [] {
         RecordBytes r;
         r.sec = "4A";
         return Records({r});
       }(),
       -3, 0},
      {"second record's payer not hex",
       Records({RecordBytes{}}, 2) +
           [] {
             std::string h = RecordBytes{}.Hex();
             // Digit 80 belongs to byte 40, the payer's third letter: 37 fixed bytes, the length
             // byte and two letters come before it. The first record is intact and stays counted.
             h[80] = 'G';
             return h;
           }(),
       -1, 1},
      {"payer length beyond the data",
       [] {
         std::string h = Records({RecordBytes{}});
         // The 2 skips the count byte. A payer of 255 bytes leaves a single byte of this 294-byte
         // record, too few for the two length bytes of the remarks.
         h.replace(2 + 37 * 2, 2, "FF");
         return h;
       }(),
       -3, 0},
      {"line count beyond the data",
       [] {
         std::string h = Records({RecordBytes{}});
         // 5 and 4 are the lengths of Buyer and Note, so the line count is at byte 119. Nine lines
         // need 1539 bytes, but one line of 171 and the closing byte are all there is.
         h.replace(2 + (110 + 5 + 4) * 2, 2, "09");
         return h;
       }(),
       -3, 0},
      {"the last closing byte missing is no field missing",
       [] {
         std::string h = Records({RecordBytes{}});
         return h.substr(0, h.size() - 2);
       }(),
       0, 1},
      {"a stray byte behind the last record starts a record too short", Records({RecordBytes{}}) + "00", -3, 1},
      {"empty data", "", -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInvDatas data;
    EXPECT_EQ(Decode(c.hex, data), c.expected);
    EXPECT_EQ(data.Count, c.count);
  }
}

// Every answer is read at its fields' offsets: one cut short of a field that
// is read gives -3, never a read past its end; bytes behind the last field
// are not read, since the collector has acted on the command already.
TEST(AnswerLengths, TruncatedAnswersGiveMinusThreeAndTrailingBytesAreNotRead) {
  struct Case {
    const char* name;
    std::string valid;
    std::function<int(const std::string&)> decode;
    std::vector<size_t> wholeCuts;  // lengths in digits that end on a whole answer
  } cases[] = {
      {"invoice records",
       [] {
         RecordBytes r;
         r.ext = ExtHex();
         return Records({r, r});
       }(),
       [](const std::string& h) {
         TInvDatas d;
         return Decode(h, d, kPlainExtended);
       },
       [] {
         // The count byte alone, then the first record with or without its
         // closing byte, then the second without its own.
         RecordBytes r;
         r.ext = ExtHex();
         size_t record = r.Hex().size();
         return std::vector<size_t>{2, 2 + record - 2, 2 + record, 2 + 2 * record - 2};
       }()},
      {"issue answer",
       "123456789ABCDEF0" + std::string(440, '4') +
           "0000007B000011D7"
           "20240309121545" +
           std::string(20, '1') + "000001F5",
       [](const std::string& h) {
         TrecordOut o;
         return k7cmd::DecodeRecordOut(h, o);
       },
       {}},
      {"void answer",
       "0000007B000011D7"
       "20240309121545",
       [](const std::string& h) {
         std::string c;
         TDateTime t;
         return k7cmd::DecodeVoidBlankAnswer(h, c, t);
       },
       {}},
      {"void list",
       "0001" + std::string(20, '1') +
           "000001F5"
           "20240309121545",
       [](const std::string& h) {
         TInvDatas d;
         return k7cmd::DecodeVoidList(h, d);
       },
       {}},
      {"usage totals",
       "20240301"
       "20240331"
       "00000005"
       "0001"
       "0000"
       "00002710"
       "000003E8"
       "0001" +
           std::string(36 + 36, '1'),
       [](const std::string& h) {
         TInvTotData i;
         return k7cmd::DecodeInvInfo(h, i);
       },
       {}},
      {"invoices not reported",
       "0005",
       [](const std::string& h) {
         int32_t n;
         return k7cmd::DecodeNotRepNum(h, n);
       },
       {}},
      {"invoice dates",
       "2024030120240331",
       [](const std::string& h) {
         TDateTime a, b;
         return k7cmd::DecodeInvoiceDates(h, a, b);
       },
       {}},
      {"trade type",
       "45",
       [](const std::string& h) {
         uint8_t b;
         return k7cmd::DecodeTradeTypeByte(h, b);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.decode(c.valid), 0);
    // Cutting at every byte makes each field in turn the one that is short. The full length is
    // left out because it was decoded just above.
    for (size_t digits = 0; digits < c.valid.size(); digits += 2) {
      bool whole = std::find(c.wholeCuts.begin(), c.wholeCuts.end(), digits) != c.wholeCuts.end();
      ASSERT_EQ(c.decode(c.valid.substr(0, digits)), whole ? 0 : -3) << digits << " digits";
    }
    // A stray byte behind invoice records is the start of one more record.
    if (c.wholeCuts.empty()) {
      // Fixed answers ignore what follows their last field, whether it is one byte or four.
      // Invoice records are exempt, as the decoder goes on until the data ends.
      EXPECT_EQ(c.decode(c.valid + "A5"), 0);
      EXPECT_EQ(c.decode(c.valid + "A5A5A5A5"), 0);
    }
  }
}

// Every byte of a valid answer replaced by a few telling values: the decoder
// answers one of its codes and keeps its count within the list.
TEST(InvoiceRecords, ABytewiseSweepNeverLeavesTheListInconsistent) {
  RecordBytes r;
  r.ext = ExtHex();
  r.lines = {LineHex("A", 1), LineHex("B", 2)};
  // The first record has the extended part and the second has not, so no single layout fits both.
  // Even the bytes left unchanged are thus read out of step at some point.
  const std::string valid = Records({r, RecordBytes{}});
  for (size_t pos = 0; pos < valid.size(); pos += 2) {
    // 00 and FF drive lengths and counts to their ends, 03 turns a kind byte into a void record,
    // and GZ is not hex.
    for (const char* byte : {"00", "FF", "03", "GZ"}) {
      std::string hex = valid;
      hex.replace(pos, 2, byte);
      for (LinkLayout layout : {kPlain, kPlainExtended, kMotorVehicle}) {
        // The list must be new for each call: a decode that finds no record leaves old entries in
        // place, and the size check below would then fail.
        TInvDatas data;
        int rc = Decode(hex, data, layout);
        ASSERT_TRUE(rc == 0 || rc == -1 || rc == -3) << pos;
        // After a failure the list may be longer than Count, but never shorter, so a loop up to
        // Count stays inside it. Only success promises equal sizes.
        ASSERT_LE(static_cast<size_t>(data.Count), data.Items.size()) << pos;
        if (rc == 0) {
          ASSERT_EQ(static_cast<size_t>(data.Count), data.Items.size()) << pos;
        }
      }
    }
  }
}

// ---- requests of the read-back ----

TEST(ReadBackRequests, PayloadsAndTheirRefusals) {
  std::string hex;
  ASSERT_TRUE(k7cmd::BuildNumberRangePayload("501", "600", "144001900111", hex));
  EXPECT_EQ(hex,
            "000001F5"
            "00000258"
            "00000000144001900111");
  // The first has a letter O among its digits, the second is 2^32 and one too large for 4 bytes,
  // and the third has 21 digits where the code holds 20.
  EXPECT_FALSE(k7cmd::BuildNumberRangePayload("5O1", "600", "1", hex));
  EXPECT_FALSE(k7cmd::BuildNumberRangePayload("1", "4294967296", "1", hex));
  EXPECT_FALSE(k7cmd::BuildNumberRangePayload("1", "2", std::string(21, '1'), hex));

  // The time of day is dropped: 10 o'clock on the first day leaves no trace in the payload.
  ASSERT_TRUE(k7cmd::BuildDateRangePayload(DateTime(2024, 3, 1, 10), DateTime(2024, 3, 31), hex));
  EXPECT_EQ(hex, "2024030120240331");
  // A TDateTime is a floating-point count of days, so it can hold values that are no calendar
  // date, such as minus a billion or NaN. Both ends of the range are checked.
  EXPECT_FALSE(k7cmd::BuildDateRangePayload(-1e9, DateTime(2024, 3, 31), hex));
  EXPECT_FALSE(k7cmd::BuildDateRangePayload(DateTime(2024, 3, 1), std::nan(""), hex));

  // Each hex digit gets a byte of its own, padded on the left to 10 bytes: 501 becomes 05 00 01
  // and 5F becomes 05 0F. Eleven digits therefore do not fit and are refused, as is the letter G.
  ASSERT_TRUE(k7cmd::BuildPrintRangePayload("501", "5F", hex));
  EXPECT_EQ(hex,
            "00000000000000050001"
            "0000000000000000050F");
  EXPECT_FALSE(k7cmd::BuildPrintRangePayload("50G", "1", hex));
  EXPECT_FALSE(k7cmd::BuildPrintRangePayload("12345678901", "1", hex));
}

TEST(TradeTypeByte, TopBitsSelectTheExtendedLayout) {
  struct Case {
    uint8_t byte;
    int tradeType;
    // True only if the top two bits are 01; the low six are the trade type. 0x45 is 01 000101, so
    // extended and 5, while 0x85 is 10 000101, so 5 but not extended. 0xC0 has both bits set and
    // is not extended either.
    bool extLayout;
  } cases[] = {{0x45, 5, true}, {0x85, 5, false}, {0x06, 6, false}, {0x7F, 63, true}, {0xC0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    LinkLayout l = k7cmd::LayoutOfTradeTypeByte(c.byte);
    EXPECT_EQ(l.tradeType, c.tradeType);
    EXPECT_EQ(l.extLayout, c.extLayout);
  }
  // Only the low byte is sent, so 0x146 goes out as 46.
  EXPECT_EQ(k7cmd::TradeTypePayload(0x146), "46");
}

}  // namespace
