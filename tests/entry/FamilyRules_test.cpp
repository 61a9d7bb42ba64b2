// The field rules of the export-goods, motor-vehicle and used-car invoices:
// what each field holds before it goes to the collector.
#include <gtest/gtest.h>

#include <string>

#include "commands/IssueCommands.h"
#include "entry/exportgoods/ExportGoodsRules.h"
#include "entry/FieldText.h"
#include "entry/usedcar/UsedCarRules.h"
#include "entry/vehicle/VehicleRules.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;

// The limit is the largest signed 32-bit number: 21474836.47 is 2147483647 fen and still passes,
// while one fen more is refused as TooLarge. Text of blanks counts as Empty, not as NotNumber, so
// the two get different answers.
TEST(ExportGoodsRules, FreightIsBoundedByItsSignedFieldAndALonePointIsNoNumber) {
  const struct {
    const char* typed;
    FreightCheck check;
    int64_t fen;
  } cases[] = {
      {"0", FreightCheck::Ok, 0},
      {"12.3", FreightCheck::Ok, 1230},
      {"12.345", FreightCheck::Ok, 1235},  // half up on the digits, once
      {"-5.5", FreightCheck::Ok, 550},     // the sign is dropped
      {"21474836.47", FreightCheck::Ok, 2147483647},
      {"21474836.48", FreightCheck::TooLarge, 0},
      {"999999999999", FreightCheck::TooLarge, 0},
      {".", FreightCheck::NotNumber, 0},
      {"-", FreightCheck::NotNumber, 0},
      {"1e3", FreightCheck::NotNumber, 0},
      {"", FreightCheck::Empty, 0},
      {"   ", FreightCheck::Empty, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Starting at -1 makes the refused rows prove something: FreightFen has to write 0 on a
    // refusal too, so a caller never reads a stale amount.
    int64_t fen = -1;
    EXPECT_EQ(FreightFen(c.typed, fen), c.check);
    EXPECT_EQ(fen, c.fen);
    // The refusal text is empty exactly when the check is Ok, so a caller may treat an empty text
    // as acceptance.
    EXPECT_EQ(FreightRefusalText(c.check).empty(), c.check == FreightCheck::Ok);
  }
  EXPECT_EQ(FreightRefusalText(FreightCheck::Empty), Gbk("运保费不能为空！"));
}

// Rounding works on the typed decimal digits. 1.005 has to give 1.01, whereas a binary double
// holds slightly less than 1.005 and would print as 1.00. Text that can't be read comes back
// unchanged, which leaves the user's typing in the edit to be corrected.
TEST(ExportGoodsRules, LeavingTheFreightWritesTwoDecimalsAndLeavesAnUnreadableText) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"12.3", "12.30"}, {"0", "0.00"}, {"1.005", "1.01"}, {".", "."}, {"", ""}, {"abc", "abc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(FreightExitText(c.typed), c.shown);
  }
}

