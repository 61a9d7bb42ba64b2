// The invoice detail records' reads, lists, reprint and stub report.

#include <gtest/gtest.h>

#include "RecordsFixture.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using k7test::RecordDtlTest;

// Takes the records flow from a read of the collector, through storing in the main and the backup
// database, to the tabs, the reprint and the stub report. A test issues invoices on the simulator
// or stores rows directly, queues the operator's replies in m_ui.answers before a call that asks,
// then looks at the tables and at what m_ui recorded. The first argument of Count picks the
// database: false the main one, true the backup. Failures inside the database are made with
// triggers, failures of the collector with scripted replies.
constexpr char kCountMain[] = "Select Count(*) From Invoice";

TEST_P(RecordDtlTest, DatesReadLeavesEachInvoiceOnceInBothDatabasesAndKeepsTheTypedPayer) {
  std::vector<std::string> numbers;
  for (int i = 0; i < 6; ++i) numbers.push_back(Issue());
  m_ui.answers = {true};
  const auto first = m_flow->Read(Dates());
  ASSERT_TRUE(first.isOk) << GbkToUtf8(first.infoText);
  EXPECT_EQ(GbkToUtf8(first.infoText), "本次成功读取6笔发票");
  EXPECT_EQ(Count(false, kCountMain), 6);
  EXPECT_EQ(Count(true, kCountMain), 6);
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice_Dtl"), 6);

  // The counter corrects the payer of one invoice; a second read keeps it.
  Exec("Update Invoice Set Customer = ? Where Invoice_NO = ?", {Gbk("柜台录入的付款单位"), numbers[2]});
  // The replies are set again for the second read, which asks its question anew.
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  // The same counts after a second read show that stored invoices are matched and not added again,
  // in either database.
  EXPECT_EQ(Count(false, kCountMain), 6);
  EXPECT_EQ(Count(true, kCountMain), 6);
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice_Dtl"), 6);
  // The collector still holds the payer as issued, so this text survives only if the read leaves a
  // stored payer alone.
  EXPECT_EQ(GbkToUtf8(Text("Select Customer From Invoice Where Invoice_NO = ?", {numbers[2]})), "柜台录入的付款单位");
}

TEST_P(RecordDtlTest, DatesReadKeepsAnInvoiceStoredBeforeTheFirstOneRead) {
  Issue();
  Issue();
  // The arguments are code, number, kind, trade type and number of lines. The collector has no
  // roll of this code, so no read can bring the row back once it is lost.
  StoreInvoice("999999999999", "00000001", 1, 0, 1);
  // Earlier on the same day than anything the collector holds.
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(m_issuedAt, y, m, d);
  char early[32];
  // Midnight is the earliest time of the day. The text takes 19 characters and its end mark, which
  // fits the 32 bytes.
  std::snprintf(early, sizeof early, "%04d-%02d-%02d 00:00:00", y, m, d);
  Exec("Update Invoice Set Invoice_Date = ? Where Inv_No = '999999999999'", {std::string(early)});
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  // A read that emptied the whole day before storing would lose this row, as it is not among the
  // invoices the collector sends.
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where Inv_No = '999999999999'"), 1);
  EXPECT_EQ(Count(false, kCountMain), 3);
}

TEST_P(RecordDtlTest, StoreFailingMidReadRollsBackAndKeepsTheEarlierRows) {
  std::vector<std::string> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(Issue());
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  // All three header rows get the same mark, so one count at the end tells whether each is still
  // there.
  Exec("Update Invoice Set Customer = 'kept'");
  // The second invoice's line differs from the collector's, so the read
  // writes it; the database refuses the second invoice's lines from now on.
  Exec("Update Invoice_Dtl Set ItemCName = 'changed' Where Invoice_NO = ?", {numbers[1]});
  // Both ways of writing a line are refused, so the test does not depend on whether the flow
  // updates the line or deletes and inserts it. The word in the trigger's name keeps the two names
  // apart.
  for (const char* write : {"Update", "Insert"}) {
    Exec(std::string("Create Trigger refuse") + write + " Before " + write + " On Invoice_Dtl When New.Invoice_NO = '" +
         numbers[1] + "' Begin Select Raise(Abort, 'refused'); End");
  }
  m_ui.answers = {true};
  const auto outcome = m_flow->Read(Dates());
  EXPECT_FALSE(outcome.isOk);
  // The warning has to name the invoice that failed, not only say that the read did.
  EXPECT_TRUE(m_ui.Warned(numbers[1])) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where Customer = 'kept'"), 3);
}

