// A tax item of the card from its reading to its declaration, over both
// links to the collector simulator: the card's items are read into Tax_Item,
// an invoice is issued on each of them through the issue sequence and both
// databases, the day's record is read, the period is declared, and the
// invoices are read back. The card
// hands its index over in hexadecimal and the collector's records give it
// back in decimal; past 9 the two spellings differ, so every step must name
// the item the card registered.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "BoxRecorder.h"
#include "ScriptedDeclare.h"
#include "SessionFixture.h"
#include "SimSessionFixture.h"
#include "core/CardTaxIndex.h"
#include "data/DeclareStore.h"
#include "data/InvoiceLookup.h"
#include "data/ProductStore.h"
#include "data/RecordStore.h"
#include "declare/DeclarationReport.h"
#include "declare/DeclareFlow.h"
#include "issue/DeskIssueEnv.h"
#include "issue/IssueSequence.h"
#include "operations/MainWindowFlow.h"
#include "print/BandReport.h"
#include "records/DayRecordFlow.h"
#include "records/RecordDtlFlow.h"
#include "taxserver/DetailRecord.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace {

using base::text::Gbk;
using k7test::Link;
using k7test::SimDate;

// The card's items as the simulator's card registers them, each issued on
// an amount of its own.
struct CardItem {
  uint8_t byte;
  const char* cardText;    // as Tax_Item keeps it
  const char* numberText;  // as the line sends it and the records give it back
  const char* itemNameUtf8;
  const char* amountYuan;
  int64_t amountFen;
};
const CardItem kCardItems[] = {
    {0x03, "03", "03", "建筑业", "25.50", 2550},
    {0x0A, "0A", "10", "交通运输业", "36.00", 3600},
    {0x10, "10", "16", "加工修理修配", "47.25", 4725},
};

// The issue sequence over the workstation's own parts; only the screen and
// the printer are left out.
class CounterIssueEnv : public desk::DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return true; }
  desk::OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  bool Preview(const desk::IssuedInvoice&) override { return true; }
  int Print(const desk::IssuedInvoice&) override { return 0; }
  void ResetForm() override {}

  std::vector<std::string> messages;

 private:
  k7test::BoxRecorder m_boxes{[this](const std::string& utf8) { messages.push_back(utf8); }};
};

// The day records read with every box kept.
class QuietRecordsUi : public desk::RecordsUi {
 public:
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override { boxes.push_back(textGbk); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void ShowReport(const desk::print::ReportLayout&, const std::string&, const std::string&) override {}
  void ShowInvoicePreview(int) override {}
  void PrintRoll(const desk::RollPrinterValues&, bool) override {}

  std::vector<std::string> boxes;  // GBK
};

class TaxItemRoundTripTest : public k7test::SimSessionTest<k7test::FakeSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    Device()->registeredOn = SimDate(2026, 12, 1);
    SetToday(SimDate(2026, 12, 9));
    ASSERT_NO_FATAL_FAILURE(OpenSession(5000));
    ASSERT_TRUE(desk::LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo());
  }

  // One line on the card's item, as the entry form hands it over: the index
  // as the product list holds it, from Tax_Item.
  static desk::IssueInput OneLine(const std::string& taxItemIndex, const std::string& amountYuan) {
    desk::IssueInput in;
    in.Payer = Gbk("北河市某某餐饮有限公司");
    in.Drawer = Gbk("张三");
    desk::IssueLineInput line;
    line.ItemText = Gbk("维修服务");
    line.ItemSelected = true;
    line.NumText = "1";
    line.MoneyText = amountYuan;
    line.PriceText = amountYuan;
    line.TaxItemIndex = taxItemIndex;
    in.Lines = {line};
    return in;
  }

  // The index every stored line of the invoice keeps, in line order.
  std::vector<std::string> StoredIndexes(const std::string& code, const std::string& number) {
    desk::StoredInvoice stored;
    EXPECT_EQ(desk::InvoiceLookup(m_dm->ADOConnect()).Find(code, number, stored), 1);
    std::vector<std::string> indexes;
    for (const auto& line : stored.Lines) indexes.push_back(line.ItemTaxIndex);
    return indexes;
  }

  // The period up to 2026-12-09 declared over the network, the tax server
  // scripted to accept it, on the 10th.
  void DeclareToTheNinth(k7test::declare::RecordingUi& ui) {
    desk::DeclareCollector link;
    k7test::declare::ScriptedServer server{m_state.server};
    k7test::declare::ScriptedUploader uploader;
    server.monitor = std::string("20990415") + "00989680" + "1DCD6500" + "000F4240" + std::string(42, 'A');
    desk::DeclareServices services;
    services.collector = &link;
    services.business = &server;
    services.uploader = &uploader;
    services.loadUserMacInfo = [this] { return ::GetUserMacTime(m_state.taxpayer.CurrUserMacTime) == 0; };
    services.pcNow = [] { return k7test::ToDateTime(SimDate(2026, 12, 10)); };
    services.dataRoot = m_dataRoot;
    desk::PeriodDeclareFlow declaration(m_state, *m_dm, ui, services);
    declaration.Declare({2026, 12, 9});
  }

  std::string StoredTaxItemName(const std::string& code, const std::string& number) {
    desk::StoredInvoice stored;
    EXPECT_EQ(desk::InvoiceLookup(m_dm->ADOConnect()).Find(code, number, stored), 1);
    return stored.Lines.size() == 1 ? stored.Lines[0].TaxItemName
                                    : "(" + std::to_string(stored.Lines.size()) + " lines)";
  }
};

