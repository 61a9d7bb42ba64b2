#include "entry/InvoiceLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SessionState.h"
#include "text/Gbk.h"

namespace {

using base::text::GbkToUtf8;
using desk::InvoiceLines;
using desk::LineField;

// The session modes the line rules read; each case starts from a fresh
// session with these modes.
class InvoiceLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { Modes(false, false, false, 4); }
  void Modes(bool isRed, bool isMoneyFirst, bool isSwapped, int decimals) {
    m_state = desk::SessionState{};
    m_state.invoice.RedInvoiceMode = isRed;
    m_state.printer.MoneyFirstEntry = isMoneyFirst;
    m_state.printer.SwapNumPrice = isSwapped;
    m_state.printer.NumberDecimals = decimals;
  }
  desk::SessionState m_state;
  InvoiceLines m_lines{m_state};
};

// Records what the rules ask of the catalogue.
class FakeSource : public desk::ProductSource {
 public:
  bool AddNewProduct(const std::string& name, std::optional<desk::ProductEntry>& added) override {
    ++calls;
    if (!hasTaxItems) return false;
    added = desk::ProductEntry{name, "01", "00000" + std::to_string(calls), "", "0", ""};
    return true;
  }
  bool hasTaxItems = true;
  int calls = 0;
};

TEST_F(InvoiceLinesTest, QuantityAndPriceGiveTheRoundedAmount) {
  struct Case {
    const char* num;
    const char* price;
    bool isRed;
    const char* numAfter;
    const char* priceAfter;
    const char* money;  // empty: refused, amount untouched
    const char* message;
  } const cases[] = {
      {"2", "3.456", false, "2", "3.46", "6.92", ""},
      {"2", "3.456", true, "2", "3.46", "-6.92", ""},
      {"1.00", "10", false, "1", "10.00", "10", ""},
      {".5", "3", false, "0.5", "3.00", "1.5", ""},
      // 0.333 x 0.5: 0.1665 is rounded up to the fen, not cut to 0.16.
      {"0.333", "0.5", false, "0.333", "0.50", "0.17", ""},
      {"167772.15", "1", false, "167772.15", "1.00", "167772.15", ""},
      {"167772.16", "1", false, "167772.16", "1", "", "数量不能大于167772.15！"},
      // Nine digits lose the last one and are then too large.
      {"123456789", "1", false, "12345678", "1", "", "数量不能大于167772.15！"},
      // Nine decimals lose the last one; eight are kept when they fit.
      {"0.987654321", "1", false, "0.98765432", "1", "", "数量的有效位数超出范围，请减少数量的小数位数！"},
      {"0.12345678", "100", false, "0.12345678", "100.00", "12.35", ""},
      {"0.16777215", "100", false, "0.16777215", "100.00", "16.78", ""},
      {"-1", "5", false, "-1", "5", "", "数量不能小于0！"},
      {"", "5", false, "0", "5.00", "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.num) + " x " + c.price);
    Modes(c.isRed, false, false, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Num = c.num;
    lines.Line(1).Price = c.price;
    lines.Line(1).Money = "9";
    const auto result = lines.NumOrPriceExit(1, LineField::Num);
    EXPECT_EQ(GbkToUtf8(result.MessageGbk), c.message);
    EXPECT_EQ(lines.Line(1).Num, c.numAfter);
    EXPECT_EQ(lines.Line(1).Price, c.priceAfter);
    EXPECT_EQ(lines.Line(1).Money, *c.money ? c.money : "9");
    EXPECT_EQ(result.HasTotals, *c.money != 0);
    if (*c.message) {
      EXPECT_TRUE(result.Focus.has_value());
    }
  }
}

TEST_F(InvoiceLinesTest, AmountShownIsTheAmountInFen) {
  m_lines.Line(1).Num = "3";
  m_lines.Line(1).Price = "3.33";
  m_lines.NumOrPriceExit(1, LineField::Price);
  EXPECT_EQ(m_lines.Line(1).Money, "9.99");
  EXPECT_EQ(m_lines.LineAmountFen(1), 999);
  EXPECT_EQ(m_lines.TotalText(), "9.99");
  EXPECT_EQ(m_state.invoice.InvTotalMoney, 999);
}

TEST_F(InvoiceLinesTest, AnotherProductChosenOnALineUpdatesTheTotalAtOnceNotWhenTheAmountIsLeft) {
  m_lines.SetProducts({{"A", "01", "000001", "", "", ""}, {"B", "01", "000002", "", "8", ""}});
  FakeSource source;
  m_lines.Line(1).Item = "A";
  m_lines.ItemExit(1, source);
  m_lines.Line(1).Num = "2";
  m_lines.Line(1).Price = "5";
  m_lines.NumOrPriceExit(1, LineField::Price);
  ASSERT_EQ(m_lines.TotalText(), "10.00");
  const struct {
    const char* item;
    const char* total;
  } cases[] = {{"B", "8.00"}, {"A", "0.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    m_lines.Line(1).Item = c.item;
    m_lines.Line(1).ItemIndex = -1;
    m_lines.ItemExit(1, source);
    EXPECT_EQ(m_lines.TotalText(), c.total);
    EXPECT_EQ(m_state.invoice.InvTotalMoney, desk::TextToFen(c.total).value_or(-1));
  }
}

TEST_F(InvoiceLinesTest, SwappedColumnsKeepTheRulesOnTheControls) {
  // With NumPrice set the quantity edit stands under "单价": a catalogue
  // entry puts its price there, and the quantity limits still apply to it.
  Modes(false, false, true, 4);
  m_lines.SetProducts({{base::text::Gbk("餐费"), "01", "000001", "", "25.5", base::text::Gbk("份")}});
  FakeSource source;
  m_lines.Line(1).Item = base::text::Gbk("餐费");
  m_lines.ItemExit(1, source);
  EXPECT_EQ(m_lines.Line(1).Num, "25.5");
  EXPECT_EQ(m_lines.Line(1).Price, "1.00");
  EXPECT_EQ(m_lines.Line(1).Money, "25.5");
  EXPECT_EQ(m_lines.Line(1).ProdNo, "000001");
  EXPECT_EQ(GbkToUtf8(m_lines.Line(1).Unit), "份");
  m_lines.Line(1).Price = "4";
  m_lines.NumOrPriceExit(1, LineField::Price);
  EXPECT_EQ(m_lines.Line(1).Money, "102");
  m_lines.Line(1).Num = "200000";
  EXPECT_EQ(GbkToUtf8(m_lines.NumOrPriceExit(1, LineField::Num).MessageGbk), "数量不能大于167772.15！");
  EXPECT_EQ(source.calls, 0);
}

TEST_F(InvoiceLinesTest, MoneyFirstEntryDerivesTheOtherColumn) {
  struct Case {
    bool isSwapped;
    bool isRed;
    const char* num;
    const char* price;
    const char* money;
    const char* numAfter;
    const char* priceAfter;
    const char* moneyAfter;
  } const cases[] = {
      {false, false, "0", "3", "10", "3.3333", "3", "10.00"},
      {false, true, "0", "3", "10", "3.3333", "3", "-10.00"},
      {true, false, "4", "0", "10", "4", "2.50", "10.00"},
      {false, false, "7", "0", "10", "7", "0", "10.00"},  // no price: the quantity stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.money);
    Modes(c.isRed, true, c.isSwapped, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Num = c.num;
    lines.Line(1).Price = c.price;
    lines.Line(1).Money = c.money;
    EXPECT_TRUE(lines.MoneyExit(1).MessageGbk.empty());
    EXPECT_EQ(lines.Line(1).Num, c.numAfter);
    EXPECT_EQ(lines.Line(1).Price, c.priceAfter);
    EXPECT_EQ(lines.Line(1).Money, c.moneyAfter);
  }
  // A derived quantity is rounded half up once on its decimal digits: 0.25
  // over 2 at two decimals is 0.13, where the binary 0.125 gives 0.12.
  const struct {
    int decimals;
    const char* price;
    const char* money;
    const char* numAfter;
  } halves[] = {{2, "2", "0.25", "0.13"}, {2, "3", "0.05", "0.02"}, {2, "8", "1", "0.13"}, {2, "0.4", "0.01", "0.03"}};
  for (const auto& h : halves) {
    SCOPED_TRACE(std::string(h.money) + " / " + h.price);
    Modes(false, true, false, h.decimals);
    InvoiceLines lines(m_state);
    lines.Line(1).Num = "0";
    lines.Line(1).Price = h.price;
    lines.Line(1).Money = h.money;
    lines.MoneyExit(1);
    EXPECT_EQ(lines.Line(1).Num, h.numAfter);
  }
  // A derived quantity that the collector cannot carry is refused as well.
  struct Refused {
    const char* price;
    const char* money;
    const char* message;
  } const refused[] = {
      {"0.01", "2000", "数量不能大于167772.15！"},
      {"7", "12000", "数量的有效位数超出范围，请减少数量的小数位数！"},  // 1714.2857
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.money);
    Modes(false, true, false, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Price = r.price;
    lines.Line(1).Money = r.money;
    const auto result = lines.MoneyExit(1);
    EXPECT_EQ(GbkToUtf8(result.MessageGbk), r.message);
    EXPECT_EQ(lines.Line(1).Num, "0");
    EXPECT_FALSE(result.HasTotals);
  }
  // In money-first mode the quantity and price exits leave the amount alone.
  Modes(false, true, false, 4);
  m_lines.Line(1).Num = "2";
  m_lines.Line(1).Price = "3";
  m_lines.Line(1).Money = "7.00";
  m_lines.NumOrPriceExit(1, LineField::Price);
  EXPECT_EQ(m_lines.Line(1).Money, "7.00");
}

// Leaving an amount under each [Login] Calculate value a family hands the
// lines: which edit follows depends on the mode and the swapped captions,
// never on what the captions say; the total is the amount either way.
TEST_F(InvoiceLinesTest, CalculateSettingChoosesWhichEditFollowsTheAmount) {
  struct Case {
    int calculate;
    bool isSwapped;
    bool isRed;
    const char* num;
    const char* price;
    const char* money;
    const char* numAfter;
    const char* priceAfter;
    const char* message;
  } const cases[] = {
      // Quantity times price: the amount as typed, nothing follows.
      {0, false, false, "3", "5", "100", "3", "5", ""},
      {1, false, false, "0", "8", "100", "12.5000", "8", ""},
      {1, true, false, "4", "0", "100", "4", "25.00", ""},
      // The price follows from amount and quantity: 100 / 3 is 33.33.
      {2, false, false, "3", "0", "100", "3", "33.33", ""},
      {2, false, true, "3", "0", "100", "3", "33.33", ""},
      {2, false, false, "0", "7", "100", "0", "7", ""},  // no quantity: the price stays
      // Swapped, the quantity follows from amount and price.
      {2, true, false, "0", "8", "100", "12.5000", "8", ""},
      {2, true, false, "0", "0.01", "2000", "0", "0.01", "数量不能大于167772.15！"},
      {2, true, false, "0", "7", "12000", "0", "7", "数量的有效位数超出范围，请减少数量的小数位数！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.calculate) + (c.isSwapped ? " swapped " : " ") + c.num + " " + c.price);
    Modes(c.isRed, c.calculate != 0, c.isSwapped, 4);
    InvoiceLines lines(m_state);
    lines.SetCalculateSetting(c.calculate);
    lines.Line(1).Num = c.num;
    lines.Line(1).Price = c.price;
    lines.Line(1).Money = c.money;
    const auto result = lines.MoneyExit(1);
    EXPECT_EQ(GbkToUtf8(result.MessageGbk), c.message);
    EXPECT_EQ(lines.Line(1).Num, c.numAfter);
    EXPECT_EQ(lines.Line(1).Price, c.priceAfter);
    if (*c.message == '\0') {
      EXPECT_EQ(lines.TotalText(), c.isRed ? "-100.00" : "100.00");
      EXPECT_EQ(result.Focus, std::nullopt);
    } else {
      EXPECT_EQ(result.Focus, LineField::Money);
    }
  }
}

TEST_F(InvoiceLinesTest, AmountExitRefusesWhatIsNoAmount) {
  struct Case {
    const char* money;
    bool isRed;
    const char* after;
    const char* message;
    bool hasTotals;
  } const cases[] = {
      {"abc", false, "0", "金额输入错误！", false},
      {"1e5", false, "0", "金额输入错误！", false},
      {"-5", false, "-5", "金额不能小于0！", true},
      {"5", true, "-5.00", "", true},
      {"0", true, "0", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.money);
    Modes(c.isRed, false, false, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Money = c.money;
    const auto result = lines.MoneyExit(1);
    EXPECT_EQ(GbkToUtf8(result.MessageGbk), c.message);
    EXPECT_EQ(lines.Line(1).Money, c.after);
    EXPECT_EQ(result.HasTotals, c.hasTotals);
  }
}

TEST_F(InvoiceLinesTest, TotalsAndCapitals) {
  struct Case {
    bool isRed;
    const char* money[3];
    const char* total;
    const char* capitals;
  } const cases[] = {
      {false, {"100.00", "23.45", "0"}, "123.45", "壹佰贰拾叁元肆角伍分"},
      {true, {"-100.00", "-23.45", "0"}, "-123.45", "(退)壹佰贰拾叁元肆角伍分"},
      {false, {"0", "0", "0"}, "0.00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    Modes(c.isRed, false, false, 4);
    InvoiceLines lines(m_state);
    for (size_t i = 0; i < 3; ++i) lines.Line(i + 1).Money = c.money[i];
    lines.UpdateTotals();
    EXPECT_EQ(lines.TotalText(), c.total);
    EXPECT_EQ(GbkToUtf8(lines.CapitalsText()), c.capitals);
  }
}

TEST_F(InvoiceLinesTest, DiscountByRateAndAllowance) {
  struct Case {
    bool isMoneyFirst;
    const char* num;
    const char* price;
    const char* money;
    const char* rateText;
    const char* allowanceText;
    uint8_t mode;
    const char* discount;
    const char* total;
    const char* message;
  } const cases[] = {
      {false, "2", "50", "100.00", "90", "0", 1, "-10.00", "90.00", ""},
      // Money-first: the quantity was rounded, the discount follows the amount.
      {true, "3.3333", "3", "10.00", "90", "0", 1, "-1.00", "9.00", ""},
      {false, "2", "50", "100.00", "0", "30", 2, "-30.00", "70.00", ""},
      {false, "2", "50", "100.00", "0", "100", 0, "", "", "折让额必须小于折前金额（100.00）！"},
      {false, "2", "50", "100.00", "100", "0", 0, "", "", "折扣率必须小于100%"},
      {false, "2", "50", "100.00", "0", "0", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rateText) + "/" + c.allowanceText);
    Modes(false, c.isMoneyFirst, false, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Num = c.num;
    lines.Line(1).Price = c.price;
    lines.Line(1).Money = c.money;
    auto answer = InvoiceLines::AnswerFromDialog(true, c.rateText, c.allowanceText);
    std::string message = answer.MessageGbk;
    if (message.empty()) message = lines.ApplyDiscount(answer);
    EXPECT_EQ(GbkToUtf8(message), c.message);
    EXPECT_EQ(m_state.invoice.LineDiscounts[0].Mode, c.mode);
    EXPECT_EQ(lines.Discount().Money, c.discount);
    EXPECT_EQ(lines.TotalText(), c.total);
  }
  // A cancelled dialog changes nothing.
  EXPECT_EQ(m_lines.ApplyDiscount(InvoiceLines::AnswerFromDialog(false, "90", "0")), "");
  EXPECT_EQ(m_state.invoice.LineDiscounts[0].Mode, 0);
}

// Mends a total computed with the discount of line 1 as it was before line 1
// changed: the discount follows line 1 in both entry modes, with the columns
// swapped or not, and the total is the lines plus the discount shown.
TEST_F(InvoiceLinesTest, DiscountIsRecomputedWhenLineOneChanges) {
  struct Case {
    const char* name;
    bool isMoneyFirst;
    bool isSwapped;
    bool isRed;
    const char* rateText;       // percent paid, "0" for an allowance
    const char* allowanceText;  // yuan
    // The change of line 1 after the discount: the edit and its new text.
    LineField changed;
    const char* text;
    const char* moneyAfter;
    const char* discountMoney;
    const char* discountNum;
    const char* total;
  } const cases[] = {
      {"rate, quantity changed", false, false, false, "90", "0", LineField::Num, "3", "150", "-15.00", "0.9", "135.00"},
      {"rate, price changed", false, false, false, "90", "0", LineField::Price, "40", "80", "-8.00", "0.9", "72.00"},
      {"rate, swapped columns", false, true, false, "90", "0", LineField::Num, "1.6", "80", "-8.00", "0.9", "72.00"},
      {"rate, amount typed", true, false, false, "90", "0", LineField::Money, "200", "200.00", "-20.00", "0.9",
       "180.00"},
      // 33.35 x 0.1 = 3.335: half a fen rounds up once, to 3.34.
      {"rate, half a fen", true, false, false, "90", "0", LineField::Money, "33.35", "33.35", "-3.34", "0.9", "30.01"},
      {"rate, red letter", false, false, true, "90", "0", LineField::Num, "3", "-150", "15.00", "0.9", "-135.00"},
      {"allowance stays, its rate follows", false, false, false, "0", "30", LineField::Num, "3", "150", "-30.00",
       "0.80", "120.00"},
      {"allowance, amount typed", true, false, false, "0", "30", LineField::Money, "60", "60.00", "-30.00", "0.50",
       "30.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Modes(c.isRed, c.isMoneyFirst, c.isSwapped, 4);
    InvoiceLines lines(m_state);
    // 2 x 50 (the quantity under "单价" when swapped: the rules follow the
    // controls, so the product is the same).
    lines.Line(1).Num = "2";
    lines.Line(1).Price = "50";
    if (c.isMoneyFirst) {
      lines.Line(1).Money = "100";
      lines.MoneyExit(1);
    } else {
      lines.NumOrPriceExit(1, LineField::Num);
    }
    ASSERT_EQ(lines.LineAmountFen(1), c.isRed ? -10000 : 10000);
    ASSERT_EQ(lines.ApplyDiscount(InvoiceLines::AnswerFromDialog(true, c.rateText, c.allowanceText)), "");
    switch (c.changed) {
      case LineField::Num:
        lines.Line(1).Num = c.text;
        lines.NumOrPriceExit(1, LineField::Num);
        break;
      case LineField::Price:
        lines.Line(1).Price = c.text;
        lines.NumOrPriceExit(1, LineField::Price);
        break;
      default:
        lines.Line(1).Money = c.text;
        lines.MoneyExit(1);
        break;
    }
    EXPECT_EQ(lines.Line(1).Money, c.moneyAfter);
    EXPECT_EQ(lines.Discount().Money, c.discountMoney);
    EXPECT_EQ(lines.Discount().Num, c.discountNum);
    EXPECT_EQ(lines.TotalText(), c.total);
    EXPECT_EQ(m_state.invoice.InvTotalMoney, desk::TextToFen(c.total));
  }
}

TEST_F(InvoiceLinesTest, DiscountKeepsOtherLinesEmpty) {
  m_lines.SetProducts({{"A", "01", "000001", "", "50", ""}, {"B", "01", "000002", "", "8", ""}});
  FakeSource source;
  m_lines.Line(2).Item = "B";
  m_lines.ItemExit(2, source);
  EXPECT_EQ(GbkToUtf8(m_lines.DiscountRefusal()), "有且只有第一条商品栏时才能打折！");
  m_lines.ClearLine(2);
  EXPECT_EQ(m_lines.DiscountRefusal(), "");

  m_lines.Line(1).Num = "2";
  m_lines.Line(1).Price = "50";
  m_lines.NumOrPriceExit(1, LineField::Price);
  m_lines.ApplyDiscount(InvoiceLines::AnswerFromDialog(true, "90", "0"));
  ASSERT_EQ(m_state.invoice.LineDiscounts[0].Mode, 1);
  EXPECT_EQ(desk::DecimalText(m_state.invoice.LineDiscounts[0].Rate), "0.9");
  // An item chosen on line 2 is emptied again, a quantity typed there is 0.
  m_lines.Line(2).Item = "B";
  m_lines.Line(2).ItemIndex = 1;
  m_lines.ItemExit(2, source);
  EXPECT_EQ(m_lines.Line(2).Item, "");
  EXPECT_EQ(m_lines.Line(2).ItemIndex, -1);
  m_lines.Line(2).Num = "5";
  m_lines.NumOrPriceExit(2, LineField::Num);
  EXPECT_EQ(m_lines.Line(2).Num, "0");
  // Clearing line 1 drops the discount, and the total shown drops it with
  // it (it used to keep the old discount until the next recomputation).
  m_lines.ClearLine(1);
  EXPECT_EQ(m_state.invoice.LineDiscounts[0].Mode, 0);
  EXPECT_EQ(m_lines.Discount().Money, "");
  EXPECT_EQ(m_lines.TotalText(), "0.00");
  m_lines.MoneyExit(1);
  EXPECT_EQ(m_lines.TotalText(), "0.00");
}

// Marks and numbers in the product-number column: a marks text (not blank,
// one character no digit) survives choosing goods; an empty or all-digit text
// takes the goods' catalogue number. Without the family switch the column is
// the catalogue's number whatever it held.
TEST_F(InvoiceLinesTest, ChosenGoodsKeepAMarksTextOnly) {
  struct Case {
    bool isKept;
    const char* typed;
    const char* after;
  } const cases[] = {
      {true, "N/M", "N/M"},    {true, "", "000123"},
      {true, "123", "000123"}, {true, "12 3", "12 3"},  // a blank is no digit
      {true, "   ", "000123"}, {false, "N/M", "000123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.isKept ? " kept" : ""));
    InvoiceLines lines(m_state);
    lines.SetProducts({{base::text::Gbk("棉布"), "01", "000123", "", "8.00", base::text::Gbk("米")}});
    lines.KeepMarksTexts(c.isKept);
    lines.Line(1).ProdNo = c.typed;
    lines.Line(1).Item = base::text::Gbk("棉布");
    lines.Line(1).ItemIndex = 0;
    FakeSource source;
    lines.ItemExit(1, source);
    EXPECT_EQ(lines.Line(1).ProdNo, c.after);
    EXPECT_EQ(lines.Line(1).Price, "8.00");
  }
}

TEST_F(InvoiceLinesTest, MarksMatchingACatalogueNumberExactlyFillTheLine) {
  struct Case {
    const char* typed;
    size_t line;
    bool isDiscounted;
    const char* item;  // empty: the line stays as it was
  } const cases[] = {
      {"000123", 1, false, "棉布"}, {" 000123 ", 1, false, "棉布"},  // trimmed, not filled with zeros
      {"123", 1, false, ""},                                         // not 000123: nothing happens
      {"N/M", 1, false, ""},        {"000123", 2, false, "棉布"},
      {"000123", 2, true, ""},  // a discount on line 1 keeps the other lines empty
      {"000123", 1, true, "棉布"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " line " + std::to_string(c.line) + (c.isDiscounted ? " discounted" : ""));
    Modes(false, false, false, 4);
    InvoiceLines lines(m_state);
    lines.SetProducts({{base::text::Gbk("棉布"), "01", "000123", "", "8.00", base::text::Gbk("米")}});
    lines.KeepMarksTexts(true);
    if (c.isDiscounted) m_state.invoice.LineDiscounts[0].Mode = 1;
    lines.Line(c.line).ProdNo = c.typed;
    FakeSource source;
    lines.MarksExit(c.line, source);
    EXPECT_EQ(GbkToUtf8(lines.Line(c.line).Item), c.item);
    EXPECT_EQ(lines.Line(c.line).ItemIndex, *c.item ? 0 : -1);
    EXPECT_EQ(lines.Line(c.line).Price, *c.item ? "8.00" : "0");
    EXPECT_EQ(source.calls, 0) << "no product is made from marks";
  }
}

// Passing through a filled item box used to refill the line from the
// catalogue (quantity 1, the catalogue's price) and drop the total silently.
TEST_F(InvoiceLinesTest, PassingThroughAnUnchangedItemKeepsTheTypedLine) {
  m_lines.SetProducts({{base::text::Gbk("餐费"), "01", "000001", "", "0", base::text::Gbk("份")},
                       {base::text::Gbk("茶水"), "01", "000002", "", "5", base::text::Gbk("壶")}});
  FakeSource source;
  auto typed = [&] {
    desk::InvoiceLine& line = m_lines.Line(1);
    line.Item = base::text::Gbk("餐费");
    line.ItemIndex = 0;
    line.Num = "2.5";
    line.Price = "1.39";
    line.Money = "3.48";
  };
  struct Case {
    const char* name;
    const char* itemAfter;  // what the box holds when it is left
    int indexAfter;
    const char *num, *price, *money;
  } const cases[] = {
      {"left as it was", "餐费", 0, "2.5", "1.39", "3.48"},
      {"retyped the same name", "餐费 ", -1, "2.5", "1.39", "3.48"},
      {"another item chosen", "茶水", 1, "1.00", "5", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typed();
    m_lines.ItemEntered(1);
    m_lines.Line(1).Item = base::text::Gbk(c.itemAfter);
    m_lines.Line(1).ItemIndex = c.indexAfter;
    m_lines.ItemExit(1, source);
    EXPECT_EQ(m_lines.Line(1).Num, c.num);
    EXPECT_EQ(m_lines.Line(1).Price, c.price);
    EXPECT_EQ(m_lines.Line(1).Money, c.money);
  }
  // A visit ends with its exit: the next exit without a visit refills.
  typed();
  m_lines.ItemExit(1, source);
  EXPECT_EQ(m_lines.Line(1).Num, "1.00");
  EXPECT_EQ(source.calls, 0);
}

// Back from the catalogue a line on a product whose tax item or number the
// catalogue changed, or whose name it gave away, took the tax item and
// number of the entry that now bears the name, beside the price it showed:
// an invoice line of two products. Each line now stays on the product it
// shows, whole, whatever the catalogue did to it meanwhile.
TEST_F(InvoiceLinesTest, CatalogueReadAgainLeavesEachLineOnTheProductItShowsWhole) {
  using base::text::Gbk;
  const desk::ProductEntry meal{Gbk("餐费"), "01", "000001", "", "25.5", Gbk("份")};
  const desk::ProductEntry drink{Gbk("饮料"), "02", "000002", "", "8", Gbk("瓶")};
  auto with = [](desk::ProductEntry product, auto change) {
    change(product);
    return product;
  };
  const struct Case {
    const char* what;
    std::vector<desk::ProductEntry> catalogue;
  } cases[] = {
      {"tax item and price changed",
       {meal, with(drink,
                   [](desk::ProductEntry& p) {
                     p.TaxItemIndex = "01";
                     p.Price = "9";
                   })}},
      {"number changed", {meal, with(drink, [](desk::ProductEntry& p) { p.ProductNo = "000007"; })}},
      {"renamed", {meal, with(drink, [](desk::ProductEntry& p) { p.Name = Gbk("果汁"); })}},
      {"deleted", {meal}},
      {"its name given to another product",
       {with(meal, [](desk::ProductEntry& p) { p.Name = Gbk("饮料"); }),
        with(drink, [](desk::ProductEntry& p) { p.Name = Gbk("果汁"); })}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InvoiceLines lines(m_state);
    lines.SetProducts({meal, drink});
    for (size_t n : {1, 2}) {
      lines.Line(n).Item = drink.Name;
      lines.Line(n).ItemIndex = 1;
      lines.Line(n).Num = "3";
      lines.Line(n).Price = "8.00";
      lines.Line(n).Money = "24";
    }
    lines.ReloadProducts(c.catalogue);
    for (size_t n : {1, 2}) {
      SCOPED_TRACE(n);
      const int index = lines.Line(n).ItemIndex;
      ASSERT_GE(index, 0);
      ASSERT_LT(static_cast<size_t>(index), lines.Products().size());
      const desk::ProductEntry& on = lines.Products()[static_cast<size_t>(index)];
      EXPECT_EQ(GbkToUtf8(on.Name), "饮料");
      EXPECT_EQ(on.TaxItemIndex, drink.TaxItemIndex);
      EXPECT_EQ(on.ProductNo, drink.ProductNo);
      EXPECT_EQ(on.Price, drink.Price);
      EXPECT_EQ(lines.Line(n).Price, "8.00");
      EXPECT_EQ(lines.Line(n).Money, "24");
    }
    // The two lines share the one entry kept for them.
    EXPECT_EQ(lines.Products().size(), c.catalogue.size() + 1);
    // The catalogue's own entries come first: a name typed or chosen anew
    // takes the catalogue's product.
    for (size_t i = 0; i < c.catalogue.size(); ++i) EXPECT_EQ(lines.Products()[i].ProductNo, c.catalogue[i].ProductNo);
  }
  // A product the catalogue left as it was is still the catalogue's entry.
  InvoiceLines lines(m_state);
  lines.SetProducts({meal, drink});
  lines.Line(1).Item = drink.Name;
  lines.Line(1).ItemIndex = 1;
  lines.ReloadProducts({drink, meal});
  EXPECT_EQ(lines.Line(1).ItemIndex, 0);
  EXPECT_EQ(lines.Products().size(), 2u);
}

TEST_F(InvoiceLinesTest, ItemExitNewProductOnce) {
  FakeSource source;
  m_lines.Line(1).Item = base::text::Gbk(" 新产品 ");
  m_lines.ItemExit(1, source);
  EXPECT_EQ(source.calls, 1);
  ASSERT_EQ(m_lines.Products().size(), 1u);
  EXPECT_EQ(m_lines.Line(1).ItemIndex, 0);
  EXPECT_EQ(m_lines.Line(1).ProdNo, "000001");
  EXPECT_EQ(m_lines.Line(1).Money, "0");
  // The same name on another line selects the entry made before.
  m_lines.Line(2).Item = base::text::Gbk("新产品");
  m_lines.ItemExit(2, source);
  EXPECT_EQ(source.calls, 1);
  EXPECT_EQ(m_lines.Line(2).ItemIndex, 0);

  FakeSource noTaxItems;
  noTaxItems.hasTaxItems = false;
  m_lines.Line(3).Item = "X";
  const auto result = m_lines.ItemExit(3, noTaxItems);
  EXPECT_EQ(GbkToUtf8(result.MessageGbk), "税种税目数据无数据，不能打印");
  EXPECT_TRUE(result.IsStopped);

  // An emptied combo clears its line outside red-letter mode only.
  for (bool isRed : {false, true}) {
    SCOPED_TRACE(isRed);
    Modes(isRed, false, false, 4);
    InvoiceLines lines(m_state);
    lines.Line(1).Money = "5.00";
    lines.ItemExit(1, source);
    EXPECT_EQ(lines.Line(1).Money, isRed ? "5.00" : "0");
  }
}

TEST_F(InvoiceLinesTest, ThreeLineCases) {
  struct Case {
    int tradeType;
    int rollPaperKind;
    int invLineCount;
    size_t usableLines;
    size_t usableRemarks;
  } const cases[] = {
      {13, 99, 6, 3, 1},
      {0, 2, 3, 3, 3},
      {3, 99, 6, 6, 3},
      {2, 0, 6, 6, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    InvoiceLines lines(m_state);
    lines.EnableLines(true, c.tradeType, c.rollPaperKind, c.invLineCount);
    size_t enabled = 0;
    for (size_t n = 1; n <= lines.LineCount(); ++n) {
      if (lines.Line(n).IsEnabled) {
        EXPECT_LE(n, c.usableLines);
        ++enabled;
      }
    }
    EXPECT_EQ(enabled, c.usableLines);
    size_t remarks = 0;
    for (size_t r = 1; r <= 3; ++r) remarks += InvoiceLines::IsRemarkUsable(r, c.tradeType) ? 1 : 0;
    EXPECT_EQ(remarks, c.usableRemarks);
    lines.EnableLines(false, c.tradeType, c.rollPaperKind, c.invLineCount);
    EXPECT_FALSE(lines.Line(1).IsEnabled);
  }
}

TEST(QuantityField, FitsTheThreeByteField) {
  struct Case {
    const char* text;
    bool fits;
  } const cases[] = {
      {"167772.15", true},  {"16777215", true},    {"16777216", false},    {"1677.7216", false},
      {"0.16777215", true}, {"0.16777216", false}, {"1.123456789", false}, {"x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(desk::QuantityFitsField(c.text), c.fits);
  }
}

}  // namespace

namespace {

// Money at the half fen, worked on the decimal digits the operator typed:
// quantity times price is rounded half up once, typed prices and amounts
// are rounded on their text. Binary fractions would give 3.47, 1.72, 0.46,
// 0.12 and 3.46 for the first five.
TEST_F(InvoiceLinesTest, HalfFenCasesRoundUpOnTheTypedDigits) {
  struct Case {
    const char* num;
    const char* price;  // typed; empty: the amount is typed instead
    const char* money;  // typed amount when price is empty
    const char* shownPrice;
    const char* shownMoney;
  } const cases[] = {
      {"2.5", "1.39", "", "1.39", "3.48"}, {"1.5", "1.15", "", "1.15", "1.73"}, {"0.3", "1.55", "", "1.55", "0.47"},
      {"1", "0.125", "", "0.13", "0.13"},  {"2", "3.456", "", "3.46", "6.92"},  {"1", "", "3.465", "", "3.47"},
      {"1", "", "1.005", "", "1.01"},      {"1", "", "1.004", "", "1.00"},      {"1", "", "2.675", "", "2.68"},
      {"3", "1.1", "", "1.10", "3.30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.num) + " x " + c.price + c.money);
    InvoiceLines lines(m_state);
    auto& line = lines.Line(1);
    line.ItemIndex = 0;
    line.Num = c.num;
    if (*c.price) {
      line.Price = c.price;
      lines.NumOrPriceExit(1, LineField::Price);
      EXPECT_EQ(line.Price, c.shownPrice);
      EXPECT_EQ(desk::FixedDecimal(std::stod(line.Money), 2), c.shownMoney);
    } else {
      line.Money = c.money;
      lines.MoneyExit(1);
      EXPECT_EQ(line.Money, c.shownMoney);
    }
    EXPECT_EQ(lines.TotalText(), c.shownMoney);
    EXPECT_EQ(lines.LineAmountFen(1),
              std::stoll(std::string(c.shownMoney).erase(std::string(c.shownMoney).find('.'), 1)));
  }
}

// Mends a typed price rounded twice: to fifteen digits when the edit was
// left, then to the fen, so 0.1249999999999999 became 0.125 and then 0.13.
TEST_F(InvoiceLinesTest, TypedPriceIsRoundedToTheFenOnceOnAllItsDigits) {
  const struct {
    const char* price;
    const char* shownPrice;
    const char* shownMoney;
  } cases[] = {{"0.1249999999999999", "0.12", "0.12"}, {"1.2349999999999999", "1.23", "1.23"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    InvoiceLines lines(m_state);
    lines.Line(1).Num = "1";
    lines.Line(1).Price = c.price;
    lines.NumOrPriceExit(1, LineField::Price);
    EXPECT_EQ(lines.Line(1).Price, c.shownPrice);
    EXPECT_EQ(lines.Line(1).Money, c.shownMoney);
  }
}

TEST(MoneyDigits, RoundingAndProductsOnDecimalText) {
  const struct {
    const char* text;
    int decimals;
    const char* rounded;
  } texts[] = {{"0.125", 2, "0.13"}, {"3.465", 2, "3.47"}, {"-2.675", 2, "-2.68"}, {"-0.004", 2, "0.00"},
               {"12", 2, "12.00"},   {".5", 0, "1"},       {"9.995", 2, "10.00"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(desk::RoundDecimalText(t.text, t.decimals).value_or("none"), t.rounded);
  }
  for (const char* bad : {"", "abc", "1.2.3", "1e5", "--1"}) EXPECT_FALSE(desk::RoundDecimalText(bad, 2)) << bad;
  EXPECT_EQ(desk::ProductFen("2.5", "1.39"), 348);
  EXPECT_EQ(desk::ProductFen("0.00000001", "0.5"), 0);
  EXPECT_EQ(desk::ProductFen("167772.15", "42949672.95"), 720575897261834);
  EXPECT_EQ(desk::ProductFen("999999999999999999999", "99999999999999"), std::nullopt);  // no overflow
  EXPECT_EQ(desk::FenText(-1230), "-12.30");
  EXPECT_EQ(desk::FenText(5), "0.05");
}

}  // namespace
