/*
 * Checks the record of an invoice's details in both directions: BuildDetailFrame makes the hex
 * frame for upload, and ParseNetData turns a download into a list of invoices. Upload tests build
 * a frame from ReadBack and let the simulator's decoder read it; some go on through EncodeDownload
 * and ParseNetData to get the invoice back. Other downloads start from Fixture, which takes its
 * lines in record order. On the full way round the lines change order twice: the record holds the
 * last one first, and parsing restores the invoice's order. Literals are UTF-8 and pass through
 * Gbk before they are compared.
 */
#include "taxserver/DetailRecord.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "InvoiceBuilder.h"
#include "SimDetailRecord.h"
#include "time/DateTime.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"
#include "HexBytes.h"

namespace {

using base::text::Gbk;
using base::text::TrimBlanks;

constexpr char kInvCode[] = "00000000144031900111";
// The leading zeros do not survive: the record holds the number 1234, and a download gives the
// text "1234".
constexpr char kInvNo[] = "00001234";
// 2024-03-09 12:15 in the collector's packed form.
constexpr uint32_t kPackedTime = 0x7E834B0F;

// Width counts bytes, not characters, so a GBK name of two characters gets six blanks for a width
// of 10. Longer text would be cut at the width, possibly inside a character.
std::string Padded(const std::string& gbk, size_t width) {
  std::string out = gbk;
  out.resize(width, ' ');
  return out;
}

// One invoice as the collector's read-back fills it, every extended field
// set to a text of its own so that a field landing in the wrong place shows.
TInvPrtData ReadBack(const std::string& kind, const std::string& tradeType, std::vector<TInvoiceDTL> lines) {
  TInvPrtData inv;
  // The digits read from the left: 7E8 is the year 2024 and 3 the month, and 4B0F holds day 9,
  // hour 12 and minute 15 in 5, 5 and 6 bits.
  inv.InvTimeHex = "7E834B0F";
  inv.InvCode = kInvCode;
  inv.InvNo = kInvNo;
  inv.InvKind = kind;
  inv.InvMoney = "123456";
  inv.CheckCode = "00000001230000004567";
  // The upload takes this hex form, while a download is compared with the decimal CheckCode, so
  // the two must agree: 7B is 123 and 11D7 is 4567.
  inv.CheckCodeHex = "0000007B000011D7";
  inv.OldInvNo = "0";
  inv.TradeType = tradeType;
  inv.Customer = Gbk("深圳市前海测试有限公司");
  inv.CustomerHex = base::text::BytesToHex(inv.Customer);
  inv.UserName = Gbk("张三");
  inv.UserNameHex = base::text::BytesToHex(Padded(inv.UserName, 10));
  inv.Memo = Gbk("备注一");
  inv.CustomerID = "91440300MA5DTEST01";
  inv.String9 = "S9-TEXT";
  inv.String10 = "S10-TEXT";
  inv.FromAddr = Gbk("上海港");
  inv.ToAddr = Gbk("汉堡港");
  // 300 appears as 0000012C in the extensions that carry it, a number of four bytes.
  inv.YBF = "300";
  inv.BZ = "USD";
  inv.HTNo = "HT-2024-0009";
  inv.RQ = "2024/03/09";
  inv.MYFS = "FOB";
  // The size is taken before lines is moved from on the next line; after the move it could not be
  // relied on.
  inv.LineCount = std::to_string(lines.size());
  inv.Lines = std::move(lines);
  return inv;
}

// Quantity 2500 with 3 decimals stands for 2.500. The amount comes from the caller and is not
// worked out from quantity and price, so each line can have one found on no other line.
TInvoiceDTL Line(const std::string& nameUtf8, const std::string& productNo, const std::string& moneyFen) {
  return k7test::LineBuilder(Gbk(nameUtf8), moneyFen)
      .Quantity("2500", "3")
      .PriceFen("48")
      .TaxItem("2")
      .ProductNo(productNo)
      .Spec("MODEL-" + productNo)
      .Unit(Gbk("千克"))
      .ItemCode("A1");
}

// count must lie from 0 to 3, the number of lines listed. Names, product numbers and amounts
// differ from line to line, so a swapped line shows.
std::vector<TInvoiceDTL> Lines(int count) {
  const std::vector<TInvoiceDTL> all = {Line("苹果", "P001", "100"), Line("香蕉", "P002", "2000"),
                                        Line("橙子", "P003", "30000")};
  return std::vector<TInvoiceDTL>(all.begin(), all.begin() + count);
}

using k7test::Bytes;

struct Built {
  bool ok = false;
  std::string frameHex;
  std::string error;
  std::vector<std::string> log;
};

// inv is not const because BuildDetailFrame writes the names it fills in back to it. The default
// lookup is empty, which is enough for invoices whose lines all have names.
Built Build(TInvPrtData& inv, const desk::TaxItemNameLookup& names = {}) {
  Built b;
  b.ok = desk::BuildDetailFrame(
      inv, names, [&](const std::string& line) { b.log.push_back(line); }, b.frameHex, b.error);
  return b;
}

// This uses EXPECT because ASSERT cannot be used in a function that returns a value. The test runs
// on after a failure, so callers that read a record check the size or use at() first.
std::vector<k7sim::SimDetailInvoice> Decode(const std::string& frameHex) {
  std::vector<k7sim::SimDetailInvoice> out;
  std::string error;
  EXPECT_TRUE(k7sim::DecodeDetailRecords(Bytes(frameHex), out, error)) << error;
  return out;
}

// --- One invoice of each extension type, built, decoded by the simulator
// and compared field for field, then downloaded back.

struct ExtCase {
  const char* name;
  const char* kind;
  const char* tradeType;
  int lineCount;
  k7sim::SimExtType extType;
  // The number of bytes stated in the frame's length field. The frame itself is four bytes longer,
  // with AA and the two length bytes among them.
  size_t length;
  std::vector<std::pair<std::string, std::string>> ext;  // expected texts, UTF-8
  // What ParseNetData gives back, which need not be the text that was uploaded: "1" returns as
  // "01".
  const char* downloadedTradeType;
};

// 78 letters, three GBK characters of two bytes each and TAIL make 88 bytes. The cut at 80 falls
// right after 长, so both parts hold whole characters.
const std::string kLongMemo = std::string(78, 'M') + Gbk("长备注") + "TAIL";

// Except for type 7, whose total is given whole, the lengths add up from 249 bytes, the extension
// and 93 bytes a line: type 4 with two lines has 249 + 356 + 186 = 791. Kind 03 wins over trade
// type 7 and gives a void record. Its downloaded "9" is the number the test hands to ParseNetData.
// Marks takes 20 bytes a line, last line first, hence the 16 blanks after P002.
const ExtCase kExtCases[] = {
    {"VoidWithoutLines", "03", "7", 0, k7sim::SimExtType::Void, 249, {}, "9"},
    {"TradeType4",
     "01",
     "4",
     2,
     k7sim::SimExtType::TradeType4,
     249 + 356 + 2 * 93,
     {{"FromAddr", "上海港"},
      {"ToAddr", "汉堡港"},
      {"YBF", "0000012C"},
      {"BZ", "USD"},
      {"HTNo", "HT-2024-0009"},
      {"RQ", "2024/03/09"},
      {"MYFS", "FOB"},
      {"UserName", "张三"},
      {"Memo", "备注一"},
      {"CustomerID", "91440300MA5DTEST01"},
      {"Marks", "P002" + std::string(16, ' ') + "P001"}},
     "4"},
    {"TradeType6",
     "01",
     "6",
     1,
     k7sim::SimExtType::TradeType6,
     249 + 422 + 93,
     {{"Customer", "深圳市前海测试有限公司"},
      {"CustomerID", "91440300MA5DTEST01"},
      {"ToAddr", "汉堡港"},
      {"FromAddr", "上海港"},
      {"HTNo", "HT-2024-0009"},
      {"MYFS", "FOB"},
      {"String10", "S10-TEXT"},
      {"String9", "S9-TEXT"},
      {"ProductNo", "P001"},
      {"DtlString2", "MODEL-P001"},
      {"BZ", "USD"},
      {"YBF", "0000012C"},
      {"ItemUnit", "千克"},
      {"ItemCode", "A1"}},
     "6"},
    {"TradeType7WithOneLine",
     "01",
     "7",
     1,
     k7sim::SimExtType::TradeType7,
     1042,
     {{"Customer", "深圳市前海测试有限公司"},
      {"CustomerID", "91440300MA5DTEST01"},
      {"ToAddr", "汉堡港"},
      {"FromAddr", "上海港"},
      {"String10", "S10-TEXT"},
      {"MYFS", "FOB"},
      {"ItemName", "苹果"},
      {"ProductNo", "P001"},
      {"ItemUnit", "千克"},
      {"DtlString2", "MODEL-P001"},
      {"HTNo", "HT-2024-0009"},
      {"String9", "S9-TEXT"}},
     "7"},
    {"OtherTradeType",
     "01",
     "1",
     3,
     k7sim::SimExtType::Other,
     249 + 112 + 3 * 93,
     {{"TradeType", "01"}, {"CustomerID", "91440300MA5DTEST01"}, {"UserName", "张三"}, {"Memo", "备注一"}},
     "01"},
};

// GoogleTest finds this function through the namespace of ExtCase, so it has to stay beside the
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ExtCase& c, std::ostream* os) { *os << c.name; }