TEST_P(RecordDtlTest, NumbersReadUpdatesInPlace) {
  const std::string a = Issue();
  const std::string b = Issue();
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Numbers(a, b)).isOk);
  // SQLite keeps a row's rowid through an update, so the same rowid before and after the second
  // read goes with a row that was updated where it stood.
  const std::string rowid = Text("Select rowid From Invoice Where Invoice_NO = ?", {b});
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Numbers(a, b)).isOk);
  EXPECT_EQ(Count(false, kCountMain), 2);
  EXPECT_EQ(Count(true, kCountMain), 2);
  EXPECT_EQ(Text("Select rowid From Invoice Where Invoice_NO = ?", {b}), rowid);
}

// A numbers read used to save invoice by invoice and go on past a failed
// one, leaving part of the range new. Now the database that fails keeps the
// whole range as it was, and the failing invoice is named.
TEST_P(RecordDtlTest, NumbersReadFailingInItsMiddleLeavesTheRangeAllOld) {
  for (const bool isBackupFailing : {false, true}) {
    SCOPED_TRACE(isBackupFailing ? "the backup database fails" : "the main database fails");
    desk::db::Database& failing = isBackupFailing ? m_dm->BkConnection() : m_dm->ADOConnect();
    // Each pass starts with both databases empty, lines before headers, so the counts of 3 below
    // are not mixed with the rows of the pass before.
    for (desk::db::Database* conn : {&m_dm->ADOConnect(), &m_dm->BkConnection()}) {
      ASSERT_GE(conn->Exec("Delete From Invoice_Dtl"), 0);
      ASSERT_GE(conn->Exec("Delete From Invoice"), 0);
    }
    std::vector<std::string> numbers;
    // The collector still holds the invoices of the first pass. The second pass issues three more
    // and reads from its own first to its own last number, so the range is again three.
    for (int i = 0; i < 3; ++i) numbers.push_back(Issue());
    m_ui.answers = {true};
    ASSERT_TRUE(m_flow->Read(Numbers(numbers.front(), numbers.back())).isOk);
    for (desk::db::Database* conn : {&m_dm->ADOConnect(), &m_dm->BkConnection()}) {
      // Makes every stored line differ from the collector's, in both databases, so that the next
      // read has something to update and the update trigger can fire.
      ASSERT_GE(conn->Exec("Update Invoice_Dtl Set ItemCName = 'old'"), 0);
    }
    // Only the middle invoice is refused. The first has been reached by then, so its line is old
    // again at the end only if its update was undone.
    ASSERT_GE(failing.Exec("Create Trigger refuse Before Update On Invoice_Dtl When New.Invoice_NO = '" + numbers[1] +
                           "' Begin Select Raise(Abort, 'refused'); End"),
              0)
        << failing.LastError().text;
    m_ui.warnings.clear();
    m_ui.answers = {true};
    EXPECT_FALSE(m_flow->Read(Numbers(numbers.front(), numbers.back())).isOk);
    EXPECT_TRUE(m_ui.Warned(numbers[1])) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    EXPECT_EQ(Count(isBackupFailing, "Select Count(*) From Invoice_Dtl Where ItemCName = 'old'"), 3)
        << "the failing database keeps the whole range as it was";
    // The main database is stored first and the backup after it. Each is all or nothing by itself,
    // but a failing backup does not take the main database back, so the two differ until a later
    // read succeeds.
    if (isBackupFailing) {
      EXPECT_EQ(Count(false, "Select Count(*) From Invoice_Dtl Where ItemCName = 'old'"), 0)
          << "the main database stored the range before the backup failed";
    }
    ASSERT_GE(failing.Exec("Drop Trigger refuse"), 0);
  }
}