TEST_P(TaxItemRoundTripTest, IssueDayRecordDeclarationAndReadBackNameTheCardsItem) {
  const std::string code = m_state.invoice.CurInvCode;
  for (size_t k = 0; k < std::size(kCardItems); ++k) {
    const CardItem& item = kCardItems[k];
    SCOPED_TRACE(item.cardText);
    // The card read keeps the card's spelling.
    desk::TaxItemRow row;
    ASSERT_TRUE(desk::ProductStore(*m_dm).FindTaxItem(item.cardText, row));
    ASSERT_EQ(row.ItemCName, Gbk(item.itemNameUtf8));
    // Issued on the item: the collector books it under the card's byte, and
    // the stored invoice names the card's item.
    CounterIssueEnv env(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot);
    desk::InvoiceUploader noUpload;
    desk::IssueSequence sequence(m_state, env, noUpload);
    desk::IssueInput in = OneLine(row.TaxItemIndex, item.amountYuan);
    ASSERT_EQ(sequence.Run(in), desk::IssueOutcome::Issued) << (env.messages.empty() ? "" : env.messages.front());
    ASSERT_EQ(Device()->invoices.size(), k + 1);
    EXPECT_EQ(Device()->invoices[k].taxItem, item.byte);
    EXPECT_EQ(StoredTaxItemName(code, "0000050" + std::to_string(k + 1)), Gbk(item.itemNameUtf8));
    EXPECT_EQ(StoredIndexes(code, "0000050" + std::to_string(k + 1)), std::vector<std::string>{item.numberText});
  }

  // The day's record read: each stored item line is the card's item.
  SetToday(SimDate(2026, 12, 10));
  QuietRecordsUi recordsUi;
  desk::DayRecordFlow dayRecords(*m_dm, m_state, *m_session, recordsUi);
  ASSERT_TRUE(dayRecords.Read(k7test::ToDateTime(SimDate(2026, 12, 9)), k7test::ToDateTime(SimDate(2026, 12, 9))))
      << (recordsUi.boxes.empty() ? "" : base::text::GbkToUtf8(recordsUi.boxes.front()));
  std::vector<desk::DayRecordRow> days;
  ASSERT_GE(desk::RecordStore(*m_dm).ListDays(days), 0);
  ASSERT_EQ(days.size(), 1u);
  ASSERT_EQ(days[0].items.size(), std::size(kCardItems));
  for (const CardItem& item : kCardItems) {
    SCOPED_TRACE(item.cardText);
    const auto line = std::find_if(days[0].items.begin(), days[0].items.end(),
                                   [&](const auto& l) { return l.invoiceMoneyFen == item.amountFen; });
    ASSERT_NE(line, days[0].items.end());
    EXPECT_EQ(line->taxItemIndex, item.numberText);
    EXPECT_EQ(line->itemName, Gbk(item.itemNameUtf8));
  }

  // The period declared: each stored line is the card's item with its amount.
  k7test::declare::RecordingUi ui;
  DeclareToTheNinth(ui);
  EXPECT_TRUE(ui.Saw("网络报税操作成功！")) << ui.boxes.size();
  std::vector<desk::PeriodReportRow> reports;
  ASSERT_EQ(desk::DeclareStore(*m_dm).ListPeriodReports(reports), 1);
  ASSERT_EQ(reports[0].lines.size(), std::size(kCardItems));
  for (const CardItem& item : kCardItems) {
    SCOPED_TRACE(item.cardText);
    const auto line = std::find_if(reports[0].lines.begin(), reports[0].lines.end(),
                                   [&](const auto& l) { return l.InvoiceMoneyFen == item.amountFen; });
    ASSERT_NE(line, reports[0].lines.end());
    EXPECT_EQ(line->TaxItemIndex, item.numberText);
    EXPECT_EQ(line->ItemCName, Gbk(item.itemNameUtf8));
  }

  // Read back from the collector and stored again: the same items; a
  // nameless line of the read-back invoice's detail record takes the card's
  // item's name.
  TInvDatas readBack;
  ASSERT_EQ(::GetInvByNo("501", "503", code, readBack), 0);
  ASSERT_EQ(readBack.Count, static_cast<int>(std::size(kCardItems)));
  desk::InvoiceIssuer issuer;
  issuer.macTime = m_state.taxpayer.CurrUserMacTime;
  ASSERT_EQ(m_store->StoreRange(readBack, issuer), 0);
  for (size_t k = 0; k < std::size(kCardItems); ++k) {
    const CardItem& item = kCardItems[k];
    SCOPED_TRACE(item.cardText);
    ASSERT_EQ(readBack.Items[k].Lines.size(), 1u);
    EXPECT_EQ(desk::CardTextOfNumber(readBack.Items[k].Lines[0].TaxItemIndex), item.cardText);
    EXPECT_EQ(StoredTaxItemName(code, "0000050" + std::to_string(k + 1)), Gbk(item.itemNameUtf8));
    // The read-back gives the line's index as a plain number ("3"); stored
    // again, the line keeps the spelling the issue stored.
    EXPECT_EQ(StoredIndexes(code, "0000050" + std::to_string(k + 1)), std::vector<std::string>{item.numberText});
    TInvPrtData nameless = readBack.Items[k];
    nameless.Lines[0].ItemName.clear();
    std::string frameHex, error;
    ASSERT_TRUE(desk::BuildDetailFrame(nameless, desk::TaxItemNames(*m_dm), {}, frameHex, error)) << error;
    EXPECT_EQ(base::text::TrimBlanks(nameless.Lines[0].ItemName), Gbk(item.itemNameUtf8));
  }
}