class DetailRecordByExtension : public testing::TestWithParam<ExtCase> {};

TEST_P(DetailRecordByExtension, BuiltRecordDecodesFieldForField) {
  const ExtCase& c = GetParam();
  TInvPrtData inv = ReadBack(c.kind, c.tradeType, Lines(c.lineCount));
  const TInvPrtData original = inv;
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.frameHex.substr(0, 6), "AA" + base::text::UInt16Hex(static_cast<uint16_t>(c.length)));
  // Two hex characters a byte: the void invoice has 249 + 4 bytes and so 506 characters.
  EXPECT_EQ(b.frameHex.size(), 2 * (c.length + 4));

  const auto decoded = Decode(b.frameHex);
  ASSERT_EQ(decoded.size(), 1u);
  const k7sim::SimDetailInvoice& d = decoded[0];
  EXPECT_EQ(d.packedTime, kPackedTime);
  EXPECT_EQ(d.kind, std::stoi(c.kind));
  EXPECT_EQ(d.invNo, 1234u);
  EXPECT_EQ(d.moneyFen, 123456u);
  EXPECT_EQ(d.checkCode, Bytes("0000007B000011D7"));
  EXPECT_EQ(d.oldInvNo, 0u);
  EXPECT_EQ(d.invCode, kInvCode);
  EXPECT_EQ(d.payer, original.Customer);
  EXPECT_EQ(d.drawer, original.UserName);
  EXPECT_EQ(d.extType, c.extType);
  // A field is compared only if the case lists it, so a new extension field also needs an entry
  // there.
  for (const auto& [name, text] : c.ext) {
    SCOPED_TRACE(name);
    EXPECT_EQ(d.Ext(name), Gbk(text));
  }
  ASSERT_EQ(d.lines.size(), static_cast<size_t>(c.lineCount));
  for (int k = 0; k < c.lineCount; ++k) {
    SCOPED_TRACE(k);
    // The record holds the last line first.
    const TInvoiceDTL& from = original.Lines[c.lineCount - 1 - k];
    EXPECT_EQ(d.lines[k].itemName, from.ItemName);
    EXPECT_EQ(d.lines[k].numDec, 3);
    EXPECT_EQ(d.lines[k].itemNum, 2500u);
    EXPECT_EQ(d.lines[k].itemPrice, 48u);
    EXPECT_EQ(d.lines[k].itemMoney, static_cast<uint32_t>(std::stoul(from.ItemMoney)));
    EXPECT_EQ(d.lines[k].taxItemIndex, 2);
  }
}

