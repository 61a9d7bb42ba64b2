// The entry forms' flow without its forms: the red-letter original's look-up
// and loading, and the purchase fields a red-letter purchase invoice repeats.
#include "entry/EntryFlow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "core/SessionState.h"
#include "entry/InvoiceLines.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;
using base::text::GbkToUtf8;

// Records what the flow shows and asks; every question is answered No.
class ScriptedEntryUi : public EntryUi {
 public:
  struct Shown {
    std::string text;  // UTF-8
    BoxIcon icon;
  };
  void Box(const std::string& textGbk, const std::string&, BoxIcon icon) override {
    boxes.push_back({GbkToUtf8(textGbk), icon});
  }
  bool Ask(const std::string& textGbk, const std::string&) override {
    boxes.push_back({GbkToUtf8(textGbk), BoxIcon::None});
    return false;
  }
  void SetBusy(bool isBusy) override {
    busyDepth += isBusy ? 1 : -1;
    if (isBusy) ++busyTimes;
  }
  void AskingServerFor(const std::string& paddedCode, const std::string& numberText) override {
    sought.push_back(paddedCode + " " + numberText);
  }

  std::vector<Shown> boxes;
  std::vector<std::string> sought;
  int busyDepth = 0;
  int busyTimes = 0;
};

class EntryFlowTest : public k7test::DataRootTest {
 protected:
  void SetUp() override {
    DataRootTest::SetUp();
    m_state.taxpayer.InvLineCount = 6;
    m_state.invoice.RedInvoiceMode = true;
    // Neither the collector nor the tax server: no original can be brought in.
    m_flow = std::make_unique<EntryFlow>(*m_dm, m_state, m_ui, nullptr, nullptr, nullptr);
  }

  static StoredInvoiceLine Line(const char* nameUtf8, int64_t moneyFen, double num = 1) {
    StoredInvoiceLine line;
    line.ItemCName = Gbk(nameUtf8);
    line.Item_MoneyFen = moneyFen;
    line.Item_PriceFen = moneyFen;
    line.Item_Num = num;
    line.ItemTaxIndex = "1";
    return line;
  }
  OriginalLoad Found(std::vector<StoredInvoiceLine> lines) const {
    OriginalLoad found;
    found.step = OriginalStep::Found;
    found.code = "001000000123";
    found.number = "00000007";
    found.original.Inv_No = "144001000000123";
    found.original.Invoice_NO = "00000007 ";
    found.original.Invoice_Type = 1;
    found.original.Lines = std::move(lines);
    return found;
  }

  SessionState m_state;
  ScriptedEntryUi m_ui;
  std::unique_ptr<EntryFlow> m_flow;
};

