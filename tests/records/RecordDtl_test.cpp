// The invoice detail records over the workstation's own parts: the collector
// simulator on the link, the session wrappers, both databases, and a
// recording stand-in for the boxes, the previews and the printers whose
// report preview writes the PDF the operator would print.

#include "records/RecordDtlFlow.h"

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "InvoiceBuilder.h"
#include "PdfText.h"
#include "SimCollectorFixture.h"
#include "SessionFixture.h"
#include "commands/DateTime.h"
#include "core/SessionState.h"
#include "core/Settings.h"
#include "data/InvoiceStore.h"
#include "issuing/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "print/ui/ReportPainter.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using k7text::Gbk;
using k7text::GbkToUtf8;

class FakeRecordsUi : public desk::RecordsUi {
 public:
  void Warn(const std::string& text, const std::string& = {}) override { warnings.push_back(GbkToUtf8(text)); }
  void Inform(const std::string& text, const std::string&) override { infos.push_back(GbkToUtf8(text)); }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  void ShowReport(const desk::print::ReportLayout& layout, const std::string& formName, const std::string&) override {
    reports.push_back(formName);
    const QString path = QString::fromStdString(pdfDir + formName + std::to_string(reports.size()) + ".pdf");
    EXPECT_EQ(desk::print::ui::WriteReportPdf(layout, path), desk::PrintResult::Ok);
    pdfTexts.push_back(k7test::PdfText(PDFTOTEXT_PATH, path));
  }
  void ShowInvoicePreview(int tradeType) override { previews.push_back(tradeType); }
  void PrintRoll(bool isNarrow) override { rolls.push_back(isNarrow); }

  bool Warned(const std::string& utf8) const {
    for (const auto& w : warnings)
      if (w.find(utf8) != std::string::npos) return true;
    return false;
  }

  std::string pdfDir;
  std::vector<std::string> warnings, infos, questions, reports, pdfTexts;
  std::deque<bool> answers;
  std::vector<int> previews;
  std::vector<bool> rolls;
  int busy = 0;
};

class RecordDtlTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    m_dataRoot = m_dir.Path().string() + "/";
    m_ui.pdfDir = m_dataRoot;
    m_dm = std::make_unique<TDm_Tax>(m_dataRoot, m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk) << m_dm->ErrorText();
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    m_store = std::make_unique<InvoiceStore>(*m_dm, m_sessionUi);
    m_readBack = std::make_unique<SessionReadBack>(*m_store, m_state);
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_sessionUi, m_readBack.get());
    Connect(1500);
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.taxpayer.InvLineCount = 6;
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    m_session->LoadCurInvNo();
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = desk::db::AsText(m_dm->Run_Query.At(0, size_t{0}));
    m_flow = std::make_unique<RecordDtlFlow>(*m_dm, m_state, *m_session, m_ui);
  }

  // Issues one invoice on the collector; answers its number (8 digits).
  std::string Issue(const char* customerUtf8 = "北河市某某餐饮有限公司") {
    const TrecordIn rec = k7test::RecordInBuilder()
                              .Line(k7test::LineBuilder(Gbk("餐费"), "2550").TaxItem(m_taxItem))
                              .Set(&TrecordIn::Customer, Gbk(customerUtf8))
                              .Set(&TrecordIn::UserName, Gbk("张三"))
                              .Set(&TrecordIn::UserDTLNO, "0")
                              .Set(&TrecordIn::YBF, "0")
                              .Set(&TrecordIn::RQ, "2026/12/01")
                              .Build();
    TrecordOut out;
    EXPECT_EQ(m_issuer.Write(rec, out, false), 0);
    m_issuedAt = out.InvDateTime;
    return k7text::PadStr(out.InvNo, "0", "L", 8);
  }

  desk::RecordRange Dates() const {
    desk::RecordRange r;
    r.startDate = r.endDate = m_issuedAt;
    return r;
  }
  desk::RecordRange Numbers(const std::string& from, const std::string& to) const {
    desk::RecordRange r;
    r.isByNumbers = true;
    r.startNo = from;
    r.endNo = to;
    r.invCode = m_state.invoice.CurInvCode;
    return r;
  }

  int Count(bool isBackup, const std::string& sql, const desk::db::Params& params = {}) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm->BkConnection() : m_dm->ADOConnect();
    EXPECT_GE(conn.Query(sql, params, rows), 0) << conn.LastError().text;
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }
  std::string Text(const std::string& sql, const desk::db::Params& params = {}) {
    desk::db::RowSet rows;
    EXPECT_GE(m_dm->ADOConnect().Query(sql, params, rows), 0);
    return rows.RowCount() ? desk::db::AsText(rows.At(0, size_t{0})) : std::string();
  }
  void Exec(const std::string& sql, const desk::db::Params& params = {}) {
    ASSERT_GE(m_dm->ADOConnect().Exec(sql, params), 0) << m_dm->ADOConnect().LastError().text;
  }

  // A stored invoice of `tradeType` with `lines` lines, written straight into
  // the main database.
  void StoreInvoice(const std::string& code, const std::string& no, int kind, int tradeType, int lines) {
    Exec("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Invoice_Date, Invoice_Money, Customer) "
         "Values (?, ?, ?, ?, '2026-12-01 10:00:00', 2550, ?)",
         {code, no, int64_t{kind}, int64_t{tradeType}, Gbk("某公司")});
    for (int i = 0; i < lines; ++i) {
      Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Money) "
           "Values (?, ?, ?, ?, ?, 100)",
           {code, no, int64_t{kind}, int64_t{i}, Gbk("餐费")});
    }
  }

  std::string m_dataRoot;
  k7test::NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
  k7test::FakeSessionUi m_sessionUi;
  desk::SessionState m_state;
  std::unique_ptr<desk::InvoiceStore> m_store;
  std::unique_ptr<desk::SessionReadBack> m_readBack;
  std::unique_ptr<desk::CollectorSession> m_session;
  desk::CollectorIssuer m_issuer;
  FakeRecordsUi m_ui;
  std::unique_ptr<desk::RecordDtlFlow> m_flow;
  std::string m_taxItem;
  TDateTime m_issuedAt = 0;
};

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
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  EXPECT_EQ(Count(false, kCountMain), 6);
  EXPECT_EQ(Count(true, kCountMain), 6);
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice_Dtl"), 6);
  EXPECT_EQ(GbkToUtf8(Text("Select Customer From Invoice Where Invoice_NO = ?", {numbers[2]})), "柜台录入的付款单位");
}