// A blank counts as a character that is no digit, so " 123" is marks text although "123" is not.
// Text made of blanks alone is still refused, so the rule is two tests: something other than
// blanks, and at least one non-digit.
TEST(ExportGoodsRules, MarksTextNeedsOneCharacterThatIsNoDigit) {
  const struct {
    const char* text;
    bool isMarks;
  } cases[] = {{"N/M", true}, {"000123", false}, {"123", false}, {" 123", true}, {"", false}, {"   ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsMarksText(c.text), c.isMarks);
  }
}

// The swap flag reverses which edit is derived. With amount 100.00, QuantityFollows unswapped
// gives 100 / 40 = 2.500 as quantity, and swapped gives 100 / 3 = 33.33 as price; PriceFollows
// does the opposite. QuantityTimesPrice changes neither edit, even though 3 times 5 is not 100.
TEST(ExportGoodsRules, EachModeDerivesTheEditItsCaptionsDoNotName) {
  const struct {
    CalcMode mode;
    bool isSwapped;
    const char* num;
    const char* price;
    const char* wantNum;
    const char* wantPrice;
  } cases[] = {
      {CalcMode::QuantityTimesPrice, false, "3", "5", "3", "5"},
      {CalcMode::QuantityFollows, false, "0", "40", "2.500", "40"},
      {CalcMode::QuantityFollows, true, "3", "0", "3", "33.33"},
      {CalcMode::PriceFollows, false, "3", "0", "3", "33.33"},
      {CalcMode::PriceFollows, true, "0", "40", "2.500", "40"},
      // Nothing to divide by: the edits stay.
      {CalcMode::PriceFollows, false, "0", "7", "0", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.isSwapped);
    // The last argument is the number of decimals for a derived quantity, hence 2.500 with 3. The
    // derived price has two decimals here regardless of it.
    const DerivedEdits d = DeriveFromAmount(c.mode, c.isSwapped, "100.00", c.num, c.price, 3);
    EXPECT_TRUE(d.MessageGbk.empty());
    EXPECT_EQ(d.Num, c.wantNum);
    EXPECT_EQ(d.Price, c.wantPrice);
  }
}

TEST(ExportGoodsRules, DerivedQuantityBeyondTheThreeByteFieldIsRefusedInEveryMode) {
  // 100000.00 / 3 at four decimals is 33333.3333: 333333333 does not fit
  // 0xFFFFFF. Whichever mode derives the quantity refuses it.
  const struct {
    CalcMode mode;
    bool isSwapped;
  } cases[] = {{CalcMode::QuantityFollows, false}, {CalcMode::PriceFollows, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const DerivedEdits d = DeriveFromAmount(c.mode, c.isSwapped, "100000.00", "1", "3", 4);
    EXPECT_EQ(d.MessageGbk, Gbk("数量的有效位数超出范围，请减少数量的小数位数！"));
    EXPECT_EQ(d.Num, "1");  // the edit keeps what it held
    // This is a second limit with its own message. 1000000.00 / 2 at no decimals is 500000, which
    // as a bare number is below 0xFFFFFF (16777215), but it exceeds 167772.15, which is that same
    // maximum counted in hundredths. The case above is the reverse: 33333.3333 is under 167772.15
    // and fails through its decimals, so the user is told to use fewer of them.
    const DerivedEdits big = DeriveFromAmount(c.mode, c.isSwapped, "1000000.00", "1", "2", 0);
    EXPECT_EQ(big.MessageGbk, Gbk("数量不能大于167772.15！"));
  }
  EXPECT_EQ(CalcModeOf(2), CalcMode::PriceFollows);
  // A number that names no mode, such as 9, falls back to the mode that derives nothing, so no
  // edit is overwritten because of it.
  EXPECT_EQ(CalcModeOf(9), CalcMode::QuantityTimesPrice);
}

TEST(ExportGoodsRules, ExportFieldsAreCutToTheirFieldsAndTheFreightTravelsInFen) {
  // The text fields have fixed widths and are filled with blanks: 60 bytes for FromAddr, 40 for
  // ToAddr, 20 each for HTNo and MYFS. ToAddr shows the cut: 39 letters leave one byte, the
  // two-byte character does not fit in it, and a blank takes its place.
  ExportHeader h;
  h.FromAddr = Gbk("上海港");
  h.ToAddr = std::string(39, 'T') + Gbk("港");  // 41 bytes: the character would split
  h.HTNo = "SC-2026-01";
  h.MYFS = "FOB";
  h.Currency = "USDOLLAR";  // all 8 bytes travel
  h.Freight = "12.30";
  h.Year = 2026;
  h.Month = 3;
  h.Day = 7;
  TrecordIn record;
  ASSERT_EQ(FillExportFields(h, record), "");
  EXPECT_EQ(record.FromAddr.size(), 60u);
  EXPECT_EQ(record.ToAddr, std::string(39, 'T') + " ");
  EXPECT_EQ(record.YBF, "1230");
  EXPECT_EQ(record.BZ, "USDOLLAR");
  EXPECT_EQ(record.HTNo, "SC-2026-01          ");
  EXPECT_EQ(record.RQ, "2026/03/07");
  EXPECT_EQ(record.MYFS.size(), 20u);

  h.Freight = ".";
  // A fresh record is needed, because the first one already holds 1230 in YBF and could not show
  // that a refused freight leaves the field unwritten.
  TrecordIn refused;
  EXPECT_EQ(FillExportFields(h, refused), Gbk("运保费输入错误！"));
  EXPECT_TRUE(refused.YBF.empty());
}

// The export checks in their told order: the first that fails is the one
// the sequence shows, and it names the control to correct.
TEST(ExportGoodsRules, ExportChecksComeInTheirOrderWithTheirFields) {
  ExportHeader full;
  full.FromAddr = "SHANGHAI";
  full.ToAddr = "HAMBURG";
  full.HTNo = "SC-1";
  full.MYFS = "FOB";
  full.Freight = "0";
  const struct {
    int currency;
    // A pointer to member lets each row name the one field to blank, so every row starts from the
    // same complete header and differs in that field and the currency index.
    std::string ExportHeader::*blank;  // null: none blanked
    const char* message;               // the first failing check; empty: all pass
    const char* focus;
  } cases[] = {
      {0, nullptr, "", ""},
      {-1, nullptr, "币种必须正确输入！", "cbBZ"},
      {0, &ExportHeader::FromAddr, "装船口岸不能为空！", "edFrom"},
      {0, &ExportHeader::ToAddr, "目的地不能为空！", "edTo"},
      {0, &ExportHeader::HTNo, "合同号不能为空！", "edHTNo"},
      {0, &ExportHeader::MYFS, "贸易方式不能为空！", "edMYFS"},
      {0, &ExportHeader::Freight, "运保费不能为空！", "edYBF"},
      {-1, &ExportHeader::Freight, "币种必须正确输入！", "cbBZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ExportHeader h = full;
    // Two blanks are used instead of an empty string, so the checks must treat text without
    // visible characters as empty.
    if (c.blank != nullptr) h.*c.blank = "  ";
    // All six checks come back with their verdicts, passed ones included, and the list does not
    // stop at a failure. Order therefore matters: in the last row both currency and freight fail,
    // and the currency has to be found first.
    const std::vector<IssueCheck> checks = ExportGoodsChecks(h, c.currency);
    ASSERT_EQ(checks.size(), 6u);
    const IssueCheck* first = nullptr;
    for (const IssueCheck& check : checks) {
      if (!check.passes) {
        first = &check;
        break;
      }
    }
    if (*c.message == '\0') {
      EXPECT_EQ(first, nullptr);
      continue;
    }
    ASSERT_NE(first, nullptr);
    // These messages are compared as plain literals, without Gbk, unlike the refusals that
    // FillExportFields returns. Whoever shows them has to keep the two encodings apart.
    EXPECT_EQ(first->message, c.message);
    EXPECT_EQ(first->focusControl, c.focus);
  }
  // A freight text that is no number passes the emptiness check; the record
  // refuses it (above).
  ExportHeader point = full;
  point.Freight = ".";
  for (const IssueCheck& check : ExportGoodsChecks(point, 0)) EXPECT_TRUE(check.passes) << check.message;
}

TEST(ExportGoodsRules, CurrencyBoxSelectsTheDefaultOnlyWhenTheListHasIt) {
  // Entries keep the order of the list and read code, bar, name. The selection is an index into
  // them, here 1 for RMB.
  const CurrencyChoices withDefault =
      BuildCurrencyChoices({{"USD", Gbk("美元")}, {"RMB", Gbk("人民币")}, {"EUR", Gbk("欧元")}});
  EXPECT_EQ(withDefault.entries[1], "RMB|" + Gbk("人民币"));
  EXPECT_EQ(withDefault.selected, 1);
  EXPECT_EQ(CurrencyEntryOf(withDefault, "EUR     "), 2);  // the stored BZ is padded
  EXPECT_EQ(CurrencyEntryOf(withDefault, "JPY"), -1);
  // Without RMB in the list nothing is selected. The index is then -1, the value that
  // ExportGoodsChecks refuses as a missing currency, so the user has to choose one.
  EXPECT_EQ(BuildCurrencyChoices({{"USD", Gbk("美元")}}).selected, -1);
}

TEST(ExportGoodsRules, PrintFieldsCutNamesBetweenWholeCharacters) {
  std::string importer;
  // Sixty characters of two bytes make 120 bytes, long enough to overrun each pair of print fields
  // and to put a character across an odd cut.
  for (int i = 0; i < 60; ++i) importer += Gbk("进");
  const ExportPrintFields f = ExportPrint(importer, importer, false);
  EXPECT_EQ(f.String1, importer.substr(0, 40));
  EXPECT_EQ(f.String2, importer.substr(40, 50));  // the last 30 bytes go to neither
  EXPECT_EQ(f.String4, importer.substr(0, 36));   // byte 35 would split a character
  EXPECT_EQ(f.String5, importer.substr(36, 60));
  // The flag in the third argument exchanges the captions: false puts the quantity caption in
  // String8, true the price caption.
  EXPECT_EQ(f.String8, Gbk("数量Qty"));
  EXPECT_EQ(ExportPrint("", "", true).String8, Gbk("单价Price"));
}

TEST(VehicleRules, PrintFieldsShowTheRedLetterPartsWithTheirSign) {
  // The two amounts are formatted differently. An ordinary price keeps two decimals, 8550 fen as
  // 85.50, while its VAT drops the trailing zero, 1450 fen as 14.5. On a red-letter invoice both
  // drop it, -85470 fen as -854.7.
  const struct {
    int64_t price, vat;
    bool isRed;
    const char* s2;
    const char* s4;
  } cases[] = {{8547, 1453, false, "85.47元", "14.53元"},
               {8550, 1450, false, "85.50元", "14.5元"},
               {-85470, -14530, true, "-854.7元", "-145.3元"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s2);
    const VehiclePrintFields f = VehiclePrint("17.0", {c.price, c.vat}, c.isRed);
    EXPECT_EQ(f.String1, "17%");
    EXPECT_EQ(f.String2, Gbk(c.s2));
    EXPECT_EQ(f.String4, Gbk(c.s4));
  }
}

TEST(VehicleRules, LevyRateIsRoundedToATextThatFitsEightBytes) {
  // The decimals kept depend on what the whole part leaves of eight bytes. In 3.333333 one digit
  // and the point leave six decimals; in 13.45679 two digits leave five, with the last one
  // rounded. Trailing zeros go, so 3.0 is sent as 3.
  const struct {
    const char* typed;
    const char* text;  // nullptr: refused
  } cases[] = {
      {"17", "17"},
      {"3.0", "3"},
      {"3.3333333333", "3.333333"},
      {"13.456789", "13.45679"},
      {"0.0000004", "0"},
      {"99999999.6", nullptr},  // the whole part alone no longer fits
      {"12345678", "12345678"},
      {".", nullptr},
      {"abc", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto text = LevyRateText(c.typed);
    if (c.text == nullptr) {
      EXPECT_FALSE(text);
    } else {
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, c.text);
      // The limit matters because this text goes into the record's BZ field, which is eight bytes
      // wide.
      EXPECT_LE(text->size(), kLevyRateBytes);
    }
  }
}

TEST(VehicleRules, LeavingTheLevyRateRefusesZeroButTakesEmptyAsZero) {
  // Zero is judged after rounding: 0.0000001 becomes 0 at six decimals and is refused.
  // LevyRateText itself accepts such a rate as 0, so the refusal rests on this exit check. A
  // refused text stays as typed, while an accepted one is replaced by its rounded form.
  const struct {
    const char* typed;
    const char* text;
    bool isRefused;
  } cases[] = {{"", "0", false},
               {"0", "0", true},
               {"0.00", "0.00", true},
               {".", ".", true},
               {"3", "3", false},
               {"3.3333333333", "3.333333", false},
               {"0.0000001", "0.0000001", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const LevyRateExit exit = CheckLevyRateExit(c.typed);
    EXPECT_EQ(exit.isRefused, c.isRefused);
    EXPECT_EQ(exit.text, c.text);
  }
}

TEST(VehicleRules, PriceSplitRoundsEachPartOnItsOwnInExactFen) {
  // Price and VAT are each rounded from the total, so they need not add up to it. 25 fen at 100
  // percent is 12.5 and 12.5, which gives 13 and 13, a sum of 26. Deriving the VAT by subtraction
  // would give 12 and fail that row.
  const struct {
    int64_t totalFen;
    const char* rate;
    int64_t priceExcl;
    int64_t vat;
  } cases[] = {
      {10000, "17", 8547, 1453},
      {10000, "3", 9709, 291},
      {25, "100", 13, 13},  // both halves round up
      {10000, "0", 10000, 0},
      {-100000, "17", -85470, -14530},  // red-letter: both negative
      {429496729500, "17", 367091221795, 62405507705},
      // The rate as it is sent: 3.3333333333 is split at 3.333333.
      {100000, "3.3333333333", 96774, 3226},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.totalFen);
    const auto split = SplitVehiclePrice(c.totalFen, c.rate);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->priceExclFen, c.priceExcl);
    EXPECT_EQ(split->vatFen, c.vat);
  }
  EXPECT_FALSE(SplitVehiclePrice(10000, "x"));
  EXPECT_EQ(FenGeneralText(-14530), "-145.3");
  EXPECT_EQ(FenGeneralText(300), "3");
}

TEST(VehicleRules, PriceWithoutTaxIsBoundedByTheSignedYbfField) {
  // The sign comes from the red-letter flag and not from the amount: 8547 and -8547 both give
  // -8547 when red. The bound applies to the size without its sign, so -2147483648 is refused
  // although a signed 32-bit number could hold it.
  const struct {
    int64_t fen;
    bool isRed;
    VehicleYbfCheck check;
    const char* ybf;
  } cases[] = {
      {8547, false, VehicleYbfCheck::Ok, "8547"},         {8547, true, VehicleYbfCheck::Ok, "-8547"},
      {-8547, true, VehicleYbfCheck::Ok, "-8547"},        {2147483647, false, VehicleYbfCheck::Ok, "2147483647"},
      {2147483648, false, VehicleYbfCheck::TooLarge, ""}, {-2147483648, true, VehicleYbfCheck::TooLarge, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string ybf;
    EXPECT_EQ(VehicleYbf(c.fen, c.isRed, ybf), c.check);
    EXPECT_EQ(ybf, c.ybf);
  }
}

TEST(VehicleRules, RedLetterCopyReadsBackTheRateThatWasSent) {
  // Issued at a typed 3.3333333333: the record's BZ carries the rounded text,
  // and the copy splits with exactly that rate.
  const auto sent = LevyRateText("3.3333333333");
  ASSERT_TRUE(sent);
  const auto issued = SplitVehiclePrice(100000, *sent);
  ASSERT_TRUE(issued);
  std::string ybf;
  ASSERT_EQ(VehicleYbf(issued->priceExclFen, false, ybf), VehicleYbfCheck::Ok);
  // The stored rate carries trailing blanks as a padded field would, and the current rate is a
  // different one, 17. The copy must therefore trim the stored text and prefer it. With 96774 fen
  // stored for a total of 100000, it yields -96774 and -3226.
  const auto copy = OriginalVehicleSplit(std::stoll(ybf), *sent + "  ", 100000, "17");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->rateText, *sent);
  EXPECT_EQ(copy->priceExclFen, -issued->priceExclFen);
  EXPECT_EQ(copy->vatFen, -(100000 - issued->priceExclFen));
  // Splitting the negative total again must reach the same price, which holds because rounding
  // treats both signs alike. Otherwise the red-letter invoice could differ by a fen from the one
  // it cancels.
  const auto again = SplitVehiclePrice(-100000, copy->rateText);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->priceExclFen, copy->priceExclFen);

  // An original without a price without tax takes the current rate.
  const auto old = OriginalVehicleSplit(0, "", 10000, "3");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->rateText, "3");
  EXPECT_EQ(old->priceExclFen, -9709);
  EXPECT_EQ(old->vatFen, -291);
}