TEST_P(RecordDtlTest, RefusedReadsAskNothingOfTheCollectorAndStoreNothing) {
  struct Case {
    const char* name;
    desk::RecordRange range;
    bool isLinked;
    const char* message;
  };
  // A range by dates with its end a day before its start; the values are day numbers, and only
  // their order matters here.
  desk::RecordRange backwards;
  backwards.startDate = 46000;
  backwards.endDate = 45999;
  const Case cases[] = {
      {"end number before start", Numbers("00000005", "00000004"), true, "截止票号不能小于开始票号！"},
      {"no numbers", Numbers("", "00000004"), true, "请输入开始票号和截止票号！"},
      {"end date before start", backwards, true, "截止日期不能小于开始日期！"},
      {"not linked", Numbers("00000001", "00000001"), false, "串口尚未初始化或未联机，请先打开串口！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The link is set for every case, as the last one turns it off. That case has a valid range,
    // so the missing link is the only reason left to refuse it.
    m_state.taxpayer.ReaderLinked = c.isLinked;
    m_ui.warnings.clear();
    // A yes is ready, so a read that got past the checks would go on and be noticed, not stop at
    // the question.
    m_ui.answers = {true};
    const auto outcome = m_flow->Read(c.range);
    // hasRun tells a read refused beforehand from one that was tried and failed; in the latter it
    // is true while isOk is false.
    EXPECT_FALSE(outcome.hasRun);
    EXPECT_TRUE(m_ui.Warned(c.message));
    EXPECT_EQ(Count(false, kCountMain), 0);
  }
}

TEST_P(RecordDtlTest, EqualNumbersReadOneInvoice) {
  const std::string a = Issue();
  // A second invoice right after the first, which a range reaching one number too far would pick
  // up.
  Issue();
  m_ui.answers = {true};
  const auto outcome = m_flow->Read(Numbers(a, a));
  ASSERT_TRUE(outcome.isOk);
  EXPECT_EQ(outcome.count, 1);
}

TEST_P(RecordDtlTest, EditsPadTheirNumbersAndWarnOfOtherText) {
  // Numbers are filled with zeros to 8 digits and codes to 12. Padding is silent, which is why the
  // empty warnings are checked before the bad text is tried.
  EXPECT_EQ(desk::NormaliseStartNo("12", m_ui), "00000012");
  EXPECT_EQ(desk::NormaliseInvCode("12", m_ui), "000000000012");
  EXPECT_TRUE(m_ui.warnings.empty());
  desk::NormaliseEndNo("1x", m_ui);
  EXPECT_TRUE(m_ui.Warned("请输入正确的截止票号！"));
}

TEST_P(RecordDtlTest, TabsFollowTheStoredTradeTypes) {
  // With rows stored, the tabs come from their trade types, in page order and once per family: 5,
  // 6, 0 gives 0, 6, 5. With none stored, the current type alone decides.
  const struct {
    const char* name;
    std::vector<int> stored;
    int current;
    std::vector<int> tabs;
  } cases[] = {
      {"empty table: the current type's tab", {}, 6, {6}},
      {"types 0, 11 and 14 share the general tab", {0, 11, 14}, 0, {0}},
      {"families in page order", {5, 6, 0}, 0, {0, 6, 5}},
  };
  // Runs on through all the cases, so every stored invoice gets a number of its own.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("Delete From Invoice");
    for (int t : c.stored) StoreInvoice("144001100001", base::text::PadStr(std::to_string(++n), "0", "L", 8), 1, t, 1);
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.current);
    EXPECT_EQ(m_flow->TabsToShow(), c.tabs);
  }
  std::vector<desk::RecordInvoiceRow> rows;
  // The rows of the last case are still there: types 5, 6 and 0. Only the one of type 0 belongs on
  // this tab.
  EXPECT_EQ(m_flow->ListTab(0, rows), 1);
  const desk::RecordTable list = desk::InvoiceListTable(rows);
  EXPECT_EQ(GbkToUtf8(list.Text(0, "kind")), "正常票");
  EXPECT_EQ(list.Text(0, "money"), "25.50");
}