TEST_P(RecordDtlTest, DatesReadKeepsAnInvoiceStoredBeforeTheFirstOneRead) {
  Issue();
  Issue();
  StoreInvoice("999999999999", "00000001", 1, 0, 1);
  // Earlier on the same day than anything the collector holds.
  int y = 0, m = 0, d = 0;
  k7cmd::DecodeDate(m_issuedAt, y, m, d);
  char early[32];
  std::snprintf(early, sizeof early, "%04d-%02d-%02d 00:00:00", y, m, d);
  Exec("Update Invoice Set Invoice_Date = ? Where Inv_No = '999999999999'", {std::string(early)});
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where Inv_No = '999999999999'"), 1);
  EXPECT_EQ(Count(false, kCountMain), 3);
}

TEST_P(RecordDtlTest, StoreFailingMidReadRollsBackAndKeepsTheEarlierRows) {
  std::vector<std::string> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(Issue());
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Dates()).isOk);
  Exec("Update Invoice Set Customer = 'kept'");
  // The database refuses the second invoice's lines from now on.
  Exec("Create Trigger refuse Before Update On Invoice_Dtl When New.Invoice_NO = '" + numbers[1] +
       "' Begin Select Raise(Abort, 'refused'); End");
  m_ui.answers = {true};
  const auto outcome = m_flow->Read(Dates());
  EXPECT_FALSE(outcome.isOk);
  EXPECT_TRUE(m_ui.Warned(numbers[1])) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where Customer = 'kept'"), 3);
}

TEST_P(RecordDtlTest, NumbersReadUpdatesInPlace) {
  const std::string a = Issue();
  const std::string b = Issue();
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Numbers(a, b)).isOk);
  const std::string rowid = Text("Select rowid From Invoice Where Invoice_NO = ?", {b});
  m_ui.answers = {true};
  ASSERT_TRUE(m_flow->Read(Numbers(a, b)).isOk);
  EXPECT_EQ(Count(false, kCountMain), 2);
  EXPECT_EQ(Count(true, kCountMain), 2);
  EXPECT_EQ(Text("Select rowid From Invoice Where Invoice_NO = ?", {b}), rowid);
}

TEST_P(RecordDtlTest, RefusedReadsAskNothingOfTheCollectorAndStoreNothing) {
  struct Case {
    const char* name;
    desk::RecordRange range;
    bool isLinked;
    const char* message;
  };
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
    m_state.taxpayer.ReaderLinked = c.isLinked;
    m_ui.warnings.clear();
    m_ui.answers = {true};
    const auto outcome = m_flow->Read(c.range);
    EXPECT_FALSE(outcome.hasRun);
    EXPECT_TRUE(m_ui.Warned(c.message));
    EXPECT_EQ(Count(false, kCountMain), 0);
  }
}

TEST_P(RecordDtlTest, EqualNumbersReadOneInvoice) {
  const std::string a = Issue();
  Issue();
  m_ui.answers = {true};
  const auto outcome = m_flow->Read(Numbers(a, a));
  ASSERT_TRUE(outcome.isOk);
  EXPECT_EQ(outcome.count, 1);
}

