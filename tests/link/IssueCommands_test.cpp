/*
 * Checks the payloads of issue and void requests, and the decoding of their answers, purely as hex
 * text with no link or simulator. Build turns an invoice into a payload, and At cuts fields out of
 * it by byte offset, two digits to a byte. Because payer and remarks vary in length, ExtOffset
 * works out where the parts behind the head begin. Unusable input to the issue builder must give
 * -7, and an answer that cannot be decoded to its end gives -3 but keeps the fields already read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "time/DateTime.h"
#include "commands/IssueCommands.h"
#include "commands/ReadBackCommands.h"
#include "text/Crc16.h"
#include "text/Gbk.h"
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

// Sub-account 2, payer length 1, remarks length 2, clerk 10, six texts of 10 and the line count 1
// make 76.
constexpr size_t kHeadFixedBytes = 76;  // the head without payer and remarks
// Name 80, a block of numbers 13, item code 4, product number 20, further text 30, unit 20 and
// discount 4 make 171.
constexpr size_t kLineBytes = 171;
constexpr size_t kExtBytes = 156;

// Gives midnight of the day. The result of EncodeDate is dropped, so pass only dates that exist.
TDateTime Date(int y, int m, int d) {
  TDateTime t = 0;
  base::time::EncodeDate(y, m, d, t);
  return t;
}

TInvoiceDTL Line(std::string money, std::string name = "Widget") {
  return k7test::LineBuilder(std::move(name), std::move(money)).ProductNo("P-1").Unit("pc");
}

// A valid starting point for both layouts: amount and date of the extended part convert as they
// stand. Tests then change single fields, so a refusal can be traced to the field changed.
TrecordIn Invoice(std::vector<TInvoiceDTL> lines) {
  return k7test::RecordInBuilder()
      .Lines(std::move(lines))
      .Set(&TrecordIn::UserDTLNO, "0")
      .Set(&TrecordIn::Customer, "Buyer")
      .Set(&TrecordIn::UserName, "Clerk")
      .Set(&TrecordIn::YBF, "0")
      .Set(&TrecordIn::RQ, "2024/03/09")
      .Build();
}

struct Built {
  int rc = 0;
  std::string hex;
};

// The day is passed in rather than read from the clock, which keeps the payloads the same on
// whatever day the tests run.
Built Build(const TrecordIn& in, IssueKind kind = IssueKind::Ordinary, LinkLayout layout = kPlain,
            TDateTime today = Date(2024, 5, 6)) {
  Built b;
  b.rc = k7cmd::BuildIssuePayload(in, kind, layout, today, b.hex);
  return b;
}

// Hex digits of `bytes` bytes from byte `offset` of a hex text.
std::string At(const std::string& hex, size_t offset, size_t bytes) { return hex.substr(offset * 2, bytes * 2); }

// A red-letter request puts 14 bytes in front, the original's number in 4 and its code in 10. The
// payer counts trimmed and the remarks untrimmed, as they are sent. In the plain layout there is
// no extended part, and this is where the first line starts.
size_t ExtOffset(const TrecordIn& in, IssueKind kind) {
  return (kind == IssueKind::RedLetter ? 14 : 0) + kHeadFixedBytes + base::text::TrimBlanks(in.Customer).size() +
         in.Memo.size();
}

// ---- issue requests ----

TEST(IssuePayload, HeadExtendedPartAndLinesFollowTheirLayout) {
  TrecordIn in = Invoice({Line("1234")});
  in.Customer = "  Buyer Ltd ";
  in.Memo = "  note ";
  in.UserDTLNO = "3";
  in.FromAddr = "From";
  in.MYFS = "Sea";
  in.YBF = "250";
  in.RQ = "2024/3/1";
  in.Lines[0].ItemCode = "AB";
  in.Lines[0].Discount = "5";
  Built b = Build(in, IssueKind::Ordinary, kMotorVehicle);
  ASSERT_EQ(b.rc, 0);
  // Payer trimmed behind its length, remarks untrimmed behind theirs.
  EXPECT_EQ(b.hex.substr(0, 6), "000309");
  EXPECT_EQ(At(b.hex, 3, 9), base::text::BytesToHex("Buyer Ltd"));
  EXPECT_EQ(At(b.hex, 12, 2), "0007");
  EXPECT_EQ(At(b.hex, 14, 7), base::text::BytesToHex("  note "));
  EXPECT_EQ(At(b.hex, 21, 10), TextHex("Clerk", 10));
  // The line count is the last byte of the head, directly before the extended part at 92.
  EXPECT_EQ(At(b.hex, 91, 1), "01");
  size_t ext = ExtOffset(in, IssueKind::Ordinary);
  // 76 fixed bytes, 9 for "Buyer Ltd" and 7 for the remarks with their blanks.
  ASSERT_EQ(ext, 92u);
  EXPECT_EQ(At(b.hex, ext, 60), TextHex("From", 60));
  EXPECT_EQ(At(b.hex, ext + 100, 4), "000000FA");
  // The date travels as its decimal digits, two to a byte, with month and day padded: 2024/3/1
  // becomes 20240301. The amount before it is binary, 250 being FA.
  EXPECT_EQ(At(b.hex, ext + 132, 4), "20240301");
  EXPECT_EQ(At(b.hex, ext + 136, 20), TextHex("Sea", 20));
  size_t line = ext + kExtBytes;
  EXPECT_EQ(At(b.hex, line, 80), TextHex("Widget", 80));
  // Quantity 1 takes three bytes and tax item 1 takes one; 4D2 is the amount 1234, which appears
  // twice.
  EXPECT_EQ(At(b.hex, line + 80, 13),
            "00"
            "000001"
            "01"
            "000004D2"
            "000004D2");
  // With this layout the item code is text padded with blanks. An ordinary request in the plain
  // layout refuses the same "AB", as the rejection table shows.
  EXPECT_EQ(At(b.hex, line + 93, 4), "41422020");
  EXPECT_EQ(At(b.hex, line + 167, 4), "00000005");
  EXPECT_EQ(b.hex.size(), (line + kLineBytes) * 2);
}

// The whole request of a one-line invoice, written out byte for byte: the
// line's product number at offset 97, its further text at 117 and its unit
// at 147, whatever the layout tables say.
TEST(IssuePayload, ALiteralRequestPinsTheLineOffsets) {
  TrecordIn in = Invoice({Line("100")});
  in.Customer = "AB";
  in.UserName = "U";
  in.Lines[0].ItemName = "N";
  in.Lines[0].ProductNo = "PRODUCT";
  in.Lines[0].DtlString2 = "SECOND";
  in.Lines[0].ItemUnit = "UNIT";
  Built b = Build(in);
  ASSERT_EQ(b.rc, 0);
  const std::string blanks10 = "20202020202020202020";
  const std::string head =
      "0000"
      "02"
      "4142"
      "0000"
      "55"
      "202020202020202020" +
      blanks10 + blanks10 + blanks10 + blanks10 + blanks10 + blanks10 + "01";
  // The zeros only reserve 79 bytes; the loop turns each pair into a blank (20), starting behind
  // the two digits of "N", so the name fills its 80 bytes.
  std::string line = "4E" + std::string(79 * 2, '0');
  for (size_t i = 2; i < line.size(); i += 2) line.replace(i, 2, "20");
  line +=
      "00"
      "000001"
      "01"
      "00000064"
      "00000064"
      "00000000";
  // Seven letters and 13 blanks fill 20 bytes, which takes the line from offset 97 to 117.
  line +=
      "50524F44554354"
      "20202020202020202020202020";                   // 97: PRODUCT
  line += "5345434F4E44" + std::string(24 * 2, '0');  // 117: SECOND
  // Only the last 48 digits, the 24 reserved bytes, become blanks; starting earlier would
  // overwrite SECOND. The unit below is padded the same way over 16 bytes.
  for (size_t i = line.size() - 48; i < line.size(); i += 2) line.replace(i, 2, "20");
  line += "554E4954" + std::string(16 * 2, '0');  // 147: UNIT
  for (size_t i = line.size() - 32; i < line.size(); i += 2) line.replace(i, 2, "20");
  line += "00000000";  // 167: discount
  // The literal's own lengths are checked first, so a slip in typing it shows here and not as a
  // wrong payload.
  ASSERT_EQ(head.size(), 78u * 2);
  ASSERT_EQ(line.size(), kLineBytes * 2);
  EXPECT_EQ(b.hex, head + line);
  EXPECT_EQ(At(line, 97, 7), base::text::BytesToHex("PRODUCT"));
  EXPECT_EQ(At(line, 117, 6), base::text::BytesToHex("SECOND"));
  EXPECT_EQ(At(line, 147, 4), base::text::BytesToHex("UNIT"));
}

TEST(IssuePayload, RedLetterCarriesTheOriginalAndItsOwnCrc) {
  // A name of blanks is accepted for a red-letter invoice, though an ordinary one is refused for
  // it.
  TrecordIn in = Invoice({Line("100", "   ")});
  in.OldInvNo = "501";
  in.OldInvCode = "123456789012";
  in.IssueFlag = "01";
  Built b = Build(in, IssueKind::RedLetter);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(At(b.hex, 0, 4), "000001F5");
  // The twelve digits are padded on the left with zeros to 20, which pack into ten bytes.
  EXPECT_EQ(At(b.hex, 4, 10), "00000000123456789012");
  // A blank name goes as blanks; no flag byte; the CRC closes the payload.
  size_t line = ExtOffset(in, IssueKind::RedLetter);
  EXPECT_EQ(At(b.hex, line, 80), TextHex("", 80));
  std::string body = b.hex.substr(0, b.hex.size() - 4);
  // The exact length proves that the issue flag set above added no byte between the lines and the
  // CRC.
  EXPECT_EQ(body.size(), (line + kLineBytes) * 2);
  EXPECT_EQ(b.hex.substr(body.size()), base::text::CrcHex(body));
}

TEST(IssuePayload, RequestsThatCannotBeBuiltAreRejected) {
  struct Case {
    const char* name;
    // Applied to a valid invoice of two lines, so rows may spoil either line.
    std::function<void(TrecordIn&)> spoil;
    IssueKind kind;
  } cases[] = {
      {"line count not digits", [](TrecordIn& r) { r.LineCount = "1a"; }, IssueKind::Ordinary},
      {"line count 0", [](TrecordIn& r) { r.LineCount = "0"; }, IssueKind::Ordinary},
      {"more lines counted than given", [](TrecordIn& r) { r.LineCount = "3"; }, IssueKind::Ordinary},
      {"amount empty", [](TrecordIn& r) { r.Lines[0].ItemMoney = ""; }, IssueKind::Ordinary},
      {"tax item not digits", [](TrecordIn& r) { r.Lines[1].TaxItemIndex = "x"; }, IssueKind::Ordinary},
      {"quantity with a blank", [](TrecordIn& r) { r.Lines[0].ItemNum = "1 "; }, IssueKind::Ordinary},
      {"blank item name", [](TrecordIn& r) { r.Lines[1].ItemName = "  "; }, IssueKind::Ordinary},
      {"item code no number", [](TrecordIn& r) { r.Lines[0].ItemCode = "AB"; }, IssueKind::Ordinary},
      {"sub-account no number", [](TrecordIn& r) { r.UserDTLNO = ""; }, IssueKind::Ordinary},
      {"original number no number", [](TrecordIn& r) { r.OldInvNo = "x"; }, IssueKind::RedLetter},
      // Fields too small for their value would shift every byte after them.
      {"quantity beyond 3 bytes", [](TrecordIn& r) { r.Lines[0].ItemNum = "16777216"; }, IssueKind::Ordinary},
      {"tax item beyond 1 byte", [](TrecordIn& r) { r.Lines[0].TaxItemIndex = "256"; }, IssueKind::Ordinary},
      {"negative discount", [](TrecordIn& r) { r.Lines[0].Discount = "-1"; }, IssueKind::Ordinary},
      {"negative decimals", [](TrecordIn& r) { r.Lines[0].NumDec = "-2"; }, IssueKind::Ordinary},
      {"sub-account beyond 2 bytes", [](TrecordIn& r) { r.UserDTLNO = "65536"; }, IssueKind::Ordinary},
      {"original number beyond 4 bytes", [](TrecordIn& r) { r.OldInvNo = "4294967296"; }, IssueKind::RedLetter},
      {"original code of 21 digits", [](TrecordIn& r) { r.OldInvCode = std::string(21, '1'); }, IssueKind::RedLetter},
      {"original code with a letter", [](TrecordIn& r) { r.OldInvCode = "12345A"; }, IssueKind::RedLetter},
      {"payer beyond 255 bytes", [](TrecordIn& r) { r.Customer = std::string(256, 'c'); }, IssueKind::Ordinary},
      // Two full amounts wrap to a small number in 32 bits.
      {"amounts beyond the invoice ceiling",
       [](TrecordIn& r) { r.Lines[0].ItemMoney = r.Lines[1].ItemMoney = "4294967295"; }, IssueKind::Ordinary},
      {"amounts summing to 2^32",
       [](TrecordIn& r) {
         // Each amount fits its four bytes, but the sum is 4294967296, which is 0 in 32 bits: the
         // total has to be formed in a wider type to be caught.
         r.Lines[0].ItemMoney = "4294967295";
         r.Lines[1].ItemMoney = "1";
       },
       IssueKind::Ordinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrecordIn in = Invoice({Line("100"), Line("200")});
    c.spoil(in);
    Built b = Build(in, c.kind);
    EXPECT_EQ(b.rc, -7);
    // A refusal must leave no half-built payload that a caller could send.
    EXPECT_TRUE(b.hex.empty());
  }
}

TEST(IssuePayload, ExtendedFieldsThatDoNotConvertAreRejected) {
  struct Case {
    const char* name;
    std::string ybf;
    std::string rq;
    IssueKind kind;
  } cases[] = {
      {"amount no number", "x", "2024/03/09", IssueKind::Ordinary},
      {"amount beyond a signed 4-byte field", "2147483648", "2024/03/09", IssueKind::Ordinary},
      {"red-letter amount beyond 4 bytes", "-4294967296", "2024/03/09", IssueKind::RedLetter},
      {"date that does not exist", "0", "2024/02/30", IssueKind::Ordinary},
      {"date in another form", "0", "20240309", IssueKind::Ordinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrecordIn in = Invoice({Line("100")});
    in.YBF = c.ybf;
    in.RQ = c.rq;
    // The layout with the extended part is needed, since these two fields travel there. 2147483648
    // is one more than a signed field of four bytes can hold.
    EXPECT_EQ(Build(in, c.kind, kMotorVehicle).rc, -7);
  }
}

TEST(IssuePayload, TextsAreCutWithoutSplittingADoubleByteCharacter) {
  const std::string han = base::text::Gbk("汉");  // two bytes
  ASSERT_EQ(han.size(), 2u);
  // In the first row 40 characters fill the 80 bytes exactly and the 41st is dropped. In the
  // second, 79 letters leave one byte, too little for a character of two, so a blank takes its
  // place.
  struct Case {
    const char* name;
    std::string text;
    std::string expectedBytes;
  } cases[] = {
      {"41 characters into 80 bytes",
       [&] {
         std::string s;
         for (int i = 0; i < 41; ++i) s += han;
         return s;
       }(),
       [&] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += han;
         return s;
       }()},
      {"a character across the last byte", std::string(79, 'a') + han, std::string(79, 'a') + " "},
      {"single bytes cut at the width", std::string(85, 'b'), std::string(80, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrecordIn in = Invoice({Line("100", c.text)});
    Built b = Build(in);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(At(b.hex, ExtOffset(in, IssueKind::Ordinary), 80), base::text::BytesToHex(c.expectedBytes));
  }
}

TEST(IssuePayload, WriteRecordTakesANegativeAmountAsTheSignedFieldTheReadBackReads) {
  TrecordIn in = Invoice({Line("100")});
  in.YBF = "-1500";
  Built b = Build(in, IssueKind::Ordinary, kMotorVehicle);
  ASSERT_EQ(b.rc, 0);
  // The field holds the two's complement: 4294967296 less 1500 is 4294965796, or FFFFFA24.
  EXPECT_EQ(At(b.hex, ExtOffset(in, IssueKind::Ordinary) + 100, 4), "FFFFFA24");
}

// ---- answers ----

std::string RecordOutHex(std::string dateTime = "20240309121545") {
  // The answer is laid out as card number 8 bytes, name 200, tax number 20, check code 8, date and
  // time 7, invoice code 10 and invoice number 4. Both texts are filled up with zero bytes, which
  // the decoder must strip.
  std::string hex = "123456789ABCDEF0";
  hex += base::text::BytesToHex(std::string("Comp") + std::string(196, '\0'));
  hex += base::text::BytesToHex(std::string("TAX1") + std::string(16, '\0'));
  hex += "0000007B000011D7" + dateTime + "00000000123456789012" + "000001F5";
  return hex;
}

TEST(IssueAnswer, RecordOutIsDecodedFieldByField) {
  TrecordOut out;
  ASSERT_EQ(k7cmd::DecodeRecordOut(RecordOutHex(), out), 0);
  EXPECT_EQ(out.CardNo, "123456789ABCDEF0");
  EXPECT_EQ(out.CompName, "Comp");
  EXPECT_EQ(out.TaxNo, "TAX1");
  // Each half of the check code becomes ten decimal digits with leading zeros: 7B is 0000000123
  // and 11D7 is 0000004567.
  EXPECT_EQ(out.CheckCode, "00000001230000004567");
  TDateTime expected = 0;
  ASSERT_TRUE(base::time::EncodeDateTime(2024, 3, 9, 12, 15, 45, expected));
  EXPECT_DOUBLE_EQ(out.InvDateTime, expected);
  EXPECT_EQ(out.InvCode, "00000000123456789012");
  EXPECT_EQ(out.InvNo, "501");
}

TEST(IssueAnswer, ADateTimeThatDoesNotExistKeepsTheFieldsBeforeIt) {
  TrecordOut out;
  EXPECT_EQ(k7cmd::DecodeRecordOut(RecordOutHex("20240230121545"), out), -3);
  EXPECT_EQ(out.CheckCode, "00000001230000004567");
  // Fields are stored as they are decoded, so the number, which lies behind the bad date, stays
  // empty while the check code is kept.
  EXPECT_EQ(out.InvNo, "");
}

// A short answer used to empty the name and tax number it never reached.
TEST(IssueAnswer, ShortAnswerKeepsTheFieldsItNeverReached) {
  const std::string whole = RecordOutHex();
  struct Case {
    const char* name;
    // Card number, name and tax number take 16, 400 and 40 digits. With 16 + 100 digits the name
    // has only 50 of its 200 bytes, so it counts as not reached.
    size_t digits;  // of the answer that arrived
    bool hasCard, hasName, hasTaxNo;
  } cases[] = {
      {"only part of the card number", 10, false, false, false},
      {"card number, name cut", 16 + 100, true, false, false},
      {"card and name, tax number cut", 16 + 400 + 8, true, true, false},
      {"all three, check code cut", 16 + 400 + 40 + 4, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrecordOut out;
    // Old values are put in first, since with empty fields a kept value would look the same as an
    // erased one.
    out.CardNo = "old card";
    out.CompName = "old name";
    out.TaxNo = "old tax";
    EXPECT_EQ(k7cmd::DecodeRecordOut(whole.substr(0, c.digits), out), -3);
    EXPECT_EQ(out.CardNo, c.hasCard ? "123456789ABCDEF0" : "old card");
    EXPECT_EQ(out.CompName, c.hasName ? "Comp" : "old name");
    EXPECT_EQ(out.TaxNo, c.hasTaxNo ? "TAX1" : "old tax");
  }
}

TEST(VoidRequests, NumbersAndCodesMustFitTheirFields) {
  struct Case {
    const char* name;
    std::string code;
    std::string number;
    bool builds;
  } cases[] = {
      {"twelve-digit code", "123456789012", "501", true},
      {"number with a blank", "123456789012", "50 1", false},
      {"empty number", "123456789012", "", false},
      {"number beyond 4 bytes", "123456789012", "4294967296", false},
      {"code of 21 digits", std::string(21, '9'), "1", false},
      {"code with a letter", "12345678901A", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hex;
    EXPECT_EQ(k7cmd::BuildCodeNumberPayload(c.code, c.number, hex), c.builds);
    if (c.builds) {
      // The code fills ten bytes with zeros on the left, and 501 follows as 1F5 in four.
      EXPECT_EQ(hex, "00000000123456789012000001F5");
    }
  }
  std::string hex;
  ASSERT_TRUE(k7cmd::BuildVoidBlankPayload("501", "admin", hex));
  // Voiding a blank invoice sends no code, only the number and the user's name padded to ten
  // bytes.
  EXPECT_EQ(hex, "000001F5" + TextHex("admin", 10));
}

TEST(VoidAnswers, VoidListEntriesAreDecodedInOrder) {
  TInvDatas data;
  // Five leftover entries from an earlier use; decoding must cut the list down to the two that
  // arrive.
  data.Items.resize(5);
  // Two bytes of count, then 21 bytes per entry: code 10, number 4, date and time 7.
  std::string hex = "0002";
  hex +=
      "00000000123456789012"
      "000001F5"
      "20240309121545";
  hex +=
      "00000000123456789012"
      "000001F6"
      "20240310080000";
  ASSERT_EQ(k7cmd::DecodeVoidList(hex, data), 0);
  EXPECT_EQ(data.Count, 2);
  ASSERT_EQ(data.Items.size(), 2u);
  EXPECT_EQ(data.Items[1].InvCode, "00000000123456789012");
  EXPECT_EQ(data.Items[1].InvNo, "502");
  // The value counts days, so eight o'clock adds 8/24 to midnight.
  EXPECT_DOUBLE_EQ(data.Items[1].InvDateTime, Date(2024, 3, 10) + 8 / 24.0);
  EXPECT_EQ(data.Items[1].InvKind, "");

  std::string checkCode;
  TDateTime at = 0;
  // The check code is built as in an issue answer, and the seven bytes of date and time follow it
  // directly.
  ASSERT_EQ(k7cmd::DecodeVoidBlankAnswer("0000007B000011D7"
                                         "20240309121545",
                                         checkCode, at),
            0);
  EXPECT_EQ(checkCode, "00000001230000004567");
}

}  // namespace
