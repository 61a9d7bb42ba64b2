/*
 * Runs the real verification flow, its stores and the report layout, and replaces the operator and
 * the tax server with fakes that record what reaches them. SetUp opens the collector session,
 * loads the user data and tax items, then builds the flow on the fakes; a test issues invoices,
 * opens and runs the flow, and reads the records afterwards. The fakes answer from public fields
 * read at call time, so a test can change an answer between two runs of the same flow. A refused
 * notice passes its text through m_state.server, not through the return value.
 */
#pragma once

// The verification flows over the workstation's own parts: the collector
// simulator on both links, the session wrappers, both databases, a recording
// tax server and a recording stand-in for the boxes and the sheet.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeTaxBusiness.h"
#include "InvoiceBuilder.h"
#include "SessionFixture.h"
#include "SimSessionFixture.h"
#include "core/SystemClock.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "config/Settings.h"
#include "data/CardBackupStore.h"
#include "data/InvoiceStore.h"
#include "issue/CollectorIssuer.h"
#include "operations/MainWindowFlow.h"
#include "print/BandReport.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "verify/VerifyFlow.h"
#include "verify/VerifySheet.h"

namespace k7test {

using base::text::Gbk;
using base::text::GbkToUtf8;

class FakeVerifyUi : public desk::VerifyUi {
 public:
  // The flow's texts are GBK; they are kept as UTF-8 so that tests can compare them with plain
  // source literals.
  void Box(const std::string& text, const std::string&, desk::BoxIcon) override { boxes.push_back(GbkToUtf8(text)); }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    return true;
  }
  // A net count: it is back at 0 only when every SetBusy(true) has been matched by a
  // SetBusy(false).
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  void SetInfo(const std::string&) override {}
  int ChooseDenomination() override { return denomination; }
  bool HasPrinter() override { return hasPrinter; }
  void ShowSheet(const desk::print::ReportDefinition& sheet, const std::string& formName) override {
    sheets.push_back(formName);
    // The sheet goes through the real layout, and the texts of all its pages are joined, so a test
    // can search for a value without knowing its page or position.
    const auto layout = desk::print::LayoutReport(sheet);
    std::string all;
    for (const auto& page : layout.pages)
      for (const auto& t : desk::print::PageTexts(page)) all += GbkToUtf8(t) + "\n";
    sheetTexts.push_back(all);
  }
  // Matches part of a box's text and looks through boxes only, not questions; clear boxes between
  // runs or an earlier message still counts.
  bool Said(const std::string& utf8) const {
    for (const auto& b : boxes)
      if (b.find(utf8) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> boxes, questions, sheets, sheetTexts;
  int denomination = 1;
  bool hasPrinter = true;
  int busy = 0;
};

// The tax server's verification notice and detail batches, recorded.
class NoticeBusiness : public FakeTaxBusiness {
 public:
  explicit NoticeBusiness(desk::TaxServerSession& server) : FakeTaxBusiness(server), m_session(server) {}
  int NoticeResult = 0;
  std::string NoticeText;  // the server's text of a refused notice
  std::vector<std::string> Notices;
  std::vector<int> BatchCounts;
  // The rolls are recorded before the answer is given, so a refused notice counts too. The text
  // matters as much as the code: with result 1, "该段发票已经验过旧" still leads to confirmation while
  // "服务器忙" does not.
  int NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string& rolls) override {
    Notices.push_back(rolls);
    if (NoticeResult != 0) m_session.ServerErrText = NoticeText;
    return NoticeResult;
  }
  int DetailResult = 0;  // the answer to every detail batch
  int NetDeclareDetail(const TUserMacTime&, int count, const std::string&) override {
    // A refused batch is recorded as well: 21 backup invoices give {20, 1} when accepted, but {20}
    // when the first is refused.
    BatchCounts.push_back(count);
    return DetailResult;
  }

 private:
  desk::TaxServerSession& m_session;
};

// Stands in for the upload of invoice details that precedes a verification; a nonzero Result stops
// the flow before it reads the collector's summary.
class DeclaredUploader : public desk::InvoiceUploader {
 public:
  int DeclareDetails() override {
    ++Declarations;
    return Result;
  }
  int Result = 0;
  int Declarations = 0;
};

class VerifyFlowTest : public k7test::SimSessionTest<FakeSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    ASSERT_NO_FATAL_FAILURE(OpenSession(1500, k7test::ReadBack::None));
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    // Run_Query holds the rows of the OpenSQL just above, so read it before another query runs;
    // the check for at least one row guards this access.
    m_taxItem = desk::db::AsText(m_dm->Run_Query.At(0, size_t{0}));
    desk::EnsureVerifySheetFile(m_dataRoot);
    m_flow = std::make_unique<InvInfoFlow>(*m_dm, *m_session, m_business, &m_uploader, m_ui, m_dataRoot, m_clock);
  }

  // Each invoice is one line of 2550 fen, so Issue(2) makes the sheet's total 51.00. A failed
  // assertion ends only this helper, not the calling test.
  void Issue(int count) {
    for (int i = 0; i < count; ++i) {
      const TrecordIn rec = RecordInBuilder()
                                .Line(LineBuilder(Gbk("餐费"), "2550").TaxItem(m_taxItem))
                                .Set(&TrecordIn::Customer, Gbk("北河市某某公司"))
                                .Set(&TrecordIn::UserName, Gbk("张三"))
                                .Set(&TrecordIn::UserDTLNO, "0")
                                .Set(&TrecordIn::YBF, "0")
                                .Set(&TrecordIn::RQ, "2026/12/01")
                                .Build();
      TrecordOut out;
      ASSERT_EQ(m_issuer.Write(rec, out, false), 0);
    }
  }

  // Returns the first column of the first row, so it also reads single values such as InvoiceNum;
  // -1 means no row came back, which keeps it apart from a count of 0.
  int Count(bool isBackup, const std::string& sql) {
    desk::db::RowSet rows;
    desk::db::Database& conn = isBackup ? m_dm->BkConnection() : m_dm->ADOConnect();
    EXPECT_GE(conn.Query(sql, {}, rows), 0) << conn.LastError().text;
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }

  // The verification forms' services: the collector session over the
  // test's data, the scripted server and uploader.
  desk::FormServices Services() {
    // These are raw pointers into the fixture, so a form must not outlive the test. m_ui is not
    // among them: a form's boxes are not recorded there.
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.Session = m_session.get();
    services.Business = &m_business;
    services.Uploader = &m_uploader;
    services.DataRoot = m_dataRoot;
    return services;
  }

  desk::CollectorIssuer m_issuer;
  FakeVerifyUi m_ui;
  NoticeBusiness m_business{m_state.server};
  DeclaredUploader m_uploader;
  desk::HostClock m_clock;
  // Declared after the fakes and the clock it is built on, so it is destroyed before them.
  std::unique_ptr<desk::InvInfoFlow> m_flow;
  std::string m_taxItem;
};

}  // namespace k7test
