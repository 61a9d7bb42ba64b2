// The day records, the roll usage query and the sales queries against the
// collector simulator and the main database.

#include <gtest/gtest.h>

#include <algorithm>

#include "RecordsFixture.h"
#include "core/CardTaxIndex.h"
#include "records/DayRecordFlow.h"
#include "records/QueryFlows.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using k7test::RecordDtlTest;
using namespace std::chrono;

// Runs the day-record, roll-total and sales flows against a simulated collector and an SQL
// database, and checks what they store, list, warn of and print. Invoices come in two ways: issued
// on the simulator and read back, or written straight into its lists or into the tables where a
// case needs exact kinds and amounts. The flows share the session state and the scripted operator
// m_ui, whose warnings and reports pile up, so they are cleared before a check that counts them.
// The simulated date has to move past a day before that day can be read.
class QueryFlowsTest : public RecordDtlTest {
 protected:
  void SetUp() override {
    RecordDtlTest::SetUp();
    // The base SetUp comes first because m_dm and m_session are dereferenced here.
    m_days = std::make_unique<desk::DayRecordFlow>(*m_dm, m_state, *m_session, m_ui);
  }

  // A TDateTime counts in days, so the tests add plain integers to the result. EncodeDate's result
  // is not looked at: pass real calendar dates.
  static TDateTime Day(int y, int m, int d) {
    TDateTime t = 0;
    base::time::EncodeDate(y, m, d, t);
    return t;
  }
  void HoldAt(int y, int m, int d) { SetToday(k7sim::SimDay{year{y} / m / d}); }

  std::unique_ptr<desk::DayRecordFlow> m_days;
};