std::vector<std::string> LayoutTexts(const desk::print::ReportLayout& layout) {
  std::vector<std::string> all;
  for (const auto& page : layout.pages) {
    const auto texts = desk::print::PageTexts(page);
    all.insert(all.end(), texts.begin(), texts.end());
  }
  return all;
}

bool HasText(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Mends the collector booking a whole invoice under its first line's item
// and the reports naming an item by the record's decimal: one invoice of
// three lines under three items, the first discounted. The day record and
// the period book each line under its own item (the discount under its
// line's), and every paper and grid names the item as the catalogue does.
TEST_P(TaxItemRoundTripTest, EachLineIsBookedAndShownUnderItsOwnTaxItem) {
  const std::string code = m_state.invoice.CurInvCode;
  desk::IssueInput in = OneLine("03", "3.00");
  in.Lines.push_back(OneLine("0A", "5.01").Lines[0]);
  in.Lines.push_back(OneLine("10", "1.28").Lines[0]);
  in.DiscountText = "0.50";
  CounterIssueEnv env(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot);
  desk::InvoiceUploader noUpload;
  desk::IssueSequence sequence(m_state, env, noUpload);
  ASSERT_EQ(sequence.Run(in), desk::IssueOutcome::Issued) << (env.messages.empty() ? "" : env.messages.front());
  ASSERT_EQ(Device()->invoices.size(), 1u);
  ASSERT_EQ(Device()->invoices[0].amountFen, 879u);
  const std::vector<std::string> stored = StoredIndexes(code, "00000501");
  ASSERT_GE(stored.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 3), (std::vector<std::string>{"03", "10", "16"}));

  // What each item comes to on the lines: the discount is the first line's.
  const struct {
    const char* card;
    const char* number;
    const char* nameUtf8;
    int64_t fen;
  } kBooked[] = {{"03", "03", "建筑业", 250}, {"0A", "10", "交通运输业", 501}, {"10", "16", "加工修理修配", 128}};

  SetToday(SimDate(2026, 12, 10));
  QuietRecordsUi recordsUi;
  desk::DayRecordFlow dayRecords(*m_dm, m_state, *m_session, recordsUi);
  ASSERT_TRUE(dayRecords.Read(k7test::ToDateTime(SimDate(2026, 12, 9)), k7test::ToDateTime(SimDate(2026, 12, 9))));
  std::vector<desk::DayRecordRow> days;
  ASSERT_GE(dayRecords.ListDays(days), 0);
  ASSERT_EQ(days.size(), 1u);
  ASSERT_EQ(days[0].items.size(), std::size(kBooked));
  const desk::RecordTable grid = desk::DayRecordFlow::ItemsTable(days[0]);
  desk::print::ReportLayout dayReport;
  ASSERT_GE(dayRecords.DayReport(k7test::ToDateTime(SimDate(2026, 12, 9)), k7test::ToDateTime(SimDate(2026, 12, 9)),
                                 "2026/12/10", dayReport),
            0);
  const std::vector<std::string> dayTexts = LayoutTexts(dayReport);
  for (size_t k = 0; k < std::size(kBooked); ++k) {
    SCOPED_TRACE(kBooked[k].card);
    EXPECT_EQ(days[0].items[k].taxItemIndex, kBooked[k].number) << "stored as the record gives it";
    EXPECT_EQ(days[0].items[k].invoiceMoneyFen, kBooked[k].fen);
    ASSERT_EQ(grid.rows[k].size(), 5u);
    EXPECT_EQ(grid.rows[k][1], kBooked[k].card);
    EXPECT_EQ(grid.rows[k][2], Gbk(kBooked[k].nameUtf8));
    EXPECT_TRUE(HasText(dayTexts, kBooked[k].card));
    EXPECT_TRUE(HasText(dayTexts, Gbk(kBooked[k].nameUtf8)));
  }
  EXPECT_FALSE(HasText(dayTexts, "16")) << "the record's decimal of 0x10 is not what the catalogue calls it";

  // The stub report names each line's item with the catalogue's name.
  desk::RecordDtlFlow records(*m_dm, m_state, *m_session, recordsUi);
  desk::RecordRange range;
  range.startDate = k7test::ToDateTime(SimDate(2026, 12, 9));
  range.endDate = range.startDate;
  desk::print::ReportLayout stub;
  ASSERT_GE(records.StubReport(range, "2026/12/10", stub), 0);
  const std::vector<std::string> stubTexts = LayoutTexts(stub);
  for (const auto& item : kBooked) {
    SCOPED_TRACE(item.card);
    EXPECT_TRUE(HasText(stubTexts, item.card + std::string(" ") + Gbk(item.nameUtf8)));
  }

  // The period: its lines per item equal the lines, on the report too.
  k7test::declare::RecordingUi ui;
  DeclareToTheNinth(ui);
  ASSERT_TRUE(ui.Saw("网络报税操作成功！")) << ui.boxes.size();
  std::vector<desk::PeriodReportRow> reports;
  ASSERT_EQ(desk::DeclareStore(*m_dm).ListPeriodReports(reports), 1);
  ASSERT_EQ(reports[0].lines.size(), std::size(kBooked));
  const std::vector<std::string> periodTexts = LayoutTexts(desk::print::LayoutReport(desk::BuildDeclarationReport(
      {m_state.taxpayer.TaxNo, m_state.taxpayer.TaxpayerName, "2026-12-01", "2026/12/09", "2026-12-10"}, reports)));
  for (size_t k = 0; k < std::size(kBooked); ++k) {
    SCOPED_TRACE(kBooked[k].card);
    EXPECT_EQ(reports[0].lines[k].TaxItemIndex, kBooked[k].number);
    EXPECT_EQ(reports[0].lines[k].InvoiceMoneyFen, kBooked[k].fen);
    EXPECT_TRUE(HasText(periodTexts, kBooked[k].card));
    EXPECT_TRUE(HasText(periodTexts, Gbk(kBooked[k].nameUtf8)));
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, TaxItemRoundTripTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