TEST(UsedCarRules, MemoValuesAreCutToTheirColumnsSoLaterColumnsStayInPlace) {
  const UsedCarMemoColumns typed = {
      std::string(79, 'R') + Gbk("注"),  // 81 bytes: cut before the character
      Gbk("北河拍卖行"),
      std::string(45, 'A'),  // beyond its 40 bytes
      "91110000X",
      Gbk("工行") + " 6222",
      "010-1234",
  };
  const std::string memo = UsedCarMemo(typed);
  ASSERT_EQ(memo.size(), kUsedCarMemoBytes);
  // The offsets follow from column widths of 80, 80, 40, 20 and 50 bytes, with the telephone last.
  // Readers find a value by its position alone, so a single column of the wrong length would shift
  // everything behind it.
  const size_t starts[] = {0, 80, 160, 200, 220, 270};
  EXPECT_EQ(memo.substr(starts[1], 10), Gbk("北河拍卖行"));
  EXPECT_EQ(memo.substr(starts[3], 9), "91110000X");
  EXPECT_EQ(memo.substr(starts[5], 8), "010-1234");
  const UsedCarMemoColumns back = SplitUsedCarMemo(memo);
  const std::string expected[] = {std::string(79, 'R') + " ", Gbk("北河拍卖行"), std::string(40, 'A'), "91110000X",
                                  Gbk("工行") + " 6222",      "010-1234"};
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    // Splitting keeps the padding, so each column comes back at its full width and callers have to
    // trim it themselves.
    EXPECT_EQ(back[i].size(), kUsedCarMemoWidths[i]);
    EXPECT_EQ(back[i].substr(0, expected[i].size()), expected[i]);
    EXPECT_EQ(back[i].find_first_not_of(' ', expected[i].size()), std::string::npos);
  }
  // An older, shorter memo reads as far as it goes.
  EXPECT_EQ(SplitUsedCarMemo("remark")[0], "remark");
  // Columns that start beyond the end of a short memo come back empty, so the split has to test
  // the length before it takes a piece.
  EXPECT_EQ(SplitUsedCarMemo("remark")[5], "");
}