TEST_P(DetailRecordByExtension, DownloadOfTheDecodedRecordGivesTheInvoiceBack) {
  const ExtCase& c = GetParam();
  TInvPrtData inv = ReadBack(c.kind, c.tradeType, Lines(c.lineCount));
  const TInvPrtData original = inv;
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;

  TInvDatas list;
  std::string error;
  // The 9 becomes the TradeType of an invoice whose record carries none, here the void one. The
  // other records bring their own.
  ASSERT_TRUE(desk::ParseNetData(k7sim::EncodeDownload(Decode(b.frameHex)), 9, list, error)) << error;
  ASSERT_EQ(list.Count, 1);
  ASSERT_EQ(list.Items.size(), 1u);
  const TInvPrtData& got = list.Items[0];
  TDateTime day = 0;
  ASSERT_TRUE(base::time::EncodeDate(2024, 3, 9, day));
  // Only the day comes back; the time 12:15 that was uploaded is not in the result.
  EXPECT_EQ(got.InvDateTime, day);
  EXPECT_EQ(got.InvKind, std::to_string(std::stoi(c.kind)));
  EXPECT_EQ(got.InvNo, "1234");
  EXPECT_EQ(got.InvMoney, "123456");
  EXPECT_EQ(got.CheckCode, original.CheckCode);
  EXPECT_EQ(got.OldInvNo, "0");
  EXPECT_EQ(got.InvCode, kInvCode);
  // Text comes back at the full width of its field, so the padding is taken off before comparing.
  // Numbers are compared as they are.
  EXPECT_EQ(TrimBlanks(got.Customer), original.Customer);
  EXPECT_EQ(TrimBlanks(got.UserName), original.UserName);
  EXPECT_EQ(got.TradeType, c.downloadedTradeType);
  EXPECT_EQ(got.LineCount, std::to_string(c.lineCount));
  ASSERT_EQ(got.Lines.size(), static_cast<size_t>(c.lineCount));
  for (int k = 0; k < c.lineCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(TrimBlanks(got.Lines[k].ItemName), original.Lines[k].ItemName);
    EXPECT_EQ(got.Lines[k].NumDec, "3");
    EXPECT_EQ(got.Lines[k].ItemNum, "2500");
    EXPECT_EQ(got.Lines[k].ItemPrice, "48");
    EXPECT_EQ(got.Lines[k].ItemMoney, original.Lines[k].ItemMoney);
    EXPECT_EQ(got.Lines[k].TaxItemIndex, "2");
  }
  // YBF, HTNo and ProductNo travel in the extension and not in the line, so what can be compared
  // depends on the type. Type 4 has a mark for each line; types 6 and 7 are tried with a single
  // line.
  if (c.extType == k7sim::SimExtType::TradeType4) {
    EXPECT_EQ(got.YBF, "300");
    EXPECT_EQ(TrimBlanks(got.HTNo), original.HTNo);
    for (int k = 0; k < c.lineCount; ++k) EXPECT_EQ(TrimBlanks(got.Lines[k].ProductNo), original.Lines[k].ProductNo);
  }
  if (c.extType == k7sim::SimExtType::TradeType6) {
    EXPECT_EQ(got.YBF, "300");
    EXPECT_EQ(TrimBlanks(got.Lines[0].ItemUnit), original.Lines[0].ItemUnit);
    EXPECT_EQ(TrimBlanks(got.Lines[0].ItemCode), "A1");
    EXPECT_EQ(TrimBlanks(got.Lines[0].ProductNo), "P001");
  }
  if (c.extType == k7sim::SimExtType::TradeType7) {
    EXPECT_EQ(TrimBlanks(got.Lines[0].DtlString2), "MODEL-P001");
    EXPECT_EQ(TrimBlanks(got.Lines[0].ProductNo), "P001");
    EXPECT_EQ(TrimBlanks(got.String9), original.String9);
  }
}