TEST_F(EntryFlowTest, OriginalKeyNeedsBothFieldsAndIsFilledWithZeros) {
  const struct {
    const char* code;
    const char* number;
    bool isComplete;
    const char* paddedCode;
    const char* paddedNumber;
  } cases[] = {
      {"", "7", false, "", ""},
      {"1000000123", "   ", false, "", ""},
      {" 1000000123 ", " 7", true, "001000000123", "00000007"},
      {"144001000000123", "12345678", true, "144001000000123", "12345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + c.number);
    std::string code, number;
    EXPECT_EQ(EntryFlow::OriginalKey(c.code, c.number, code, number), c.isComplete);
    if (c.isComplete) {
      EXPECT_EQ(code, c.paddedCode);
      EXPECT_EQ(number, c.paddedNumber);
    }
    if (!c.isComplete) {
      EXPECT_EQ(m_flow->LoadOriginal(c.code, c.number).step, OriginalStep::Incomplete);
    }
  }
  // An incomplete key neither looks up nor asks anything.
  EXPECT_TRUE(m_ui.boxes.empty());
  EXPECT_TRUE(m_ui.sought.empty());
  EXPECT_EQ(m_ui.busyTimes, 0);
}

TEST_F(EntryFlowTest, OriginalWithoutCollectorOrServerIsSoughtThenClearsTheForm) {
  const OriginalLoad load = m_flow->LoadOriginal("1000000123", " 7 ");
  EXPECT_EQ(load.step, OriginalStep::Cleared);
  EXPECT_EQ(load.code, "001000000123");
  EXPECT_EQ(load.number, "00000007");
  // The form names the invoice sought (the number as typed) before the
  // server would be asked; the refusal comes as a warning.
  EXPECT_EQ(m_ui.sought, std::vector<std::string>{"001000000123 7"});
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_EQ(m_ui.boxes[0].text.rfind("该发票不能红冲！", 0), 0u) << m_ui.boxes[0].text;
  EXPECT_EQ(m_ui.boxes[0].icon, BoxIcon::Warning);
  // Under the busy cursor, which is back once the look-up is over.
  EXPECT_EQ(m_ui.busyTimes, 1);
  EXPECT_EQ(m_ui.busyDepth, 0);
  EXPECT_FALSE(m_flow->HoldsOriginal("1000000123", "7"));
}

TEST_F(EntryFlowTest, HeldOriginalIsNotLookedUpAgainAndAnotherKeyLetsItGo) {
  m_flow->HoldOriginal("001000000123", "00000007", -2550);
  EXPECT_TRUE(m_flow->HoldsOriginal(" 1000000123", "7 "));
  EXPECT_FALSE(m_flow->HoldsOriginal("1000000124", "7"));
  EXPECT_EQ(m_flow->LoadOriginal("1000000123", "7").step, OriginalStep::AlreadyHeld);
  EXPECT_TRUE(m_ui.boxes.empty());
  EXPECT_TRUE(m_ui.sought.empty());
  EXPECT_EQ(m_flow->OriginalTotalFen(), -2550);

  // Another invoice typed: the one held is no longer the one reversed,
  // whatever the look-up brings.
  EXPECT_EQ(m_flow->LoadOriginal("1000000124", "7").step, OriginalStep::Cleared);
  EXPECT_FALSE(m_flow->HoldsOriginal("1000000123", "7"));

  m_flow->HoldOriginal("001000000123", "00000007", -2550);
  m_flow->ForgetOriginal();
  EXPECT_FALSE(m_flow->HoldsOriginal("1000000123", "7"));
}

TEST_F(EntryFlowTest, OriginalLinesAreNegatedWithTheirDiscountRowAndNothingBehindIt) {
  StoredInvoiceLine meal = Line("餐费", 2550);
  meal.ItemCName = Gbk(" 餐费 ");
  meal.Item_Unit = Gbk("份");
  meal.Product_NO = "000001";
  meal.DtlNumber1Fen = 255;
  StoredInvoiceLine discount = Line("折扣", -255, -0.1);
  discount.Item_PriceFen = 255;
  std::vector<StoredInvoiceLine> rows = {meal, discount, Line("饮料", 800)};
  OriginalLoad found = Found(rows);
  found.original.payee = Gbk("李四");
  found.original.UserName = Gbk("王五");
  found.original.CustomerID = Gbk(" 餐饮 ");
  found.original.String9 = Gbk("服务 ");
  // The memo fills the remarks 80 bytes at a time; a character across the
  // cut goes whole with the piece before it.
  found.original.Memo1 = std::string(79, 'a') + Gbk("中文") + "b";

  InvoiceLines lines(m_state);
  const OriginalHeader header = m_flow->TakeOriginalLines(found, lines);

  EXPECT_EQ(header.payer, "001000000123 00000007");
  EXPECT_EQ(GbkToUtf8(header.payee), "李四");
  EXPECT_EQ(GbkToUtf8(header.drawer), "王五");
  EXPECT_EQ(header.remarks[0], std::string(79, 'a') + Gbk("中"));
  EXPECT_EQ(GbkToUtf8(header.remarks[1]), "文b");
  EXPECT_EQ(header.remarks[2], "");
  EXPECT_EQ(GbkToUtf8(header.tradeName), "餐饮服务");

  // The name the list lacked joined it, and the line selects it.
  ASSERT_EQ(lines.Products().size(), 1u);
  EXPECT_EQ(GbkToUtf8(lines.Products()[0].Name), "餐费");
  EXPECT_EQ(lines.Products()[0].TaxItemIndex, "01");
  const InvoiceLine& first = lines.Line(1);
  EXPECT_EQ(GbkToUtf8(first.Item), "餐费");
  EXPECT_EQ(first.ItemIndex, 0);
  EXPECT_EQ(first.Money, "-25.50");
  EXPECT_EQ(first.Price, "25.50");
  EXPECT_EQ(first.Num, "1");
  EXPECT_EQ(GbkToUtf8(first.Unit), "份");
  EXPECT_EQ(first.ProdNo, "000001");
  // The discount row is taken over as it was; the line behind it is not read.
  EXPECT_EQ(GbkToUtf8(lines.Discount().Caption), "折扣");
  EXPECT_EQ(lines.Discount().Price, "2.55");
  EXPECT_EQ(lines.Discount().Num, "0.10");
  EXPECT_EQ(lines.Discount().Money, "2.55");
  for (size_t n = 2; n <= kMaxInvoiceLines; ++n) EXPECT_TRUE(lines.Line(n).Item.empty()) << n;
  // The form holds the original for the total it now shows.
  EXPECT_TRUE(m_flow->HoldsOriginal("1000000123", "7"));
  EXPECT_EQ(m_flow->OriginalTotalFen(), m_state.invoice.InvTotalMoney);
  EXPECT_EQ(m_state.invoice.InvTotalMoney, -2295);
}

// Mends a red-letter line taking its original's tax item by the stored
// digits: the stored line keeps the collector's decimal (10 for the card's
// 0A), so the list named the card's 10, another item, or none.
TEST_F(EntryFlowTest, OriginalLineTakesTheCardsTaxItemOfItsStoredIndex) {
  const struct {
    const char* stored;
    const char* card;
  } cases[] = {{"1", "01"}, {"03", "03"}, {"10", "0A"}, {"16", "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    StoredInvoiceLine row = Line("维修", 1000);
    row.ItemTaxIndex = c.stored;
    InvoiceLines lines(m_state);
    m_flow->TakeOriginalLines(Found({row}), lines);
    ASSERT_EQ(lines.Products().size(), 1u);
    EXPECT_EQ(lines.Products()[0].TaxItemIndex, c.card);
  }
}

TEST_F(EntryFlowTest, OriginalLinesStopAtTheTradeTypesLineCount) {
  m_state.taxpayer.InvLineCount = 1;
  InvoiceLines lines(m_state);
  m_flow->TakeOriginalLines(Found({Line("餐费", 2550), Line("饮料", 800)}), lines);
  EXPECT_EQ(lines.Line(1).Money, "-25.50");
  EXPECT_TRUE(lines.Line(2).Item.empty());
  EXPECT_EQ(lines.Line(2).Money, "0");
  EXPECT_EQ(m_flow->OriginalTotalFen(), -2550);
  // An item already in the list is selected, not added again.
  InvoiceLines again(m_state);
  again.AddProductEntry({Gbk("饮料"), "01", "000002", "", "8.00", ""});
  m_state.taxpayer.InvLineCount = 6;
  m_flow->TakeOriginalLines(Found({Line("餐费", 2550), Line("饮料", 800)}), again);
  ASSERT_EQ(again.Products().size(), 2u);
  EXPECT_EQ(again.Line(2).ItemIndex, 0);
  EXPECT_EQ(again.Line(1).ItemIndex, 1);
  EXPECT_EQ(m_flow->OriginalTotalFen(), -3350);
}

TEST_F(EntryFlowTest, RedLetterIsIssuedOnlyAgainstTheOriginalHeldAndForItsTotal) {
  const struct {
    const char* name;
    bool isHeld;
    const char* number;
    int64_t formTotalFen;
    bool mayReverse;
    const char* refusal;  // empty: none shown
    bool isTotalComputed;
  } cases[] = {
      {"no original held", false, "7", -2550, false, "未找到原票记录，不能作退票！", false},
      {"another number typed", true, "8", -2550, false, "未找到原票记录，不能作退票！", false},
      {"its total", true, "7", -2550, true, "", true},
      {"another total", true, "7", -2549, false, "红字发票金额必须与原发票金额一致！", true},
      {"no number typed", false, " ", -2550, true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.boxes.clear();
    m_flow->ForgetOriginal();
    if (c.isHeld) m_flow->HoldOriginal("001000000123", "00000007", -2550);
    bool isComputed = false;
    EXPECT_EQ(m_flow->MayReverse("1000000123", c.number,
                                 [&] {
                                   isComputed = true;
                                   return c.formTotalFen;
                                 }),
              c.mayReverse);
    EXPECT_EQ(isComputed, c.isTotalComputed);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(m_ui.boxes.empty());
    } else {
      ASSERT_EQ(m_ui.boxes.size(), 1u);
      EXPECT_EQ(m_ui.boxes[0].text, c.refusal);
      EXPECT_EQ(m_ui.boxes[0].icon, BoxIcon::Warning);
    }
  }
}

TEST(PurchaseOriginal, OnlyACategoryOfTheListIsTaken) {
  const struct {
    const char* userDtlNo;
    std::optional<int> category;
  } cases[] = {{"0000", 0},        {"0002", 2},          {"2", 2}, {"0003", std::nullopt}, {"-1", std::nullopt},
               {"", std::nullopt}, {"12a", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userDtlNo);
    const auto original = PurchaseOriginalOf(c.userDtlNo, "91110000X");
    ASSERT_EQ(original.has_value(), c.category.has_value());
    if (original) {
      EXPECT_EQ(original->category, *c.category);
      EXPECT_EQ(original->partyId, "91110000X");
    }
  }
}

TEST_F(EntryFlowTest, RedLetterPurchaseFindsTheNormalOriginalOfTheTypedKey) {
  Exec(
      "INSERT INTO Invoice (Inv_NO, Invoice_NO, Invoice_type, UserDTLNO, String10) VALUES "
      "('001000000123', '00000007', 1, '0001', '91110000X'), "
      "('001000000123', '00000008', 2, '0001', '91110000X'), "
      "('001000000123', '00000009', 1, '0007', '91110000X')");
  const auto found = m_flow->FindPurchaseOriginal(" 1000000123", "7 ");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->category, 1);
  EXPECT_EQ(found->partyId, "91110000X");
  // A reversed or voided invoice is no original; a category off the list is none.
  EXPECT_FALSE(m_flow->FindPurchaseOriginal("1000000123", "8").has_value());
  EXPECT_FALSE(m_flow->FindPurchaseOriginal("1000000123", "9").has_value());
  EXPECT_FALSE(m_flow->FindPurchaseOriginal("1000000123", "6").has_value());
}

}  // namespace