TEST(UsedCarRules, BuyerBlockKeepsItsWidthsAndTheStoredNameIsTheHead) {
  // The block is the trimmed name, the separator ##, 60 bytes of address and 20 of telephone. The
  // name has no fixed width, so the address starts right after the separator, here at byte 6, and
  // the telephone at byte 66.
  const std::string customer = UsedCarCustomer(Gbk(" 张三 "), std::string(59, 'a') + Gbk("路"), "13800000000");
  EXPECT_EQ(customer.substr(0, 6), Gbk("张三##"));
  EXPECT_EQ(customer.size(), 4u + 2 + 60 + 20);
  EXPECT_EQ(customer.substr(6 + 59, 1), " ");  // the character at byte 60 is not split
  EXPECT_EQ(customer.substr(66, 11), "13800000000");
  EXPECT_EQ(UsedCarCustomerName(customer), Gbk("张三"));
  EXPECT_LE(UsedCarCustomer(std::string(300, 'n'), "", "").size(), 200u);
}

// A complete set of fields that FillVehicleRecord accepts. Tests change the one or two values they
// examine, so a refusal can be traced to those.
VehicleFields Vehicle() {
  VehicleFields f;
  f.Buyer = Gbk("张三");
  f.BuyerId = "110101199001011234";
  f.VehicleType = Gbk("轿车");
  f.Model = Gbk("东风牌EQ7200");
  f.Origin = Gbk("湖北");
  f.Conformity = "HG123";
  f.Engine = "ENG-1";
  f.Chassis = "LVX123";
  f.Tonnage = "1.5";
  f.Seats = "5";
  f.Drawer = Gbk("李四");
  f.Price = "100.00";
  f.Rate = "17";
  f.TaxItemIndex = "01";
  f.Year = 2026;
  f.Month = 12;
  f.Day = 16;
  return f;
}