TEST_P(RecordDtlTest, FamilyTabsShowTheStoredFamilyFieldsAndLeaveAnUnstoredFreightEmpty) {
  // The first invoice gets the family's fields below. The second is a return left as stored,
  // without a freight, for comparison.
  StoreInvoice("144001100001", "00000001", 1, 4, 2);
  StoreInvoice("144001100001", "00000002", 2, 4, 0);
  Exec(
      "Update Invoice Set YBF = 1234, BZ = 'USD', HTNo = 'HT-9', MYFS = ?, String10 = '91110000', "
      "Old_Inv_No = '00000007' Where Invoice_NO = '00000001'",
      {Gbk("一般贸易")});
  std::vector<desk::RecordInvoiceRow> rows;
  ASSERT_EQ(m_flow->ListTab(4, rows), 2);
  const desk::RecordTable list = desk::InvoiceListTable(rows);
  // The freight is kept in fen: 1234 is shown as 12.34. One that was not stored shows as empty
  // text and not as 0.00, so the operator can tell it from a freight of zero.
  EXPECT_EQ(list.Text(0, "freight"), "12.34");
  EXPECT_EQ(list.Text(1, "freight"), "");
  EXPECT_EQ(list.Text(0, "currency"), "USD");
  EXPECT_EQ(list.Text(0, "contractNo"), "HT-9");
  EXPECT_EQ(GbkToUtf8(list.Text(0, "tradeMode")), "一般贸易");
  EXPECT_EQ(list.Text(0, "text10"), "91110000");
  EXPECT_EQ(list.Text(0, "oldNumber"), "00000007");
  EXPECT_EQ(GbkToUtf8(list.Text(1, "kind")), "退票");
  std::vector<desk::RecordLineRow> lines;
  ASSERT_EQ(m_flow->ListLines(rows[0].key, lines), 2);
  const desk::RecordTable shown = desk::LineTable(lines);
  EXPECT_EQ(shown.Text(1, "itemNo"), "1");
  EXPECT_EQ(GbkToUtf8(shown.Text(1, "itemName")), "餐费");
  EXPECT_EQ(shown.Text(1, "money"), "1.00");
}