TEST_P(RecordDtlTest, EditsPadTheirNumbersAndWarnOfOtherText) {
  EXPECT_EQ(desk::NormaliseStartNo("12", m_ui), "00000012");
  EXPECT_EQ(desk::NormaliseInvCode("12", m_ui), "000000000012");
  EXPECT_TRUE(m_ui.warnings.empty());
  desk::NormaliseEndNo("1x", m_ui);
  EXPECT_TRUE(m_ui.Warned("请输入正确的截止票号！"));
}

TEST_P(RecordDtlTest, TabsFollowTheStoredTradeTypes) {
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
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("Delete From Invoice");
    for (int t : c.stored) StoreInvoice("144001100001", k7text::PadStr(std::to_string(++n), "0", "L", 8), 1, t, 1);
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.current);
    EXPECT_EQ(m_flow->TabsToShow(), c.tabs);
  }
  desk::RecordTable list;
  EXPECT_EQ(m_flow->ListTab(0, list), 1);
  EXPECT_EQ(GbkToUtf8(list.Text(0, "Inv_Type")), "正常票");
  EXPECT_EQ(list.Text(0, "Invoice_Money"), "25.50");
}

TEST_P(RecordDtlTest, ReprintAddsTheBlankLineAndOpensThePreviewOfTheTradeType) {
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
    const std::string no = k7text::PadStr(std::to_string(++n), "0", "L", 8);
    StoreInvoice("144001100001", no, 1, c.tradeType, c.lines);
    m_ui.previews.clear();
    m_ui.answers = {true};
    const desk::InvoiceKey key{"144001100001", no, 1};
    m_flow->Reprint(&key);
    ASSERT_EQ(m_ui.previews, std::vector<int>{c.preview});
    const int staged = Count(false, "Select Count(*) From TempInvoice_Dtl");
    if (c.blankColumn == nullptr) {
      EXPECT_EQ(staged, c.lines);
    } else {
      EXPECT_EQ(staged, c.lines + 1);
      EXPECT_EQ(GbkToUtf8(Text(std::string("Select ") + c.blankColumn + " From TempInvoice_Dtl Where Item_NO = ?",
                               {int64_t{c.lines + 1}})),
                "(以下空白)");
    }
    EXPECT_FALSE(m_state.invoice.PreviewPrintStage);
  }
}

TEST_P(RecordDtlTest, ReprintRefusesVoidAndStagesOnlyTheRowOfItsKind) {
  StoreInvoice("144001100001", "00000009", 1, 0, 2);
  StoreInvoice("144001100001", "00000009", 3, 0, 0);
  const desk::InvoiceKey voidKey{"144001100001", "00000009", 3};
  m_flow->Reprint(&voidKey);
  EXPECT_TRUE(m_ui.Warned("不能补打废票！"));
  EXPECT_TRUE(m_ui.questions.empty());
  m_flow->Reprint(nullptr);
  EXPECT_EQ(m_ui.questions.size(), 0u);

  m_ui.answers = {true};
  const desk::InvoiceKey key{"144001100001", "00000009", 1};
  m_flow->Reprint(&key);
  EXPECT_EQ(Count(false, "Select Count(*) From TempInvoice"), 1);
  EXPECT_EQ(Count(false, "Select Invoice_Type From TempInvoice"), 1);
}

TEST_P(RecordDtlTest, ReprintRestoresTestModeAndLeavesThePrinterSettingsAsTheyWere) {
  StoreInvoice("144001143001", "00000003", 2, 14, 1);  // a roll code, red-letter
  m_state.invoice.TestInvoiceMode = true;
  m_state.printer.UseRollPrinter = 0;
  const std::string iniPath = desk::Settings(m_dataRoot).PathOf(desk::SettingsFileId::UserFile);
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
  m_ui.answers = {false};
  m_flow->Reprint(&key);
  EXPECT_TRUE(m_ui.rolls.empty());
  EXPECT_TRUE(m_state.invoice.TestInvoiceMode);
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
  m_flow->PrintStubReport(Dates());
  ASSERT_EQ(m_ui.reports, std::vector<std::string>{"TFrm_PrtDtl"});
  const std::string& text = m_ui.pdfTexts.back();
  EXPECT_NE(text.find("电子存根报表"), std::string::npos);
  EXPECT_NE(text.find("纳税人识别号：" + GbkToUtf8(m_state.taxpayer.CurrUserMacTime.TaxNo)), std::string::npos);
  EXPECT_NE(text.find(a), std::string::npos);
  EXPECT_NE(text.find("25.50"), std::string::npos);
  EXPECT_NE(text.find("合计："), std::string::npos);
  EXPECT_NE(text.find("51.00"), std::string::npos);
  // A refused read (end before start) shows no report either.
  desk::RecordRange backwards = Dates();
  backwards.endDate = backwards.startDate - 1;
  m_ui.answers = {true, true};
  m_flow->PrintStubReport(backwards);
  EXPECT_EQ(m_ui.reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Serial, RecordDtlTest, ::testing::Values(k7test::Link::Serial));
INSTANTIATE_TEST_SUITE_P(Hid, RecordDtlTest, ::testing::Values(k7test::Link::Hid));

}  // namespace
