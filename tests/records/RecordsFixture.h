#pragma once

// The records room over the workstation's own parts: the collector simulator
// on the link, the session wrappers, both databases, and a recording
// stand-in for the boxes, the previews and the printers whose report preview
// writes the PDF the operator would print.

#include <gtest/gtest.h>

#include "records/RecordDtlFlow.h"

#include <QString>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HeldClock.h"
#include "InvoiceBuilder.h"
#include "PdfText.h"
#include "SimSessionFixture.h"
#include "SessionFixture.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "config/Settings.h"
#include "data/InvoiceStore.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "print/ui/ReportPainter.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace k7test {

using base::text::Gbk;
using base::text::GbkToUtf8;

// Keeps what the flow would have shown, so nothing waits for an operator. Messages and questions
// are converted to UTF-8, which lets a test compare them with plain literals.
class FakeRecordsUi : public desk::RecordsUi {
 public:
  // Whatever does not carry the Information icon is filed as a warning.
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    (icon == desk::BoxIcon::Information ? infos : warnings).push_back(GbkToUtf8(text));
  }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    // A question without a prepared answer is recorded and declined, so a test that expects a yes
    // has to fill the queue beforehand.
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  // Counts instead of storing a flag, so nested calls work; a value of 0 afterwards means that
  // each start had its end.
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  void ShowReport(const desk::print::ReportLayout& layout, const std::string& formName, const std::string&) override {
    // The name is added before the path is built, so the first report gets number 1 and a repeated
    // form does not overwrite the earlier PDF. No separator is put after pdfDir, which therefore
    // has to end with one for the file to land inside it.
    reports.push_back(formName);
    const QString path = QString::fromStdString(pdfDir + formName + std::to_string(reports.size()) + ".pdf");
    EXPECT_EQ(desk::print::ui::WriteReportPdf(layout, path), desk::PrintResult::Ok);
    pdfTexts.push_back(k7test::PdfText(PDFTOTEXT_PATH, path));
  }
  void ShowInvoicePreview(int tradeType) override { previews.push_back(tradeType); }
  void PrintRoll(const desk::RollPrinterValues& values, bool isNarrow) override {
    // Both lists grow together: the same index gives the width and the values of one print.
    rolls.push_back(isNarrow);
    rollValues.push_back(values);
  }
  std::vector<desk::RollPrinterValues> rollValues;

  bool Warned(const std::string& utf8) const {
    // Looks for a part of the text, among the warnings but not among the infos.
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

class RecordDtlTest : public k7test::SimSessionTest<FakeSessionUi> {
 protected:
  void SetUp() override {
    // The simulator has to exist before its clock can be held on the next step.
    SimCollectorTest::SetUp();
    // The collector's clock stands at noon of today (and moves a minute an
    // invoice), and the computer's, which the forms read, at the same
    // moment: the invoices of a test are of the day the forms show across
    // midnight too.
    k7sim::HoldClock(*m_sim->State(), k7test::SimTimeOf(m_clock.Now()));
    using namespace desk;
    // A fatal failure inside OpenSession leaves only that function, so the wrapper is needed to
    // stop SetUp as well.
    ASSERT_NO_FATAL_FAILURE(OpenSession(1500));
    m_ui.pdfDir = m_dataRoot;
    m_state.taxpayer.InvLineCount = 6;
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    // The result of this first read is ignored on purpose; the number has to load once the main
    // invoice area has been rebuilt.
    m_session->LoadCurInvNo();
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    // Reads the row opened just before, so no other query may use Run_Query in between. Issue puts
    // this tax item on its line.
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
    // The time comes from the collector's answer, not from the RQ field of the record, so Dates
    // covers the day on which the invoice really counts.
    m_issuedAt = out.InvDateTime;
    // Pads with zeros on the left, so 7 becomes 00000007.
    return base::text::PadStr(out.InvNo, "0", "L", 8);
  }

  // Needs an earlier Issue and covers the latest one; both ends of the range are the same moment.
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
    // The range is tied to the current invoice code, so numbers stored under another code need a
    // range of their own.
    r.invCode = m_state.invoice.CurInvCode;
    return r;
  }

  // Returns the first value of the first row, not the number of rows, so the statement should
  // itself select a count. -1 means that no row came back.
  int Count(bool isBackup, const std::string& sql, const desk::db::Params& params = {}) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm->BkConnection() : m_dm->ADOConnect();
    EXPECT_GE(conn.Query(sql, params, rows), 0) << conn.LastError().text;
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }
  // No row and a stored empty text both give "", so use Count where the difference matters.
  std::string Text(const std::string& sql, const desk::db::Params& params = {}) {
    desk::db::RowSet rows;
    EXPECT_GE(m_dm->ADOConnect().Query(sql, params, rows), 0);
    return rows.RowCount() ? desk::db::AsText(rows.At(0, size_t{0})) : std::string();
  }
  void Exec(const std::string& sql, const desk::db::Params& params = {}) {
    // A failure here ends Exec but not the function that called it; the test is marked as failed
    // and carries on.
    ASSERT_GE(m_dm->ADOConnect().Exec(sql, params), 0) << m_dm->ADOConnect().LastError().text;
  }

  // A stored invoice of `tradeType` with `lines` lines, written straight into
  // the main database.
  void StoreInvoice(const std::string& code, const std::string& no, int kind, int tradeType, int lines) {
    Exec(
        "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Invoice_Date, Invoice_Money, Customer) "
        "Values (?, ?, ?, ?, '2026-12-01 10:00:00', 2550, ?)",
        {code, no, int64_t{kind}, int64_t{tradeType}, Gbk("某公司")});
    // Line numbers start at 0. Each line is worth 100 fen while the invoice keeps its 2550, so the
    // lines do not add up to the invoice's amount.
    for (int i = 0; i < lines; ++i) {
      Exec(
          "Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Money) "
          "Values (?, ?, ?, ?, ?, 100)",
          {code, no, int64_t{kind}, int64_t{i}, Gbk("餐费")});
    }
  }

  // The records forms' services: the collector session over the test's data.
  desk::FormServices Services() {
    // The pointers refer to members of the fixture, which keeps ownership; a form given these
    // services must not outlive the test.
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.Session = m_session.get();
    services.DataRoot = m_dataRoot;
    services.Clock = &m_clock;
    return services;
  }

  k7test::HeldClock m_clock{k7test::NoonOfToday()};
  desk::CollectorIssuer m_issuer;
  FakeRecordsUi m_ui;
  std::unique_ptr<desk::RecordDtlFlow> m_flow;
  std::string m_taxItem;
  // Stays 0 until the first Issue, so Dates has no useful range before that.
  TDateTime m_issuedAt = 0;
};

}  // namespace k7test