// These names become part of the test names, so each must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DetailRecordByExtension, testing::ValuesIn(kExtCases),
                         [](const testing::TestParamInfo<ExtCase>& info) { return info.param.name; });

TEST(DetailRecord, LongRemarkOfTradeType7IsCutAtItsHeadAndJoinedOnDownload) {
  TInvPrtData inv = ReadBack("01", "7", Lines(1));
  inv.Memo = kLongMemo;
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;
  const auto decoded = Decode(b.frameHex);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].Ext("Memo1"), kLongMemo.substr(0, 80));
  EXPECT_EQ(decoded[0].Ext("Memo2"), kLongMemo.substr(80));

  TInvDatas list;
  std::string error;
  ASSERT_TRUE(desk::ParseNetData(k7sim::EncodeDownload(decoded), 0, list, error)) << error;
  // Memo1 is full at 80 bytes and Memo2 holds the remaining 8, so joining them gives the text back
  // with no blanks in the middle.
  EXPECT_EQ(TrimBlanks(list.Items.at(0).Memo), kLongMemo);
}

// --- Item names filled in before upload.

TEST(DetailRecord, BlankNameTakesTheTaxItemNameOrBlankWhenThereIsNone) {
  struct Case {
    const char* name;
    std::optional<std::string> taxItem;  // UTF-8
    const char* expected;                // UTF-8
  };
  const Case cases[] = {{"KnownTaxItem", "蔬菜", "蔬菜"}, {"UnknownTaxItem", std::nullopt, "空白"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TInvoiceDTL> lines = Lines(2);
    lines[0].ItemName = "  ";
    // One line writes the index as " 7" and the other as "7". The lookup is asked for "07" both
    // times, so its keys need two digits.
    lines[0].TaxItemIndex = " 7";
    lines[1].ItemName.clear();
    // No other line has this product number, so the name cannot be taken from the line before and
    // the lookup has to be asked.
    lines[1].ProductNo = "P999";
    lines[1].TaxItemIndex = "7";
    TInvPrtData inv = ReadBack("01", "0", lines);
    std::vector<std::string> asked;
    // The return type is spelled out because nullopt and a string would not deduce to one type.
    const Built b = Build(inv, [&](const std::string& index) -> std::optional<std::string> {
      asked.push_back(index);
      if (!c.taxItem) return std::nullopt;
      return Gbk(*c.taxItem);
    });
    ASSERT_TRUE(b.ok) << b.error;
    // Two blank lines mean two questions, even for the same index: the first answer is not reused.
    EXPECT_EQ(asked, (std::vector<std::string>{"07", "07"}));
    const auto decoded = Decode(b.frameHex);
    ASSERT_EQ(decoded.at(0).lines.size(), 2u);
    EXPECT_EQ(decoded[0].lines[0].itemName, Gbk(c.expected));
    EXPECT_EQ(decoded[0].lines[1].itemName, Gbk(c.expected));
    // The name goes into the caller's invoice as well as into the frame. In the log text below,
    // item 1 is the second line, since items are counted from 0.
    EXPECT_EQ(inv.Lines[0].ItemName, Gbk(c.expected));
    // Only the line after the first is logged.
    EXPECT_EQ(b.log,
              (std::vector<std::string>{Gbk("票号00001234第1项商品名称：") + Gbk(c.expected) + Gbk("名称结束")}));
  }
}

TEST(DetailRecord, BlankNameAfterALineWithTheSameProductNumberTakesThatName) {
  struct Case {
    const char* name;
    const char* firstName;     // UTF-8
    const char* secondUpload;  // UTF-8
    const char* firstUpload;   // UTF-8
  };
  // Lines are filled from the last one: a blank first line is filled only
  // after the second line has taken its (still blank) name.
  const Case cases[] = {{"EarlierNamed", "苹果", "苹果", "苹果"}, {"EarlierBlankToo", "", "", "水果"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TInvoiceDTL> lines = {Line(c.firstName, "P001", "100"), Line("", "P001", "200")};
    TInvPrtData inv = ReadBack("01", "0", lines);
    // The lookup gives 水果 for any index, so 苹果 on the second line can only have come from the
    // first. When both are blank, the second line copies the blank before the first is looked up,
    // and so it stays blank in the record.
    const Built b = Build(inv, [](const std::string&) { return std::optional<std::string>(Gbk("水果")); });
    ASSERT_TRUE(b.ok) << b.error;
    const auto decoded = Decode(b.frameHex);
    ASSERT_EQ(decoded.at(0).lines.size(), 2u);
    EXPECT_EQ(decoded[0].lines[0].itemName, Gbk(c.secondUpload));  // the last line comes first
    EXPECT_EQ(decoded[0].lines[1].itemName, Gbk(c.firstUpload));
  }
}

TEST(DetailRecord, ShippingMarksLineHoldsTheNumberAndCountButNoMarks) {
  TInvPrtData inv = ReadBack("01", "4", Lines(2));
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;
  ASSERT_EQ(b.log.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // line begins.
  EXPECT_EQ(b.log[0].rfind(Gbk("货物出口行业, 麦头及编号 "), 0), 0u);
  EXPECT_NE(b.log[0].find(kInvNo), std::string::npos);
  // Both product numbers begin with P00, so not finding it shows that neither was logged.
  EXPECT_EQ(b.log[0].find("P00"), std::string::npos);
}

// --- Records that do not fit their fields.

TEST(DetailRecord, RecordThatDoesNotFitIsRefusedWithCodeAndNumber) {
  struct Case {
    const char* name;
    // Changes one field of an invoice that would otherwise be built, so the refusal can only come
    // from that field.
    void (*spoil)(TInvPrtData&);
  };
  // The size cases go one above the limit: a byte holds up to 255, three bytes up to 16777215 and
  // four up to 4294967295. The drawer is refused because it has four bytes where the field takes
  // exactly ten.
  const Case cases[] = {
      {"QuantityBeyondThreeBytes", [](TInvPrtData& i) { i.Lines[1].ItemNum = "16777216"; }},
      {"LineAmountBeyondFourBytes", [](TInvPrtData& i) { i.Lines[0].ItemMoney = "4294967296"; }},
      {"UnitPriceNotDigits", [](TInvPrtData& i) { i.Lines[0].ItemPrice = "12.5"; }},
      {"DecimalsBeyondAByte", [](TInvPrtData& i) { i.Lines[0].NumDec = "256"; }},
      {"InvoiceAmountBeyondFourBytes", [](TInvPrtData& i) { i.InvMoney = "4294967296"; }},
      {"InvoiceNumberNotDigits", [](TInvPrtData& i) { i.InvNo = "0000A234"; }},
      {"AmountEmpty", [](TInvPrtData& i) { i.InvMoney.clear(); }},
      {"MoreLinesCountedThanPresent", [](TInvPrtData& i) { i.LineCount = "3"; }},
      {"PackedTimeCutShort", [](TInvPrtData& i) { i.InvTimeHex = "7E834B"; }},
      {"TaxControlCodeNotHex", [](TInvPrtData& i) { i.CheckCodeHex = "0000007B000011DZ"; }},
      {"DrawerOfWrongWidth", [](TInvPrtData& i) { i.UserNameHex = "D5C5C8FD"; }},
      {"CodeNotDigits", [](TInvPrtData& i) { i.InvCode = "1440319001AB"; }},
      {"FreightBeyondFourBytes", [](TInvPrtData& i) { i.YBF = "4294967296"; }},
      {"PayerNotHex", [](TInvPrtData& i) { i.CustomerHex = "C9EEZZ"; }},
      {"TradeTypeBeyondItsTwoCharacters", [](TInvPrtData& i) { i.TradeType = "104"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TInvoiceDTL> lines = Lines(2);
    lines[1].ItemName.clear();  // would be filled in and logged if the record were built
    // Trade type 4 is needed for the freight case, as its extension carries YBF. It would also log
    // a shipping-marks line if the record were built, which the empty log below rules out.
    TInvPrtData inv = ReadBack("01", "4", lines);
    c.spoil(inv);
    const TInvPrtData before = inv;
    Built b;
    // BuildDetailFrame is called directly because the Build helper starts from an empty frameHex,
    // which could not show that a refusal leaves the caller's text alone.
    b.frameHex = "untouched";
    b.ok = desk::BuildDetailFrame(
        inv, [](const std::string&) { return std::optional<std::string>("X"); },
        [&](const std::string& line) { b.log.push_back(line); }, b.frameHex, b.error);
    EXPECT_FALSE(b.ok);
    // inv already holds the spoiled value, so a code or number that is refused has to appear in
    // the message just as it was given.
    EXPECT_NE(b.error.find(inv.InvCode), std::string::npos) << b.error;
    EXPECT_NE(b.error.find(inv.InvNo), std::string::npos) << b.error;
    EXPECT_EQ(b.frameHex, "untouched");
    // Every check has to pass before a name is filled in. Otherwise a refused invoice would be
    // left changed, with a log line for a record that was not made.
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(inv.Lines[1].ItemName, before.Lines[1].ItemName);
  }
}

TEST(DetailRecord, LargestValuesThatFitAreBuilt) {
  TInvPrtData inv = ReadBack("01", "0", Lines(1));
  // Each value is one below a refused one: 2^32 - 1 for the amounts and 2^24 - 1 for the quantity.
  inv.InvMoney = "4294967295";
  inv.Lines[0].ItemNum = "16777215";
  inv.Lines[0].ItemMoney = "4294967295";
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;
  const auto decoded = Decode(b.frameHex);
  EXPECT_EQ(decoded.at(0).moneyFen, 4294967295u);
  EXPECT_EQ(decoded.at(0).lines.at(0).itemNum, 16777215u);
  EXPECT_EQ(decoded.at(0).lines.at(0).itemMoney, 4294967295u);
}

// --- Downloads.

k7sim::SimDetailInvoice Fixture(uint32_t invNo, k7sim::SimExtType type, std::vector<std::string> namesInRecordOrder) {
  k7sim::SimDetailInvoice inv;
  inv.packedTime = kPackedTime;
  // Kind 3 marks a void invoice, so it has to go together with the Void extension type.
  inv.kind = type == k7sim::SimExtType::Void ? 3 : 1;
  inv.invNo = invNo;
  inv.moneyFen = 1000 + invNo;
  inv.checkCode = Bytes("0000007B000011D7");
  inv.invCode = kInvCode;
  inv.payer = Gbk("付款单位") + std::to_string(invNo);
  inv.drawer = Gbk("李四");
  inv.extType = type;
  if (type == k7sim::SimExtType::TradeType7) inv.ext = {{"Customer", inv.payer}, {"HTNo", "HT7"}};
  if (type == k7sim::SimExtType::Other) inv.ext = {{"TradeType", "01"}, {"UserName", inv.drawer}};
  // Price and amount grow with the position in the record. Quantity 150 with 2 decimals is 1.50,
  // so the third name gets price 30 and amount 45.
  uint32_t money = 1;
  for (const auto& name : namesInRecordOrder) {
    k7sim::SimDetailLine line;
    line.itemName = Gbk(name);
    line.numDec = 2;
    line.itemNum = 150;
    line.itemPrice = money * 10;
    line.itemMoney = money * 15;
    line.taxItemIndex = 1;
    inv.lines.push_back(line);
    ++money;
  }
  return inv;
}

// Trimming the joined marks dropped the blank mark of the last line and moved
// every other mark one line on.
TEST(DetailRecord, BlankLastProductNumberKeepsEveryShippingMarkOnItsOwnLine) {
  std::vector<TInvoiceDTL> lines = {Line("苹果", "P001", "100"), Line("香蕉", "P002", "2000"),
                                    Line("橙子", "", "30000")};
  TInvPrtData inv = ReadBack("01", "4", lines);
  // The joined marks open with the blank one of the third line, 20 blanks, followed by P002 and
  // P001. Those leading blanks are what keeps the other two in place.
  const Built b = Build(inv);
  ASSERT_TRUE(b.ok) << b.error;
  TInvDatas list;
  std::string error;
  ASSERT_TRUE(desk::ParseNetData(k7sim::EncodeDownload(Decode(b.frameHex)), 9, list, error)) << error;
  ASSERT_EQ(list.Items.size(), 1u);
  const auto& got = list.Items[0].Lines;
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(TrimBlanks(got[0].ProductNo), "P001");
  EXPECT_EQ(TrimBlanks(got[1].ProductNo), "P002");
  EXPECT_EQ(TrimBlanks(got[2].ProductNo), "");
}

TEST(DetailRecord, DownloadOfThreeLinesGivesThemInReverse) {
  const std::string data =
      k7sim::EncodeDownload({Fixture(7, k7sim::SimExtType::Other, {"第三行", "第二行", "第一行"})});
  TInvDatas list;
  std::string error;
  ASSERT_TRUE(desk::ParseNetData(data, 0, list, error)) << error;
  const auto& lines = list.Items.at(0).Lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(TrimBlanks(lines[0].ItemName), Gbk("第一行"));
  // 45 is 3 * 15: the invoice's first line stands third in the record.
  EXPECT_EQ(lines[0].ItemMoney, "45");
  EXPECT_EQ(TrimBlanks(lines[1].ItemName), Gbk("第二行"));
  EXPECT_EQ(TrimBlanks(lines[2].ItemName), Gbk("第三行"));
  EXPECT_EQ(lines[2].ItemMoney, "15");
  EXPECT_EQ(lines[2].ItemNum, "150");
  EXPECT_EQ(lines[2].NumDec, "2");
}

TEST(DetailRecord, DownloadOfInvoicesOfDifferentLengthsGivesEachItsOwnFields) {
  const std::string data = k7sim::EncodeDownload({Fixture(11, k7sim::SimExtType::TradeType7, {"甲"}),
                                                  Fixture(12, k7sim::SimExtType::Void, {}),
                                                  Fixture(13, k7sim::SimExtType::Other, {"丙二", "丙一"})});
  TInvDatas list;
  std::string error;
  // The three records differ in length, so the parser has to step by each one's own length to find
  // the next. The 6 shows only in the void invoice, as the other two carry a trade type.
  ASSERT_TRUE(desk::ParseNetData(data, 6, list, error)) << error;
  ASSERT_EQ(list.Count, 3);
  ASSERT_EQ(list.Items.size(), 3u);
  const struct {
    const char* invNo;
    const char* kind;
    const char* tradeType;
    std::vector<std::string> names;  // UTF-8, invoice order
  } expected[] = {{"11", "1", "7", {"甲"}}, {"12", "3", "6", {}}, {"13", "1", "01", {"丙一", "丙二"}}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TInvPrtData& got = list.Items[i];
    EXPECT_EQ(got.InvNo, expected[i].invNo);
    EXPECT_EQ(got.InvKind, expected[i].kind);
    EXPECT_EQ(got.InvMoney, std::to_string(1000 + std::stoi(expected[i].invNo)));
    EXPECT_EQ(TrimBlanks(got.Customer), Gbk("付款单位") + expected[i].invNo);
    EXPECT_EQ(TrimBlanks(got.UserName), Gbk("李四"));
    EXPECT_EQ(got.TradeType, expected[i].tradeType);
    ASSERT_EQ(got.Lines.size(), expected[i].names.size());
    for (size_t k = 0; k < got.Lines.size(); ++k)
      EXPECT_EQ(TrimBlanks(got.Lines[k].ItemName), Gbk(expected[i].names[k]));
  }
  EXPECT_EQ(TrimBlanks(list.Items[0].HTNo), "HT7");
}

TEST(DetailRecord, DownloadFollowedByCipherPaddingParses) {
  std::string data = k7sim::EncodeDownload({Fixture(5, k7sim::SimExtType::Void, {})});
  // Block cipher padding in the PKCS #7 manner: seven bytes, each with the value 7. They are
  // ignored after the last counted invoice, whereas a whole extra record there is refused in the
  // next test.
  data += std::string(7, '\x07');
  TInvDatas list;
  std::string error;
  ASSERT_TRUE(desk::ParseNetData(data, 0, list, error)) << error;
  EXPECT_EQ(list.Count, 1);
}

TEST(DetailRecord, MalformedDownloadChangesNothing) {
  const std::string good = k7sim::EncodeDownload(
      {Fixture(21, k7sim::SimExtType::Other, {"一", "二"}), Fixture(22, k7sim::SimExtType::TradeType7, {"三"})});
  // Offsets into the data: 48 skipped, the count, then the first invoice's
  // "AA", its length and its record.
  constexpr size_t kCount = 48;
  // 48 skipped, 8 for the count and 2 for "AA" make 58. The length takes 4 more characters, so the
  // record starts at 62.
  constexpr size_t kFirstLength = 58;
  constexpr size_t kFirstRecord = 62;
  const size_t firstLength = std::stoul(good.substr(kFirstLength, 4), nullptr, 16);
  struct Case {
    const char* name;
    std::string data;
  };
  // Overwrites as many characters as text has, so the total length and every later offset stay the
  // same. The plain lambda return type makes a copy, which is needed because replace returns a
  // reference to a temporary.
  auto with = [&](size_t at, const std::string& text) { return std::string(good).replace(at, text.size(), text); };
  // The offsets hold only while the first invoice has the Other extension: its length stands at
  // 292, its 224 characters (112 bytes) start at 296, then come two digits of line count and the
  // first line. 0X12 is tried because an ordinary base-16 conversion takes 0X as a prefix and
  // would accept it.
  const Case cases[] = {
      {"Empty", ""},
      {"CountNotHex", with(kCount, "0000000G")},
      {"CountAboveTheInvoices", with(kCount, "00000003")},
      {"CountBelowTheInvoices", with(kCount, "00000001")},
      {"RecordLengthNotHex", with(kFirstLength, "0X12")},
      {"RecordLengthTooShort", with(kFirstLength, base::text::UInt16Hex(static_cast<uint16_t>(firstLength - 106)))},
      {"RecordLengthTooLong", with(kFirstLength, base::text::UInt16Hex(static_cast<uint16_t>(firstLength + 2)))},
      {"DateThatDoesNotExist", with(kFirstRecord, "20241340")},
      {"AmountNotHex", with(kFirstRecord + 18, "00000Z00")},
      {"ExtensionLengthNotItsType", with(kFirstRecord + 292, "00E2")},
      {"LineCountDisagrees", with(kFirstRecord + 296 + 224, "03")},
      {"LineNumberNotHex", with(kFirstRecord + 296 + 224 + 2 + 82, "GG")},
      {"ExtensionFieldNotHex", with(kFirstRecord + 296, "QQ")},
      {"CutShort", good.substr(0, good.size() - 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list starts with contents of its own, so a parser that cleared or filled it before
    // meeting the error would be noticed.
    TInvDatas list;
    list.Count = 1;
    list.Items.resize(1);
    list.Items[0].InvNo = "untouched";
    std::string error;
    EXPECT_FALSE(desk::ParseNetData(c.data, 0, list, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(list.Count, 1);
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].InvNo, "untouched");
  }
}

// --- The simulator's state records, against bytes laid out by hand.

TEST(SimStateRecords, DecodeReadsCodeNumberAndTimeAndRefusesBrokenRecords) {
  // The record has 23 bytes: AA, ten for the code, four for the number (000004D2 is 1234), seven
  // for date and time written as decimal digits, and a zero byte.
  const std::string record = Bytes("AA00000000144031900111000004D220240309121545") + std::string(1, '\0');
  std::vector<k7sim::SimStateRecord> out;
  std::string error;
  // Two records end to end: the second is read correctly only if the decoder moves on by exactly
  // one record.
  ASSERT_TRUE(k7sim::DecodeStateRecords(record + record, out, error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].invCode, kInvCode);
  EXPECT_EQ(out[1].invNo, 1234u);
  EXPECT_EQ(out[1].dateTime, "20240309121545");
  for (const std::string& bad : {record.substr(0, 21), "\xAB" + record.substr(1), record.substr(0, 21) + "\x01"}) {
    out.clear();
    EXPECT_FALSE(k7sim::DecodeStateRecords(bad, out, error));
  }
}

}  // namespace