// The vehicle families keep their own values in the generic columns of the
// invoice table; each tab names them under its own captions.
TEST_P(RecordDtlTest, EachTabShowsUnderItsCaptionTheColumnItsFamilyKeepsThere) {
  // The same column means different things from tab to tab: FromAddr is the port of loading on 4,
  // the vehicle's model on 6 and the seller's address on 7. The tab number is used as the trade
  // type when the invoice is stored.
  const struct {
    int tab;
    const char* caption;
    const char* column;
    const char* value;
  } cases[] = {
      {0, "付款单位（个人）", "Customer", "甲公司"},
      {0, "对应的正数发票号码", "Old_Inv_No", "00000007"},
      {4, "装船口岸", "FromAddr", "天津"},
      {4, "目的地", "ToAddr", "汉堡"},
      {4, "日期", "RQ", "2026-12-01"},
      {5, "收款方名称", "Customer", "乙某"},
      {5, "收款方识别号", "String10", "91110000"},
      {6, "身份证号/组织机构代码", "CustomerID", "110101199001011234"},
      {6, "车辆类型", "ToAddr", "轿车"},
      {6, "厂牌型号", "FromAddr", "某牌XY7150"},
      {6, "产地", "HTNo", "北河"},
      {6, "合格证号", "MYFS", "WAC123"},
      {6, "进口证明书号", "String10", "JK001"},
      {6, "商检单号", "String9", "SJ002"},
      {6, "发动机号", "String13", "FD003"},
      {6, "吨位", "String15", "1.5"},
      {7, "买方单位/个人", "String1", "丙某"},
      {7, "单位代码/身份证号", "CustomerID", "110101198001011234"},
      {7, "卖方单位/个人", "ToAddr", "丁某"},
      {7, "单位代码/身份证号码", "MYFS", "110101197001011234"},
      {7, "卖方单位/个人住址", "FromAddr", "北河市一路1号"},
      {7, "厂牌型号", "HTNo", "某牌XY7150"},
      {7, "车管所名称", "String9", "北河车管所"},
      {7, "开票人", "UserName", "张三"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tab) + " " + c.caption);
    Exec("Delete From Invoice");
    StoreInvoice("144001100001", "00000001", 1, c.tab, 0);
    // No Where is needed: the table was emptied above and holds this one invoice.
    Exec(std::string("Update Invoice Set ") + c.column + " = ?", {Gbk(c.value)});
    std::vector<desk::RecordInvoiceRow> rows;
    ASSERT_EQ(m_flow->ListTab(c.tab, rows), 1);
    const desk::RecordTable list = desk::InvoiceListTable(rows);
    const char* field = nullptr;
    // The field is looked up by its caption and then read from the list, so the check covers the
    // whole way from the database column to the caption the operator sees.
    for (const desk::RecordGridColumn& column : desk::RecordDtlFlow::TabColumns(c.tab).invoices) {
      if (std::string(column.captionUtf8) == c.caption) field = column.field;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(GbkToUtf8(list.Text(0, field)), c.value);
  }
}

TEST_P(RecordDtlTest, LineListShowsEveryDigitOfALargePriceAndQuantityNotSixSignificantOnes) {
  StoreInvoice("144001100001", "00000001", 1, 0, 1);
  // With six significant digits these would be shown as 12345.7 and 1234.57.
  Exec("Update Invoice_Dtl Set Item_Price = 12345.67, Item_Num = 1234.567 Where Invoice_NO = '00000001'", {});
  std::vector<desk::RecordInvoiceRow> rows;
  ASSERT_EQ(m_flow->ListTab(0, rows), 1);
  std::vector<desk::RecordLineRow> lines;
  ASSERT_EQ(m_flow->ListLines(rows[0].key, lines), 1);
  const desk::RecordTable shown = desk::LineTable(lines);
  EXPECT_EQ(shown.Text(0, "price"), "12345.67");
  EXPECT_EQ(shown.Text(0, "quantity"), "1234.567");
  // A round million is the other case: six significant digits would turn it into 1e+06. Whole
  // values are shown without decimals.
  Exec("Update Invoice_Dtl Set Item_Price = 1000000, Item_Num = 2 Where Invoice_NO = '00000001'", {});
  ASSERT_EQ(m_flow->ListLines(rows[0].key, lines), 1);
  EXPECT_EQ(desk::LineTable(lines).Text(0, "price"), "1000000");
  EXPECT_EQ(desk::LineTable(lines).Text(0, "quantity"), "2");
}