TEST_P(QueryFlowsTest, DayReadChecksItsRangeAgainstTheCollectorsDate) {
  // The date is chosen so that the length limit can be tested alone: 1 September plus 100 is 10
  // December and plus 101 is 11 December, both before the 16th, so neither is refused for its end
  // date.
  HoldAt(2026, 12, 16);
  const struct {
    const char* name;
    TDateTime start, end;
    const char* refusal;  // null: the collector is asked
  } cases[] = {
      {"100 days", Day(2026, 9, 1), Day(2026, 9, 1) + 100, nullptr},
      {"101 days", Day(2026, 9, 1), Day(2026, 9, 1) + 101, "起止日期请不要超过100天！"},
      {"end before start", Day(2026, 12, 10), Day(2026, 12, 9), "截止日期不能小于开始日期！"},
      {"end on the collector's date", Day(2026, 12, 15), Day(2026, 12, 16), "截止日期不能大于或等于当前日期！"},
      {"the day before", Day(2026, 12, 15), Day(2026, 12, 15), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Warnings are cleared for each case, or a refusal left by the case before would satisfy this
    // one.
    m_ui.warnings.clear();
    m_days->Read(c.start, c.end);
    if (c.refusal != nullptr) {
      EXPECT_TRUE(m_ui.Warned(c.refusal));
    } else {
      // These are the openings of the refusals above: the first begins the length message, the
      // second begins both messages about the end date.
      EXPECT_FALSE(m_ui.Warned("起止日期")) << (m_ui.warnings.empty() ? "" : m_ui.warnings[0]);
      EXPECT_FALSE(m_ui.Warned("截止日期"));
    }
  }
}

TEST_P(QueryFlowsTest, DayReadStoresEachDayOnceWithItsUsedTaxItem) {
  HoldAt(2026, 12, 14);
  Issue();
  Issue();
  // Two days on, the 15th is over as well, so a range that ends on it passes the check against the
  // collector's date.
  HoldAt(2026, 12, 16);
  // The range is read twice on purpose: the second read must replace the rows of the first, and
  // the counts of 1 below fail if it adds its own.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(m_days->Read(Day(2026, 12, 14), Day(2026, 12, 15)));
  std::vector<desk::DayRecordRow> days;
  // Only a lower bound, since the range also covers the 15th, on which nothing was issued; the
  // loop picks out the 14th.
  ASSERT_GE(m_days->ListDays(days), 1);
  int withInvoices = 0;
  for (const auto& d : days) {
    if (d.day != "2026-12-14") continue;
    ++withInvoices;
    EXPECT_EQ(d.invoiceNum, 2);
    ASSERT_EQ(d.items.size(), 1u);  // "01" and five empty entries
    // Two invoices of 25.50 make 51.00, held in fen as 5100.
    EXPECT_EQ(d.items[0].invoiceMoneyFen, 5100);
    EXPECT_FALSE(d.items[0].itemName.empty());
  }
  // Counted outside the loop, so that a list without the 14th fails here instead of passing with
  // no check made.
  EXPECT_EQ(withInvoices, 1);
  EXPECT_EQ(Count(false, "Select Count(*) From day_record Where Inv_Date Like '2026-12-14%'"), 1);
  EXPECT_EQ(Count(false, "Select Count(*) From day_record_dtl Where Inv_Date Like '2026-12-14%'"), 1);

  // The report of the range.
  m_days->Print(Day(2026, 12, 14), Day(2026, 12, 15));
  // An ASSERT, because the next line takes the last PDF text and needs a report to have been
  // shown.
  ASSERT_EQ(m_ui.reports, std::vector<std::string>{"TFrm_PrtDayDtl"});
  const std::string& text = m_ui.pdfTexts.back();
  EXPECT_NE(text.find("日交易报表"), std::string::npos);
  EXPECT_NE(text.find("纳税人识别号：" + GbkToUtf8(m_state.taxpayer.CurrUserMacTime.TaxNo)), std::string::npos);
  EXPECT_NE(text.find("51.00"), std::string::npos);
  EXPECT_NE(text.find("合计："), std::string::npos);
}

TEST_P(QueryFlowsTest, DayReadThatFailsToStoreKeepsTheEarlierRows) {
  HoldAt(2026, 12, 14);
  Issue();
  HoldAt(2026, 12, 16);
  ASSERT_TRUE(m_days->Read(Day(2026, 12, 14), Day(2026, 12, 14)));
  // Marks the stored row with a value the collector does not send, so a row written anew could be
  // told from the one that was there.
  Exec("Update day_record Set EleWrite = 'kept'");
  // The trigger refuses detail rows only. The day's own row can still be written, so the failure
  // comes in the middle of the store and the flow has to undo what it has done so far.
  Exec("Create Trigger refuse Before Insert On day_record_dtl Begin Select Raise(Abort, 'refused'); End");
  // The range takes in the 14th with a day on either side, so the stored day lies within what this
  // read would replace.
  EXPECT_FALSE(m_days->Read(Day(2026, 12, 13), Day(2026, 12, 15)));
  EXPECT_TRUE(m_ui.Warned("数据保存失败！"));
  EXPECT_EQ(Count(false, "Select Count(*) From day_record Where EleWrite = 'kept'"), 1);
  EXPECT_EQ(Count(false, "Select Count(*) From day_record_dtl"), 1);
}

TEST(CardTaxItemIndex, DecimalDayIndexesMatchTheCardsHexIndexes) {
  EXPECT_EQ(desk::CardTextOfNumber("01"), "01");
  // The number is read as decimal and written as two hex digits: 10 becomes 0A, and 17, being 16 +
  // 1, becomes 11. Text that is not a number gives an empty string.
  EXPECT_EQ(desk::CardTextOfNumber("10"), "0A");
  EXPECT_EQ(desk::CardTextOfNumber("17"), "11");
  ASSERT_TRUE(desk::CardTaxIndex::FromNumber("00"));
  EXPECT_EQ(desk::CardTaxIndex::FromNumber("00")->Byte(), 0) << "an empty entry";
  EXPECT_EQ(desk::CardTextOfNumber("x1"), "");
}

TEST_P(QueryFlowsTest, RollTotalsAreKeptOnlyForAUsedUpRoll) {
  const std::string code = "00000000144001000999";
  // The simulator's code has eight zeros before the twelve digits the flow is asked for. nextNo is
  // one past endNo from the start, so what changes between the two answers below is the record of
  // number 50.
  Device()->rolls.push_back(k7sim::SimRoll{.code = code, .beginNo = 1, .endNo = 50, .started = true, .nextNo = 51});
  const auto at = sys_days{year{2026} / 12 / 1} + hours{9};
  auto add = [&](uint32_t no, k7sim::SimInvoiceKind kind) {
    k7sim::SimInvoice inv;
    inv.code = code;
    inv.number = no;
    // Each invoice is issued as many minutes after nine as its number, so the times rise with the
    // numbers.
    inv.issuedAt = at + minutes{no};
    inv.kind = kind;
    inv.amountFen = 100;
    Device()->invoices.push_back(inv);
  };
  for (uint32_t no = 1; no <= 48; ++no) add(no, k7sim::SimInvoiceKind::Normal);
  // With this one 49 of the 50 numbers are recorded, which is not yet a used-up roll; the void
  // invoice 50 added later completes it.
  add(49, k7sim::SimInvoiceKind::RedLetter);
  desk::QueryInvoiceFlow flow(*m_dm, m_state, m_ui);
  using O = desk::QueryInvoiceFlow::Outcome;
  EXPECT_EQ(flow.ReadRoll("00000001", "144001000999"), O::NotUsedUp);
  EXPECT_EQ(m_ui.infos.back(), "本卷发票尚未使用完毕！");
  add(50, k7sim::SimInvoiceKind::Void);
  EXPECT_EQ(flow.ReadRoll("00000001", "144001000999"), O::Stored);
  EXPECT_EQ(m_ui.infos.back(), "本卷发票汇总数据读取成功！");
  EXPECT_EQ(flow.ReadRoll("00000001", "144001000999"), O::Stored);  // replaces its row
  desk::RecordTable totals;
  ASSERT_EQ(flow.ListTotals(totals), 1);
  // Invoice_No holds the roll's code in this table, not an invoice number.
  EXPECT_EQ(totals.Text(0, "Invoice_No"), "144001000999");
  EXPECT_EQ(totals.Text(0, "Inv_End_NO"), "00000050");
  // Only the normal invoices are in this figure: 50 numbers less one red-letter and one void leave
  // 48.
  EXPECT_EQ(totals.Text(0, "InvoiceNum"), "48");

  // A begin number of zero and a blank one share the outcome but have separate messages.
  EXPECT_EQ(flow.ReadRoll("00000000", "144001000999"), O::RefusedAtBeginNo);
  EXPECT_TRUE(m_ui.Warned("发票号码必须大于0"));
  EXPECT_EQ(flow.ReadRoll("  ", "1"), O::RefusedAtBeginNo);
  EXPECT_TRUE(m_ui.Warned("请输入发票卷开始号码！"));
  EXPECT_EQ(desk::QueryInvoiceFlow::NormaliseBeginNo("7"), "00000007");
  EXPECT_EQ(flow.NormaliseInvCode("12"), "000000000012");
}

TEST_P(QueryFlowsTest, SalesJoinThisMachinesInvoicesAndLeaveVoidedOnesOut) {
  const std::string mac = m_state.taxpayer.MachineNo;
  const std::string day = "2026-12-05 10:00:00";
  // Kind 1 is a normal invoice, 2 a returned one and 3 a void one. Invoice_Money is 0 throughout,
  // so the amounts expected below have to come from the lines.
  auto invoice = [&](const char* no, int kind, const std::string& macNo) {
    Exec(
        "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Invoice_Date, Invoice_Money, MAC_NO) "
        "Values ('144001100001', ?, ?, 0, ?, 0, ?)",
        {std::string(no), int64_t{kind}, day, macNo});
  };
  auto line = [&](const char* no, int kind, const char* product, const char* name, double qty, int64_t fen) {
    Exec(
        "Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Product_NO, ItemCName, Item_Num, "
        "Item_Money) Values ('144001100001', ?, ?, 0, ?, ?, ?, ?)",
        {std::string(no), int64_t{kind}, std::string(product), Gbk(name), qty, fen});
  };
  invoice("00000001", 1, mac);
  line("00000001", 1, "P1", "茶", 2, 2000);
  invoice("00000002", 2, mac);
  line("00000002", 2, "P1", "茶", 1, -1000);
  invoice("00000003", 1, mac);  // voided afterwards: counts as void
  line("00000003", 1, "P1", "茶", 5, 5000);
  invoice("00000003", 3, mac);
  invoice("00000004", 1, "OTHER MACHINE");
  line("00000004", 1, "P1", "茶", 7, 7000);
  // The product leads to its department through Dept_NO; the department report needs both rows to
  // turn P1 into D1.
  Exec("Insert Into Product_Item (Product_NO, Product_Name, Dept_NO) Values ('P1', ?, 'D1')", {Gbk("茶")});
  Exec("Insert Into DepartMent (Dept_NO, Dept_Name) Values ('D1', ?)", {Gbk("饮品部")});

  const TDateTime from = Day(2026, 12, 5);
  for (bool byDepartment : {false, true}) {
    SCOPED_TRACE(byDepartment);
    desk::SalesFlow flow(*m_dm, m_state, m_ui, byDepartment);
    std::vector<desk::SalesRow> rows;
    ASSERT_TRUE(flow.RunSalesQuery(from, from, rows));
    // One row for sales and one for returns. The 5000 of the voided invoice and the 7000 of the
    // other machine would show in the first amount if either were let in.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, byDepartment ? "D1" : "P1");
    EXPECT_FALSE(rows[0].isRed);
    EXPECT_EQ(rows[0].moneyFen, 2000);
    EXPECT_TRUE(rows[1].isRed);
    EXPECT_EQ(rows[1].moneyFen, -1000);
    m_ui.reports.clear();
    flow.Print(from, from);
    ASSERT_EQ(m_ui.reports.size(), 1u);
    const std::string& text = m_ui.pdfTexts.back();
    EXPECT_NE(text.find(byDepartment ? "部门销售报表" : "商品销售报表"), std::string::npos);
    EXPECT_NE(text.find("纳税人识别号："), std::string::npos);
    EXPECT_NE(text.find("合计："), std::string::npos);
    EXPECT_NE(text.find("10.00"), std::string::npos);  // turnover 20.00 - 10.00
  }
  desk::SalesFlow empty(*m_dm, m_state, m_ui, false);
  std::vector<desk::SalesRow> none;
  // The day after has no invoices: the query returns false and tells the operator, rather than
  // giving an empty list as a success.
  EXPECT_FALSE(empty.RunSalesQuery(from + 1, from + 1, none));
  EXPECT_TRUE(m_ui.Warned("无符合条件的纪录"));
}

// A discounted invoice (its discount a line of negative amount) and a
// red-letter invoice: the grid's amounts, the printed lines and the printed
// totals are the same signed amounts; only the turnover leaves a discount
// out. The print showed the discount as 0.00 and its sum 50.40 too high.
TEST_P(QueryFlowsTest, SalesPrintShowsTheDiscountAndRedLetterAmountsSignedAsTheGridDoes) {
  const std::string mac = m_state.taxpayer.MachineNo;
  const std::string day = "2026-12-05 10:00:00";
  auto invoice = [&](const char* no, int kind) {
    Exec(
        "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Invoice_Date, Invoice_Money, MAC_NO) "
        "Values ('144001100001', ?, ?, 0, ?, 0, ?)",
        {std::string(no), int64_t{kind}, day, mac});
  };
  // The product is passed as a database value, not as text, so that a discount line can be stored
  // with an empty one.
  auto line = [&](const char* no, int kind, int item, const desk::db::Value& product, const char* name, double qty,
                  int64_t fen) {
    Exec(
        "Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Product_NO, ItemCName, Item_Num, "
        "Item_Money, Invoice_Date) Values ('144001100001', ?, ?, ?, ?, ?, ?, ?, ?)",
        {std::string(no), int64_t{kind}, int64_t{item}, product, Gbk(name), qty, fen, day});
  };
  invoice("00000001", 1);  // 2 x 168.00 at 85%: the discount line of -50.40
  line("00000001", 1, 0, std::string("P1"), "茶", 2, 33600);
  // The quantity of a discount line is its rate, not a count: 15% of 336.00 is 50.40, stored as
  // -5040 fen.
  line("00000001", 1, 1, desk::db::Value{}, "折扣", 0.15, -5040);
  invoice("00000002", 2);  // one returned
  line("00000002", 2, 0, std::string("P1"), "茶", 1, -16800);

  const TDateTime from = Day(2026, 12, 5);
  desk::SalesFlow flow(*m_dm, m_state, m_ui, false);
  std::vector<desk::SalesRow> rows;
  ASSERT_TRUE(flow.RunSalesQuery(from, from, rows));
  const desk::RecordTable grid = flow.SalesTable(rows);
  using Texts = std::vector<std::string>;
  ASSERT_EQ(grid.rows.size(), 3u);
  // The columns are number, name, kind, then quantity and amount sold, then quantity and amount
  // returned. A row fills the pair of its own kind and shows zeros in the other.
  EXPECT_EQ(grid.rows[0], (Texts{"", Gbk("折扣"), Gbk("正常票"), "0.15", "-50.40", "0", "0.00"}));
  EXPECT_EQ(grid.rows[1], (Texts{"P1", Gbk("茶"), Gbk("正常票"), "2", "336.00", "0", "0.00"}));
  EXPECT_EQ(grid.rows[2], (Texts{"P1", Gbk("茶"), Gbk("退票"), "0", "0.00", "1", "-168.00"}));

  // The printed lines: number, name, sold, amount, returned, amount, turnover.
  const auto layout = flow.SalesReport(rows, from, from, "2026/12/05");
  std::vector<std::string> texts;
  for (const auto& page : layout.pages) {
    for (const auto& t : desk::print::PageTexts(page)) texts.push_back(t);
  }
  // Gives the count texts that follow the first match. With no match, or too few texts after it,
  // the result is empty, so the comparison fails without reading past the end.
  auto after = [&texts](const std::string& first, size_t count) {
    const auto it = std::find(texts.begin(), texts.end(), first);
    if (it == texts.end() || static_cast<size_t>(texts.end() - it) <= count) return Texts{};
    return Texts(it + 1, it + 1 + static_cast<std::ptrdiff_t>(count));
  };
  EXPECT_EQ(after(Gbk("折扣"), 5), (Texts{"0.15", "-50.40", "0", "0.00", "0.00"}));
  // The grid has two rows for this product, the print one: 336.00 sold and 168.00 returned leave a
  // turnover of 168.00. In the totals the discount is taken off the sold amount: 336.00 - 50.40 =
  // 285.60.
  EXPECT_EQ(after(Gbk("茶"), 5), (Texts{"2", "336.00", "1", "-168.00", "168.00"}));
  // The totals: the grid's amounts summed, the turnover as printed; the
  // quantities of goods only.
  EXPECT_EQ(after(Gbk("合计："), 5), (Texts{"2.00", "285.60", "1.00", "-168.00", "168.00"}));

  // The same read back from the PDF the operator prints.
  m_ui.reports.clear();
  flow.Print(from, from);
  ASSERT_EQ(m_ui.reports.size(), 1u);
  const std::string& pdf = m_ui.pdfTexts.back();
  for (const char* shown : {"-50.40", "285.60", "-168.00"}) {
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
  }
}

// Mends the sales report's quantity total adding the discount row's rate to
// the goods: an invoice of 2 and 3 pieces with a discount on its first line,
// issued on the collector and stored from its read-back, totals 5 pieces.
TEST_P(QueryFlowsTest, SalesQuantityTotalAddsGoodsNotTheDiscountRate) {
  // Quantity takes digits and a number of decimals: 200 with 2 is 2.00 pieces, 3 with 0 is 3. The
  // amounts are those of whole lines in fen, so 20.00 + 3.00 - 2.00 gives 21.00.
  const TrecordIn rec =
      k7test::RecordInBuilder()
          .Line(k7test::LineBuilder(Gbk("茶"), "2000")
                    .Quantity("200", "2")
                    .ProductNo("P1")
                    .DiscountFen("200")
                    .TaxItem(m_taxItem))
          .Line(k7test::LineBuilder(Gbk("水"), "300").Quantity("3", "0").ProductNo("P2").TaxItem(m_taxItem))
          .Set(&TrecordIn::Customer, Gbk("北河市某某餐饮有限公司"))
          .Set(&TrecordIn::UserName, Gbk("张三"))
          .Set(&TrecordIn::UserDTLNO, "0")
          .Set(&TrecordIn::YBF, "0")
          .Set(&TrecordIn::RQ, "2026/12/01")
          .Build();
  TrecordOut out;
  ASSERT_EQ(m_issuer.Write(rec, out, false), 0);
  // The invoice is written through m_issuer directly, so its time is put into the fixture by hand;
  // the sales query uses it as both ends of its range.
  m_issuedAt = out.InvDateTime;
  m_ui.answers = {true};
  const auto read = m_flow->Read(Dates());
  ASSERT_TRUE(read.isOk) << GbkToUtf8(read.infoText);
  // Checks the premise: a discount of 2.00 on 20.00 is a rate of 0.1, and without that row a total
  // of 5.00 would prove nothing.
  ASSERT_EQ(Count(false, "Select Count(*) From Invoice_Dtl Where Item_Num > 0 And Item_Num < 1"), 1)
      << "the discount row holds its rate";

  desk::SalesFlow flow(*m_dm, m_state, m_ui, false);
  std::vector<desk::SalesRow> rows;
  ASSERT_TRUE(flow.RunSalesQuery(m_issuedAt, m_issuedAt, rows));
  const auto layout = flow.SalesReport(rows, m_issuedAt, m_issuedAt, "2026/12/05");
  std::vector<std::string> texts;
  for (const auto& page : layout.pages) {
    for (const auto& t : desk::print::PageTexts(page)) texts.push_back(t);
  }
  const auto sum = std::find(texts.begin(), texts.end(), Gbk("合计："));
  // Makes sure that sum[1] and sum[2] exist. If the caption is missing the distance is 0 and the
  // test stops here.
  ASSERT_GE(texts.end() - sum, 3);
  EXPECT_EQ(sum[1], "5.00");
  EXPECT_EQ(sum[2], "21.00") << "the amounts keep the discount";
}

// Tests of the base fixture are not inherited, so this suite needs its own instantiation and runs
// its own tests alone.
INSTANTIATE_TEST_SUITE_P(Serial, QueryFlowsTest, ::testing::Values(k7test::Link::Serial));

}  // namespace