// The link's own encoder takes the record: what the rules build can be sent.
int Encode(const TrecordIn& record, int tradeType, bool isRedLetter) {
  // The payload itself is discarded; the tests look at the returned code, where 0 means the
  // encoder accepted the record.
  std::string hex;
  return k7cmd::BuildIssuePayload(record, isRedLetter ? k7cmd::IssueKind::RedLetter : k7cmd::IssueKind::Ordinary,
                                  k7cmd::LinkLayout{tradeType, false}, 46000.0, hex);
}

TEST(VehicleRules, RecordCarriesThePriceSplitAndRateWithEveryFieldBounded) {
  // 42949672.95 is 4294967295 fen, the largest unsigned 32-bit number, so the total passes. Its
  // price without tax, 3670912218 fen, exceeds the signed limit of 2147483647 and is refused
  // there. One fen more already fails on the total, with the other message.
  const struct {
    bool isRed;
    const char* price;
    const char* rate;
    const char* ybf;
    const char* bz;
    const char* refusal;
  } cases[] = {
      {false, "100.00", "17", "8547", "17      ", ""},
      {true, "-100.00", "17", "-8547", "17      ", ""},
      {false, "100.00", "3.3333333333", "9677", "3.333333", ""},
      {false, "42949672.95", "17", "3670912218", "", "不含税价不能超过21474836.47元，请重新输入！"},
      {false, "42949672.96", "17", "", "", "输入金额不能超过42949672.95元，请重新输入！"},
      {false, ".", "17", "", "", "金额输入错误！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    VehicleFields f = Vehicle();
    f.Price = c.price;
    f.Rate = c.rate;
    // The original invoice is filled in for ordinary rows as well, to show that an ordinary record
    // ignores it and carries 0 as OldInvNo.
    f.OldInvCode = "001000000123";
    f.OldInvNo = "00000007";
    TrecordIn record;
    EXPECT_EQ(FillVehicleRecord(f, c.isRed, record), Gbk(c.refusal));
    if (*c.refusal) {
      // A refusal must leave the record without lines, so a half-built invoice has nothing to
      // send.
      EXPECT_TRUE(record.Lines.empty());
      continue;
    }
    EXPECT_EQ(record.YBF, c.ybf);
    EXPECT_EQ(record.BZ, c.bz);
    ASSERT_EQ(record.Lines.size(), 1u);
    EXPECT_EQ(record.Lines[0].ItemMoney, "10000");  // never negative
    EXPECT_EQ(record.Lines[0].ItemNum, "100");
    EXPECT_EQ(record.IssueFlag, c.isRed ? "2" : "0");
    EXPECT_EQ(record.OldInvNo, c.isRed ? "00000007" : "0");
    EXPECT_EQ(Encode(record, 6, c.isRed), 0);
  }
  // The station number is read as hexadecimal and written in decimal: 0A01 is 10 * 256 + 1 = 2561.
  // Blank text gives four zeros.
  EXPECT_EQ(StationNoText("0A01"), "2561");
  EXPECT_EQ(StationNoText("  "), "0000");
  // An empty stored rate is usable because OriginalVehicleSplit then takes the current rate, while
  // a stored zero or negative rate is not.
  EXPECT_TRUE(IsStoredLevyRateUsable(""));
  EXPECT_FALSE(IsStoredLevyRateUsable("0"));
  EXPECT_FALSE(IsStoredLevyRateUsable("-3"));
}

// Mends the motor-vehicle line sending the card's tax-item index as it is
// spelt in Tax_Item: "0A" was refused by the link and "10" booked as 0x0A.
TEST(VehicleRules, LineSendsTheCardsTaxItemIndexAsItsNumber) {
  // The card's text is hexadecimal and the line carries decimal, so 10 becomes 16. A small number
  // keeps its leading zero, as 03 does.
  const struct {
    const char* card;
    const char* sent;
  } cases[] = {{"03", "03"}, {"0A", "10"}, {"10", "16"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    VehicleFields f = Vehicle();
    f.TaxItemIndex = c.card;
    TrecordIn record;
    ASSERT_EQ(FillVehicleRecord(f, false, record), "");
    ASSERT_EQ(record.Lines.size(), 1u);
    EXPECT_EQ(record.Lines[0].TaxItemIndex, c.sent);
    EXPECT_EQ(Encode(record, 6, false), 0);
  }
}

TEST(UsedCarRules, RecordKeepsTheMemoColumnsAndSendsThePositiveLine) {
  UsedCarFields f;
  f.Buyer = Gbk("张三");
  f.BuyerAddress = std::string(59, 'a') + Gbk("路");
  f.BuyerTelephone = "13800000000";
  f.Seller = Gbk("李四");
  f.Plate = Gbk("京A12345");
  f.Registration = "DJ1";
  f.VehicleType = Gbk("轿车");
  f.Frame = "LVX1";
  f.Model = Gbk("东风牌EQ7200");
  // The dealer name of 90 bytes overruns its 80-byte column on purpose, so the address behind it
  // shows whether the cut holds within a complete record.
  f.Memo = {Gbk("备注"), std::string(90, 'D'), "addr", "tax", "acct", "tel"};
  f.Drawer = Gbk("王五");
  f.Price = "9.99";
  f.TaxItemIndex = "01";
  f.Year = 2026;
  f.Month = 12;
  f.Day = 16;
  for (const bool isRed : {false, true}) {
    SCOPED_TRACE(isRed);
    f.Price = isRed ? "-9.99" : "9.99";
    f.OldInvCode = "001000000123";
    f.OldInvNo = "7";
    TrecordIn record;
    ASSERT_EQ(FillUsedCarRecord(f, isRed, record), "");
    EXPECT_EQ(record.Memo.size(), kUsedCarMemoBytes);
    EXPECT_EQ(SplitUsedCarMemo(record.Memo)[2].substr(0, 4), "addr");  // after a dealer name too long
    EXPECT_EQ(record.Customer.size(), 4u + 2 + 60 + 20);
    // The line amount is positive in both passes, although the red-letter price is typed as -9.99.
    // The red-letter nature travels in IssueFlag instead.
    EXPECT_EQ(record.Lines[0].ItemMoney, "999");
    EXPECT_EQ(record.Lines[0].ItemPrice, "999");
    // A used-car record has no price split and no levy rate to carry, so YBF is 0 and BZ holds
    // eight blanks, keeping the field's width.
    EXPECT_EQ(record.YBF, "0");
    EXPECT_EQ(record.BZ, "        ");
    EXPECT_EQ(record.IssueFlag, isRed ? "2" : "0");
    EXPECT_EQ(Encode(record, 7, isRed), 0);
  }
}

}  // namespace