TEST_P(RecordDtlTest, ReprintAddsTheBlankLineAndOpensThePreviewOfTheTradeType) {
  // An invoice with room left gets a line saying that the rest is blank, in the name column for
  // general invoices and in the product number column for export goods. The last two cases get
  // none, one for its type and one with six lines stored.
  const struct {
    const char* name;
    int tradeType;
    int lines;
    const char* blankColumn;  // null: no line added
    int preview;
  } cases[] = {
      {"general, 2 of 6 lines", 0, 2, "ItemCName", 0},
      {"export goods", 4, 2, "Product_NO", 4},
      {"motor vehicle never", 6, 1, nullptr, 6},
      {"purchase", 5, 6, nullptr, 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string no = base::text::PadStr(std::to_string(++n), "0", "L", 8);
    StoreInvoice("144001100001", no, 1, c.tradeType, c.lines);
    m_ui.previews.clear();
    m_ui.answers = {true};
    const desk::InvoiceKey key{"144001100001", no, 1};
    m_flow->Reprint(&key);
    ASSERT_EQ(m_ui.previews, std::vector<int>{c.preview});
    // The staging table is filled afresh by each reprint: the four cases expect 3, 3, 1 and 6
    // lines, not a running sum.
    const int staged = Count(false, "Select Count(*) From TempInvoice_Dtl");
    if (c.blankColumn == nullptr) {
      EXPECT_EQ(staged, c.lines);
    } else {
      EXPECT_EQ(staged, c.lines + 1);
      // The added line is numbered one above the count of stored lines, so it is found at 3 when
      // there are two.
      EXPECT_EQ(GbkToUtf8(Text(std::string("Select ") + c.blankColumn + " From TempInvoice_Dtl Where Item_NO = ?",
                               {int64_t{c.lines + 1}})),
                "(以下空白)");
    }
    // The flag must be down again once the reprint is over, whatever the trade type.
    EXPECT_FALSE(m_state.invoice.PreviewPrintStage);
  }
}

TEST_P(RecordDtlTest, ReprintRefusesVoidAndStagesOnlyTheRowOfItsKind) {
  StoreInvoice("144001100001", "00000009", 1, 0, 2);
  // Same code and number as the row above, but void: the kind is part of the key, and only it
  // tells the two apart.
  StoreInvoice("144001100001", "00000009", 3, 0, 0);
  const desk::InvoiceKey voidKey{"144001100001", "00000009", 3};
  m_flow->Reprint(&voidKey);
  EXPECT_TRUE(m_ui.Warned("不能补打废票！"));
  // The refusal comes before the operator is asked anything.
  EXPECT_TRUE(m_ui.questions.empty());
  // A null key stands for no invoice to reprint; the call returns without a question.
  m_flow->Reprint(nullptr);
  EXPECT_EQ(m_ui.questions.size(), 0u);

  m_ui.answers = {true};
  const desk::InvoiceKey key{"144001100001", "00000009", 1};
  m_flow->Reprint(&key);
  EXPECT_EQ(Count(false, "Select Count(*) From TempInvoice"), 1);
  // Count returns the first value of any query as a number, here the kind itself: 1, the normal
  // row and not the void one.
  EXPECT_EQ(Count(false, "Select Invoice_Type From TempInvoice"), 1);
}

TEST_P(RecordDtlTest, ReprintRestoresTestModeAndLeavesThePrinterSettingsAsTheyWere) {
  StoreInvoice("144001143001", "00000003", 2, 14, 1);  // a roll code, red-letter
  // Test mode is on beforehand, so a reprint that turned it off and did not restore it would show
  // below.
  m_state.invoice.TestInvoiceMode = true;
  m_state.printer.UseRollPrinter = 0;
  const std::string iniPath = base::config::Settings(m_dataRoot).PathOf(base::config::SettingsFileId::UserFile);
  // Reads the settings file whole and in binary, so that the comparison is byte for byte. A file
  // that does not exist reads as empty text.
  auto read = [&] {
    std::ifstream in(iniPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = read();
  bool wasTestModeOff = false;
  m_ui.answers = {true};
  const desk::InvoiceKey key{"144001143001", "00000003", 2};
  m_flow->Reprint(&key);
  (void)wasTestModeOff;
  EXPECT_EQ(m_ui.rolls, std::vector<bool>{true});  // type 14 on the narrow roll
  EXPECT_TRUE(m_state.invoice.TestInvoiceMode);
  EXPECT_EQ(m_state.printer.UseRollPrinter, 0);
  EXPECT_EQ(read(), before);

  // No leaves the mode as it was and prints nothing.
  m_ui.rolls.clear();
  // Refusing the question has to leave the mode alone too, which a reprint that changes it before
  // asking and returns early would not do.
  m_ui.answers = {false};
  m_flow->Reprint(&key);
  EXPECT_TRUE(m_ui.rolls.empty());
  EXPECT_TRUE(m_state.invoice.TestInvoiceMode);
}

// After a reprint the session's trade type is the collector's: read again
// when the collector answers, the one held before the reprint when it does
// not. It stayed the reprinted invoice's.
TEST_P(RecordDtlTest, AfterAReprintTheTradeTypeIsTheCollectorsNotTheInvoices) {
  uint8_t collectorType = 0xEE;
  ASSERT_EQ(m_session->ReadTradeType(collectorType), 0);
  // The stored invoice is of type 4. Were the collector's type also 4, a type left over from the
  // reprint would look right.
  ASSERT_NE(collectorType, 4);
  StoreInvoice("144001100001", "00000004", 1, 4, 1);
  const desk::InvoiceKey key{"144001100001", "00000004", 1};
  for (bool isReadRefused : {false, true}) {
    SCOPED_TRACE(isReadRefused ? "read refused" : "read");
    m_state.taxpayer.CurTradeType = collectorType;
    // The refusal is queued after the read at the top of the test, so it meets the read that
    // follows the reprint. The flow then has to fall back on the type it held before.
    if (isReadRefused) {
      k7sim::Script refuse;
      refuse.cmd = 0x9B;  // the trade type
      refuse.reply = k7sim::Reply::Er(0x0021);
      m_sim->Push(refuse);
    }
    m_ui.previews.clear();
    m_ui.answers = {true};
    m_flow->Reprint(&key);
    // The preview still opens for the invoice's own type; only the session's type goes back
    // afterwards.
    EXPECT_EQ(m_ui.previews, std::vector<int>{4});
    EXPECT_EQ(m_state.taxpayer.CurTradeType, collectorType);
    m_sim->ClearScripts();
  }
}

TEST_P(RecordDtlTest, StubReportFollowsOnlyASucceededRead) {
  const std::string a = Issue();
  Issue();
  // Declined read: no report.
  m_ui.answers = {false};
  m_flow->PrintStubReport(Dates());
  EXPECT_TRUE(m_ui.reports.empty());
  // A read, the paper question, the report.
  m_ui.answers = {true, true};
  // Two replies, in the order they are asked for: the first lets the read run, the second answers
  // the paper question.
  m_flow->PrintStubReport(Dates());
  ASSERT_EQ(m_ui.reports, std::vector<std::string>{"TFrm_PrtDtl"});
  const std::string& text = m_ui.pdfTexts.back();
  EXPECT_NE(text.find("电子存根报表"), std::string::npos);
  EXPECT_NE(text.find("纳税人识别号：" + GbkToUtf8(m_state.taxpayer.CurrUserMacTime.TaxNo)), std::string::npos);
  EXPECT_NE(text.find(a), std::string::npos);
  EXPECT_NE(text.find("25.50"), std::string::npos);
  EXPECT_NE(text.find("合计："), std::string::npos);
  // The total of the two invoices, 2 x 25.50; the single amount is checked above.
  EXPECT_NE(text.find("51.00"), std::string::npos);
  // A refused read (end before start) shows no report either.
  desk::RecordRange backwards = Dates();
  backwards.endDate = backwards.startDate - 1;
  m_ui.answers = {true, true};
  m_flow->PrintStubReport(backwards);
  // Still the one report of the successful read, as the list was not cleared in between.
  EXPECT_EQ(m_ui.reports.size(), 1u);
}

// Issued, voided on the collector, read back by dates and by numbers: the
// voided invoice keeps its normal row with its line beside its void row (a
// dates read deleted it), and the names stand as typed, without the blanks
// the collector pads them with.
TEST_P(RecordDtlTest, ReadsKeepAVoidedInvoicesNormalRowAndStoreTheNamesTrimmed) {
  const std::string a = Issue();
  // The payer is issued with a blank at each end, and the stored name is expected without either.
  const std::string b = Issue(" 北河市某某商贸有限公司 ");
  const std::string c = Issue();
  m_ui.answers = {true};
  // This read comes before the voiding, so both databases already hold the normal row when the
  // void one arrives.
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  ASSERT_EQ(InvalidRegistryByWrited(m_state.invoice.CurInvCode, b), 0);

  // Packs two counts into one number: normal rows are the tens, void rows the units. 10 is a
  // normal row alone, 11 both, and 1 would be a void row whose normal row was lost.
  auto kinds = [&](bool isBackup, const std::string& no) {
    return Count(isBackup, "Select Count(*) From Invoice Where Invoice_NO = ? And Invoice_Type = 1", {no}) * 10 +
           Count(isBackup, "Select Count(*) From Invoice Where Invoice_NO = ? And Invoice_Type = 3", {no});
  };
  // The dates read is done both before and after the numbers read, so that each also meets rows
  // the other has stored.
  const desk::RecordRange reads[] = {Dates(), Numbers(a, c), Dates()};
  for (const desk::RecordRange& range : reads) {
    SCOPED_TRACE(range.isByNumbers ? "numbers" : "dates");
    m_ui.answers = {true};
    const auto outcome = m_flow->Read(range);
    ASSERT_TRUE(outcome.isOk) << GbkToUtf8(outcome.infoText);
    for (bool isBackup : {false, true}) {
      SCOPED_TRACE(isBackup ? "backup" : "main");
      EXPECT_EQ(kinds(isBackup, a), 10);
      EXPECT_EQ(kinds(isBackup, b), 11) << "the normal row and the void row";
      EXPECT_EQ(kinds(isBackup, c), 10);
    }
    EXPECT_EQ(Count(false, "Select Count(*) From Invoice_Dtl Where Invoice_NO = ? And Invoice_Type = 1", {b}), 1);
    // The voiding does not touch the normal row's amount: it is still 25.50, held in fen.
    EXPECT_EQ(Text("Select Invoice_Money From Invoice Where Invoice_NO = ? And Invoice_Type = 1", {b}), "2550");
    // Counts the rows whose name differs from the typed one, so a single name with padding left on
    // it makes this fail.
    EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where UserName <> ?", {Gbk("张三")}), 0);
    EXPECT_EQ(GbkToUtf8(Text("Select Customer From Invoice Where Invoice_NO = ? And Invoice_Type = 1", {b})),
              "北河市某某商贸有限公司");
  }
}

// A stub report whose read the collector fails tells the operator why, with
// the text the records window shows; it said nothing.
TEST_P(RecordDtlTest, StubReportOfAReadTheCollectorFailedTellsTheCollectorsText) {
  Issue();
  k7sim::Script refuse;
  // The scripted error replaces the collector's reply to this command, so the read starts and then
  // fails on the collector's side.
  refuse.cmd = 0x43;  // the read by dates
  refuse.reply = k7sim::Reply::Er(0x0021);
  m_sim->Push(refuse);
  // The second reply would answer the paper question of a report; with the read failed, no report
  // may follow even so.
  m_ui.answers = {true, true};
  const desk::RecordReadOutcome outcome = m_flow->PrintStubReport(Dates());
  // The read was tried and failed, unlike one refused beforehand, where hasRun is false.
  EXPECT_TRUE(outcome.hasRun);
  EXPECT_FALSE(outcome.isOk);
  ASSERT_FALSE(outcome.infoText.empty());
  // Compares the whole list, so the operator sees one warning and no more. infoText is GBK and the
  // recorded warnings are UTF-8, hence the conversion.
  EXPECT_EQ(m_ui.warnings, std::vector<std::string>{GbkToUtf8(outcome.infoText)});
  EXPECT_TRUE(m_ui.reports.empty());
}

// Every test of the fixture runs once for each link, so what is stored and shown must not depend
// on how the collector is connected.
INSTANTIATE_TEST_SUITE_P(Serial, RecordDtlTest, ::testing::Values(k7test::Link::Serial));
INSTANTIATE_TEST_SUITE_P(Hid, RecordDtlTest, ::testing::Values(k7test::Link::Hid));

}  // namespace
