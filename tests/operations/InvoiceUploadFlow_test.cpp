/*
 * Drives invoice upload, void-data upload, notice, download and limit-tag handling end to end:
 * invoices are issued on a simulated collector, the flow reads and stores them, sends them to a
 * simulated tax server and records the result on the collector. The fixture ties collector,
 * databases and client through one session state, so its set-up calls and members have a fixed
 * order. Tests compare what the server received, what the collector holds as declared and what the
 * user was shown. Failures come from read-only database connections or scripted refused, cut or
 * silent answers. Invoice numbers start at 501.
 */
#include "operations/InvoiceUploadFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InvoiceBuilder.h"
#include "NoPrompts.h"
#include "ServerFaces.h"
#include "CardSigner.h"
#include "CollectorSim.h"
#include "PtyCollector.h"
#include "SimBytes.h"
#include "SimDetailRecord.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "time/DateTime.h"
#include "log/SendLog.h"
#include "config/Settings.h"
#include "data/InvoiceStore.h"
#include "data/SystemValues.h"
#include "taxserver/BusinessMessages.h"
#include "taxserver/Signer.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
using base::log::kSendLogFileName;
namespace settings = base::config::settings;

// The upload flows against the collector simulator on a pseudo-terminal and
// the tax-server simulator on 127.0.0.1, through the real business client
// signing with the collector's card.
namespace {

using namespace desk;

// Keeps the store's warnings apart from the boxes in m_ui, so a test can tell which of the two
// reported a failure. The text arrives in GBK and is converted so that it compares with the UTF-8
// literals here.
class RecordingWarnings : public StoreWarnings {
 public:
  void Warn(const std::string& textGbk, const std::string&) override {
    texts.push_back(base::text::GbkToUtf8(textGbk));
  }
  std::vector<std::string> texts;  // UTF-8
};

// No login runs in these tests: SetUp itself brings the databases, the collector link and the
// session state to the point where the flows can start.
class InvoiceUploadFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    // Both databases, as the login leaves them: every stored invoice goes
    // into the backup database too.
    ASSERT_EQ(m_dm.ConnectBackupDb(m_dir.File("bk/1234567890ABCDEF/TAXBk.db")), db::kDbOk) << m_dm.ErrorText();
    ASSERT_TRUE(m_pty.IsOpen());
    ::setenv("K7_COM1", m_pty.SlavePath().c_str(), 1);
    // The port is known only once the simulator runs, so Start comes before the settings are
    // written, and both come before SetServerAddr, which is handed nothing but the server state to
    // fill.
    ASSERT_TRUE(m_taxSim.Start());
    Settings settings;
    settings.Write(settings::kTaxServerHost, "127.0.0.1");
    settings.Write(settings::kTaxServerPort, std::to_string(m_taxSim.Port()));
    SetServerAddr(m_state.server);
    // Link kind first, then the port, then the first exchange. Port 1 leads to the pseudo-terminal
    // through K7_COM1, which therefore has to be set by now.
    ASSERT_EQ(SetCommType(0), 0);
    ASSERT_TRUE(InitReader(1));
    ASSERT_EQ(SetTimeOut(3000), 0);
    ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
    // The card number comes from the collector read just above. Registering it with the
    // simulator's test key is what lets the server accept signatures made by this collector.
    m_taxSim.AddCard(m_state.taxpayer.CurrUserMacTime.CardNo, std::string(k7sim::kTestCardKey));
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.taxpayer.ComPortNo = "1";
  }
  // The port is closed while the pseudo-terminal still exists, because the fixture's members are
  // destroyed only after TearDown.
  void TearDown() override {
    CloseReader();
    ::unsetenv("K7_COM1");
  }

  // Issues `count` invoices on the collector dated `daysAgo` days before
  // now; the collector's clock then runs at now again, as the login reads it.
  void Issue(int count, double daysAgo) {
    // TDateTime counts days, so 2.5 sets the clock back two and a half days. A failing ASSERT in
    // here leaves only this helper; the calling test goes on.
    const TDateTime now = m_state.taxpayer.CurrUserMacTime.MacTime;
    ASSERT_EQ(SetDateTime(now - daysAgo), 0);
    for (int i = 0; i < count; ++i) {
      // Invoice i carries 100 + i fen and the payer "Payer i", so a single invoice can be
      // recognised again in the server's records and in the log.
      const TrecordIn in =
          k7test::RecordInBuilder()
              .Line(k7test::LineBuilder("Paper", std::to_string(100 + i)).Quantity("2", "0").PriceFen("50"))
              .Set(&TrecordIn::UserDTLNO, "1")
              .Set(&TrecordIn::Customer, "Payer " + std::to_string(i))
              .Set(&TrecordIn::UserName, "Clerk")
              .Set(&TrecordIn::IssueFlag, "0")
              .Build();
      TrecordOut out;
      ASSERT_EQ(WriteRecord(in, out), 0) << i;
    }
    // Later calls take the current time from CurrUserMacTime, so it is read again once the clock
    // is back; otherwise it would still hold the reading made before the issue.
    ASSERT_EQ(SetDateTime(now), 0);
    ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
  }
  // Counts from the simulator's own invoice marks, not through the collector library, so it shows
  // what the collector really holds as undeclared.
  size_t NotReported() {
    size_t n = 0;
    for (const k7sim::SimInvoice& inv : m_sim.Invoices()) n += inv.declared ? 0 : 1;
    return n;
  }
  // The numbers NetInvSuccess recorded on the collector, in order.
  std::vector<uint32_t> RecordedBatches() const {
    // Filters the collector's request history for command 0xAB and takes the four bytes at payload
    // offset 10. They hold the last invoice number of a batch: 520 after a first batch of 501 to
    // 520.
    std::vector<uint32_t> numbers;
    for (const k7sim::Request& r : m_sim.Received()) {
      if (r.cmd == 0xAB) numbers.push_back(static_cast<uint32_t>(k7sim::Number(r.payload.substr(10, 4))));
    }
    return numbers;
  }
  std::vector<uint32_t> DeclaredCounts() const {
    // Lists the record count of each detail request (0x47) that reached the server. A refused
    // batch is in the list too, so compare with RecordedBatches to see which ones took effect.
    std::vector<uint32_t> counts;
    for (const k7sim::ReceivedBusiness& r : m_business->Received(0x47)) counts.push_back(r.count);
    return counts;
  }
  std::string SendLogText() const { return k7test::ReadFile(m_dir.File(kSendLogFileName)); }

  // Members are built in this order and destroyed in reverse. The directory comes first because
  // the data root and database lie in it, and the flow comes last because it is built from the
  // state, database, commands, store and boxes above it.
  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  k7test::NoPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  RecordingWarnings m_warnings;
  InvoiceStore m_store{m_dm, m_warnings};
  k7sim::CollectorSim m_sim;
  k7sim::PtyCollector m_pty{m_sim};
  k7sim::TaxServerSim m_taxSim;
  // The handlers and the test share this object: a test scripts notices, downloads and refusals
  // through it and afterwards reads from it what the server received.
  std::shared_ptr<k7sim::TaxBusinessState> m_business = k7sim::RegisterTaxHandlers(m_taxSim);
  TcpClient m_tcp;
  CollectorSigner m_signer;
  k7test::RecordingServerUi m_ui;
  SessionState m_state;
  TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_ui, k7test::kQuickExchange};
  TaxBusinessClient m_commands{m_client, m_state.server};
  // The callback hands the flow the low six bits of the trade type, so 0x44 becomes 0x04, and
  // passes the collector's result code on unchanged.
  InvoiceUploadFlow m_flow{m_state, m_dm, m_commands, m_store, m_ui, [](uint8_t& t) {
                             const int rc = GetTradeType(t);
                             t &= 0x3F;
                             return rc;
                           }};
};

// Old invoices are used together with a pending flag, so the run has to both declare the details
// and take the flag back. 45 is chosen to give two full batches and a remainder.
TEST_F(InvoiceUploadFlowTest, FortyFiveOldInvoicesGoInBatchesOfTwentyEachRecordedOnTheCollector) {
  Issue(45, 2.5);
  m_state.invoice.DetailsPending = true;
  ASSERT_EQ(m_flow.UploadInvoices(), 0) << (m_ui.boxes.empty() ? "" : m_ui.boxes[0]);
  EXPECT_TRUE(m_ui.boxes.empty());
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  EXPECT_EQ(DeclaredCounts(), (std::vector<uint32_t>{20, 20, 5}));
  // With numbers starting at 501 the batches end at 500 + 20, 500 + 40 and 500 + 45. One record
  // per batch means a later failure cannot undo what was already declared.
  EXPECT_EQ(RecordedBatches(), (std::vector<uint32_t>{520, 540, 545}));
  EXPECT_EQ(NotReported(), 0u);
  // The server decoded every record whole, in the collector's order.
  std::vector<uint32_t> numbers;
  for (const k7sim::DeclaredBatch& b : m_business->Declared()) {
    for (const k7sim::SimDetailInvoice& inv : b.invoices) numbers.push_back(inv.invNo);
  }
  ASSERT_EQ(numbers.size(), 45u);
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], 501 + i);
  // The last of the 45 has index 44 and so carries 100 + 44 = 144 fen; a shifted or truncated
  // record would show another amount.
  EXPECT_EQ(m_business->Declared()[2].invoices.back().moneyFen, 144u);
  // Every invoice read for declaration is stored in the main database.
  EXPECT_EQ(m_store.CountInvoices(), 45);
}

// Declared ahead of its definition because the read-only backup download test uses it before the
// definition further down.
std::vector<k7sim::SimDetailInvoice> ThreeDownloadedInvoices();

// A failed write of the backup database used to pass unseen: the details
// went up as declared while the backup lacked them.
TEST_F(InvoiceUploadFlowTest, ReadOnlyBackupDatabaseFailsTheUploadShownOnceAndKeepsItPending) {
  Issue(3, 2.5);
  m_state.invoice.DetailsPending = true;
  // SQLite's query_only makes this connection refuse writes while reads still work, so the flow
  // gets as far as storing and fails there.
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = ON"), 0);
  EXPECT_NE(m_flow.UploadInvoices(), 0);
  // Writing is allowed again before the checks, since the second half of this test repeats the
  // upload on the same connection.
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = OFF"), 0);
  ASSERT_EQ(m_warnings.texts.size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a test for how the text
  // begins. The same form is used for the other box texts.
  EXPECT_EQ(m_warnings.texts[0].rfind("数据保存失败！(SaveFromInvDataBk)", 0), 0u) << m_warnings.texts[0];
  EXPECT_NE(m_warnings.texts[0].find("501"), std::string::npos) << m_warnings.texts[0];
  // The streamed message is evaluated only when the check fails, so boxes[0] is not read while the
  // list is empty.
  EXPECT_TRUE(m_ui.boxes.empty()) << "one box for one failure: " << m_ui.boxes[0];
  EXPECT_TRUE(m_state.invoice.DetailsPending);
  // Storing comes before sending: when the store fails the server sees no request, the collector
  // gets no record and the three invoices remain for the next attempt.
  EXPECT_TRUE(DeclaredCounts().empty());
  EXPECT_TRUE(RecordedBatches().empty());
  EXPECT_EQ(NotReported(), 3u);
  // With the backup writable again the same upload goes through.
  m_warnings.texts.clear();
  ASSERT_EQ(m_flow.UploadInvoices(), 0);
  EXPECT_TRUE(m_warnings.texts.empty());
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  EXPECT_EQ(NotReported(), 0u);
}

// The upload right after an issue stores the collector's undeclared
// invoices once more; a failure there used to read as a failed sale:
// "数据保存失败！(SaveFromInvData)…00000501…" while nothing said that 501
// was issued and kept. Every box now begins with the invoice as issued and
// kept; an upload after no issue says only what failed.
TEST_F(InvoiceUploadFlowTest, StoringThatFailsInTheUploadAfterAnIssueNamesTheInvoiceAsIssuedAndKeptInEveryBox) {
  Issue(1, 0);
  // Both connections refuse writes, so the main store fails as well as the backup store, and
  // whichever of them reports has to carry the lead.
  ASSERT_GE(m_dm.ExeSQL("PRAGMA query_only = ON"), 0);
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = ON"), 0);
  const std::string lead = "发票已开具、已保存并已打印：发票代码 123456789012 号码 00000501\n上传明细时出错：\n";
  // The lead is handed over in GBK like the program's other texts, while the recorded boxes are
  // compared in UTF-8 with the literal above.
  EXPECT_NE(m_flow.UploadAfterIssue(base::text::Gbk(lead)), 0);
  ASSERT_GE(m_dm.ExeSQL("PRAGMA query_only = OFF"), 0);
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = OFF"), 0);
  // Warnings from the store and boxes from the server side are joined, warnings first, so the
  // check on the lead covers both ways of reaching the user.
  std::vector<std::string> boxes = m_warnings.texts;
  boxes.insert(boxes.end(), m_ui.boxes.begin(), m_ui.boxes.end());
  ASSERT_FALSE(boxes.empty());
  // The closing bracket matters: it tells the main store's message from the backup's
  // "(SaveFromInvDataBk)".
  EXPECT_NE(boxes[0].find("(SaveFromInvData)"), std::string::npos) << boxes[0];
  for (const std::string& box : boxes) EXPECT_EQ(box.rfind(lead, 0), 0u) << box;
  EXPECT_TRUE(DeclaredCounts().empty());
  EXPECT_EQ(NotReported(), 1u);
  // The next upload, after no issue, says only what failed.
  m_warnings.texts.clear();
  m_ui.boxes.clear();
  // Only the backup refuses writes this time. The warning must begin with the failure itself,
  // which shows that the lead of the earlier call does not linger in the flow.
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = ON"), 0);
  EXPECT_NE(m_flow.UploadInvoices(), 0);
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = OFF"), 0);
  ASSERT_EQ(m_warnings.texts.size(), 1u);
  EXPECT_EQ(m_warnings.texts[0].rfind("数据保存失败！(SaveFromInvDataBk)", 0), 0u) << m_warnings.texts[0];
  EXPECT_TRUE(m_ui.boxes.empty());
}

// One way for the server to frame its answers. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits.
struct AnswerFormCase {
  const char* name;
  k7sim::AnswerForm form;
  size_t chunks;
};

// Joins the upload fixture with a parameter, so each case gets its own SetUp, simulators and
// databases.
class AnswerFormsTest : public InvoiceUploadFlowTest, public testing::WithParamInterface<AnswerFormCase> {};

// A server answering in several chunks used to have its answers cut to the
// first chunk and read as whole.
TEST_P(AnswerFormsTest, VerificationNoticeAndDetailUploadSucceedInEveryAnswerForm) {
  // The form is set before the first exchange, so verification, notice and upload all run under
  // it.
  m_taxSim.SetAnswerForm(GetParam().form);
  m_taxSim.SetAnswerChunks(GetParam().chunks);
  // The 300 filler letters make the answer long enough that losing a later chunk leaves a visible
  // gap, while the GBK sentence at the front checks that multi-byte text survives.
  m_business->SetNotice(base::text::Gbk("请于本月十五日前完成申报。") + std::string(300, 'N'));
  Issue(3, 2.5);
  m_state.invoice.DetailsPending = true;
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  std::string notice;
  ASSERT_EQ(m_flow.NetGetNotice(notice), 0);
  EXPECT_EQ(notice.rfind(base::text::Gbk("请于本月十五日前完成申报。"), 0), 0u);
  EXPECT_NE(notice.find(std::string(300, 'N')), std::string::npos) << "the whole notice, not its first chunk";
  ASSERT_EQ(m_flow.UploadInvoices(), 0) << (m_ui.boxes.empty() ? "" : m_ui.boxes[0]);
  EXPECT_TRUE(m_ui.boxes.empty());
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  EXPECT_EQ(DeclaredCounts(), (std::vector<uint32_t>{3}));
  EXPECT_EQ(NotReported(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, AnswerFormsTest,
                         testing::Values(AnswerFormCase{"OneChunk", k7sim::AnswerForm::Chunked, 1},
                                         AnswerFormCase{"TwoChunks", k7sim::AnswerForm::Chunked, 2},
                                         AnswerFormCase{"SevenChunks", k7sim::AnswerForm::Chunked, 7},
                                         AnswerFormCase{"ContentLength", k7sim::AnswerForm::ContentLength, 1}),
                         [](const testing::TestParamInfo<AnswerFormCase>& info) { return info.param.name; });

// A cut answer is a failed exchange wherever it comes: nothing of it is
// taken, the network box is shown and the details stay pending.
TEST_F(InvoiceUploadFlowTest, CutAnswersFailVerificationNoticeAndDetailUpload) {
  // Seven chunks leave plenty of data after the cut, so an answer accepted too early would look
  // plausible rather than empty.
  m_taxSim.SetAnswerChunks(7);
  Issue(3, 2.5);
  m_state.invoice.DetailsPending = true;
  // Push applies to the next request whatever it is, PushFor to the next one with the given
  // command. A script is used up once, which is why the second verification succeeds.
  m_taxSim.Push(k7sim::TaxScript{.cutMidChunk = true});
  EXPECT_NE(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  EXPECT_FALSE(m_state.server.IdentityChecked);
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);

  m_business->SetNotice(std::string(400, 'N'));
  m_taxSim.PushFor(0x43, k7sim::TaxScript{.cutMidChunk = true});
  std::string notice = "untouched";
  EXPECT_NE(m_flow.NetGetNotice(notice), 0);
  EXPECT_EQ(notice.find(std::string(400, 'N')), std::string::npos);

  // The failed exchanges above may have left boxes of their own; clearing them makes the later
  // check speak for the upload alone.
  m_ui.boxes.clear();
  m_taxSim.PushFor(0x47, k7sim::TaxScript{.cutMidChunk = true});
  EXPECT_NE(m_flow.UploadInvoices(), 0);
  EXPECT_FALSE(m_ui.boxes.empty());
  EXPECT_TRUE(m_state.invoice.DetailsPending);
  // The server may well have taken the batch, but without a whole answer the collector must not
  // mark it, so all three stay undeclared.
  EXPECT_EQ(NotReported(), 3u);
}

// The download used to answer 0 after a failed backup store.
TEST_F(InvoiceUploadFlowTest, DownloadIntoAReadOnlyBackupDatabaseIsAFailure) {
  // The download runs in steps that build on each other: the server is given its invoices, the
  // session is verified, the answer lands in NetAnswerData, and AnalyseNetData decodes and stores
  // it.
  m_business->SetDownloadInvoices(ThreeDownloadedInvoices());
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  ASSERT_EQ(m_commands.NetDownloadInvDetail(m_state.taxpayer.CurrUserMacTime,
                                            THandoutInvoice{"00000000123456789012", "801", "803", "", "", ""}),
            0);
  // Set only after the download, so the exchange itself has succeeded and the failure can come
  // from storing alone.
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = ON"), 0);
  EXPECT_NE(m_flow.AnalyseNetData(m_state.server.NetAnswerData), 0);
  ASSERT_GE(m_dm.BkExeSQL("PRAGMA query_only = OFF"), 0);
  // Three invoices were downloaded, but one warning is expected, and it names the first of them.
  ASSERT_EQ(m_warnings.texts.size(), 1u);
  EXPECT_NE(m_warnings.texts[0].find("801"), std::string::npos) << m_warnings.texts[0];
}

TEST_F(InvoiceUploadFlowTest, RefusedSecondBatchKeepsTheRestPendingAndShowsTheServersText) {
  Issue(45, 2.5);
  m_state.invoice.DetailsPending = false;  // as the verified login leaves it
  // Outcomes are queued per command: the empty entry lets the first batch through, and the text
  // after it refuses the second.
  m_business->RefuseNext(0x47, std::nullopt);
  m_business->RefuseNext(0x47, base::text::Gbk("明细数据校验未通过"));
  EXPECT_EQ(m_flow.UploadInvoices(), kServerRefused);
  EXPECT_TRUE(m_state.invoice.DetailsPending) << "a refused upload is not done";
  EXPECT_EQ(DeclaredCounts(), (std::vector<uint32_t>{20, 20})) << "the third batch is not sent";
  EXPECT_EQ(RecordedBatches(), (std::vector<uint32_t>{520}));
  // 45 issued less the 20 of the accepted batch leaves 25. The refused 20 count as undeclared
  // although the server received them.
  EXPECT_EQ(NotReported(), 25u);
  EXPECT_EQ(base::text::GbkToUtf8(m_state.server.ServerErrText), "明细数据校验未通过");
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_NE(m_ui.boxes[0].find("明细数据校验未通过"), std::string::npos) << m_ui.boxes[0];
  EXPECT_EQ(m_ui.boxes[0].find("网络"), std::string::npos) << "a refusal is not shown as a network failure";

  // The next upload sends only what the collector still holds.
  m_ui.boxes.clear();
  // Both queued outcomes are used up, so this run is accepted. It starts at 521 and adds a batch
  // of 20 and one of 5 to the two counts already listed.
  ASSERT_EQ(m_flow.UploadInvoices(), 0);
  EXPECT_EQ(DeclaredCounts(), (std::vector<uint32_t>{20, 20, 20, 5}));
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  EXPECT_EQ(NotReported(), 0u);
}

TEST_F(InvoiceUploadFlowTest, SilentServerIsATimeOutNotARefusal) {
  Issue(3, 2.5);
  // The server takes the detail request and never answers. That has to come back as
  // kServerTimeout, which callers can tell from kServerRefused.
  m_taxSim.PushFor(0x47, k7sim::TaxScript{.silent = true});
  EXPECT_EQ(m_flow.UploadInvoices(), kServerTimeout);
  EXPECT_TRUE(m_state.invoice.DetailsPending);
  EXPECT_EQ(NotReported(), 3u);
  ASSERT_EQ(m_ui.boxes.size(), 1u) << "only the exchange's own box";
  EXPECT_NE(m_ui.boxes[0].find("网络"), std::string::npos) << m_ui.boxes[0];
}

TEST_F(InvoiceUploadFlowTest, NothingToDeclareIsDoneWithoutARequest) {
  // Set first so that its reset is visible: an empty list counts as a finished upload even though
  // no request went out.
  m_state.invoice.DetailsPending = true;
  EXPECT_EQ(m_flow.UploadInvoices(), 0);
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  EXPECT_TRUE(m_business->Received(0x47).empty());
  EXPECT_TRUE(m_business->Received(0x69).empty()) << "an empty void list sends nothing";
  EXPECT_TRUE(m_ui.boxes.empty());
}

TEST_F(InvoiceUploadFlowTest, VoidDataIsSentAndTheCollectorsVoidListCleared) {
  Issue(2, 0);
  TInvDatas issued;
  ASSERT_EQ(GetNotRepInv(issued), 0);
  ASSERT_EQ(issued.Items.size(), 2u);
  for (const TInvPrtData& inv : issued.Items) {
    // The collector library gives the number as text with leading zeros, the simulator keeps it as
    // an integer: "00000502" becomes 502. Both entries borrow the issue time of the last invoice.
    m_sim.State()->voidList.push_back({inv.InvCode, static_cast<uint32_t>(std::stoul(inv.InvNo)),
                                       m_sim.State()->taxControl.invoices.back().issuedAt});
  }
  // The void upload starts from an unverified session and still has to succeed.
  m_state.server.IdentityChecked = false;
  std::string text;
  ASSERT_EQ(m_flow.UploadVoidData(text), 0) << base::text::GbkToUtf8(text);
  const std::vector<k7sim::ReceivedBusiness> taken = m_business->StateRecordsTaken();
  // Both voided invoices travel in a single message, and the collector's list is emptied once the
  // server has accepted it.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].isWhole);
  ASSERT_EQ(taken[0].states.size(), 2u);
  EXPECT_EQ(taken[0].states[1].invNo, 502u);
  EXPECT_TRUE(m_sim.State()->voidList.empty());
}

TEST_F(InvoiceUploadFlowTest, RefusedVoidDataIsReportedToTheCallerAndTheLog) {
  Issue(1, 0);
  m_sim.State()->voidList.push_back({k7sim::kStartRollCode, 501, m_sim.State()->taxControl.invoices.back().issuedAt});
  m_business->RefuseNext(0x69, base::text::Gbk("作废数据重复"));
  std::string text;
  // The caller gets the text back in GBK, made of a fixed heading, a carriage return and the
  // server's own reason, and decides itself whether to show it.
  EXPECT_EQ(m_flow.UploadVoidData(text), kServerRefused);
  EXPECT_EQ(base::text::GbkToUtf8(text), "作废发票数据上传失败！\r作废数据重复");
  EXPECT_EQ(m_sim.State()->voidList.size(), 1u) << "the void time point stays";
  EXPECT_NE(base::text::GbkToUtf8(SendLogText()).find("作废发票数据上传失败！"), std::string::npos);
}

TEST_F(InvoiceUploadFlowTest, SendLogAfterAFullUploadHoldsNoDetailKeyOrPlaintext) {
  Issue(3, 2.5);
  ASSERT_EQ(m_flow.UploadInvoices(), 0);
  const std::string log = SendLogText();
  ASSERT_FALSE(m_state.server.SessionKey.empty());
  EXPECT_EQ(log.find(m_state.server.SessionKey), std::string::npos) << "the session key";
  const std::vector<k7sim::DeclaredBatch> declared = m_business->Declared();
  ASSERT_EQ(declared.size(), 1u);
  // 64 hex digits stand for the first 32 bytes of the records, so even a dump cut short after that
  // would be found.
  const std::string recordsHex = base::text::BytesToHex(declared[0].records);
  EXPECT_EQ(log.find(recordsHex.substr(0, 64)), std::string::npos) << "the detail records";
  EXPECT_EQ(log.find("Payer 1"), std::string::npos) << "an invoice's payer";
  EXPECT_EQ(log.find("0028010102"), std::string::npos) << "a business message in clear";
  // The log must contain the start of the declaration; without this an empty log would satisfy all
  // the searches above.
  EXPECT_NE(base::text::GbkToUtf8(log).find("开始申报明细。。。张数3第一张票号"), std::string::npos);
}

std::vector<k7sim::SimDetailInvoice> ThreeDownloadedInvoices() {
  std::vector<k7sim::SimDetailInvoice> fixtures;
  for (uint32_t n = 0; n < 3; ++n) {
    k7sim::SimDetailInvoice inv;
    // Packed as minute in bits 0 to 5, hour in 6 to 10, day in 11 to 15, month in 16 to 19 and the
    // year from bit 20 up.
    inv.packedTime = (2026u << 20) | (3u << 16) | (14u << 11) | (10u << 6) | 30u;
    inv.invNo = 801 + n;
    // The total matches the two lines below, 200 + 100 fen.
    inv.moneyFen = 300;
    inv.checkCode = std::string(8, '\x11');
    inv.invCode = "00000000123456789012";
    inv.payer = "Downloaded payer";
    inv.drawer = "Clerk";
    inv.extType = k7sim::SimExtType::Other;
    // The extended part follows the layout of its type field by field; the trade type gets a value
    // and the others stay blank.
    for (const auto& [name, width] : k7sim::SimExtLayout(inv.extType)) {
      inv.ext.push_back({name, name == "TradeType" ? "00" : ""});
    }
    // Record order is the invoice's last line first.
    inv.lines = {{"Line B", 0, 1, 200, 200, 1}, {"Line A", 0, 1, 100, 100, 1}};
    fixtures.push_back(inv);
  }
  return fixtures;
}

TEST_F(InvoiceUploadFlowTest, DownloadOfThreeInvoicesIsStoredWithItsLinesInOrder) {
  m_business->SetDownloadInvoices(ThreeDownloadedInvoices());
  m_state.server.IdentityChecked = false;
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  ASSERT_EQ(m_commands.NetDownloadInvDetail(m_state.taxpayer.CurrUserMacTime,
                                            THandoutInvoice{"00000000123456789012", "801", "803", "", "", ""}),
            0);
  // Cleared first so that the check below proves it was AnalyseNetData that set it.
  m_state.invoice.OrigInvFound = false;
  ASSERT_EQ(m_flow.AnalyseNetData(m_state.server.NetAnswerData), 0) << (m_ui.boxes.empty() ? "" : m_ui.boxes[0]);
  EXPECT_TRUE(m_state.invoice.OrigInvFound);
  EXPECT_EQ(m_store.CountInvoices(), 3);
  db::RowSet rows;
  // The number is stored as eight digits of text, hence "00000802". Ordering by Item_NO shows that
  // storing turned the record's reversed lines round.
  ASSERT_GT(m_dm.ADOConnect().Query("Select ItemCName From Invoice_Dtl Where Invoice_NO = ? Order By Item_NO",
                                    {"00000802"}, rows),
            0);
  ASSERT_EQ(rows.RowCount(), 2u);
  EXPECT_EQ(base::text::TrimBlanks(db::AsText(rows.At(0, "ItemCName"))), "Line A");
  EXPECT_EQ(base::text::TrimBlanks(db::AsText(rows.At(1, "ItemCName"))), "Line B");
  EXPECT_EQ(SendLogText().find("Downloaded payer"), std::string::npos) << "downloaded details stay out of the log";
}

TEST_F(InvoiceUploadFlowTest, UnreadableDownloadShowsTheBoxAndStoresNothing) {
  // The length is even and the final Z is the one character that is no hex digit. No server is
  // involved, as the text is handed in directly.
  EXPECT_EQ(m_flow.AnalyseNetData(std::string(48, '0') + "0000000Z"), 253);
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_EQ(m_ui.boxes[0].rfind("收到无效的数据(AnalyseNetData)!\r", 0), 0u) << m_ui.boxes[0];
  EXPECT_EQ(m_store.CountInvoices(), 0);
  EXPECT_FALSE(m_state.invoice.OrigInvFound);
}

TEST_F(InvoiceUploadFlowTest, LimitTagEqualToTheStoredLimitIsRemovedWithoutTheCollector) {
  SystemValues values(m_dm);
  ASSERT_EQ(values.WriteUserInfo({{"Inv_Money", db::Value(10000.0)}}), db::kDbOk);  // yuan
  // SetUp has already talked to the collector, so the comparison is with this count and not with
  // zero.
  const size_t before = m_sim.Received().size();
  // A complete tag runs from "@@fpxe:" to "fpxe##" and is cut out alone, which leaves the blanks
  // on both sides. Without its end mark the text stays as it is.
  const struct {
    const char* text;
    bool isApplied;
    const char* after;
  } kCases[] = {
      {"Notice @@fpxe:10000.00fpxe## end", true, "Notice  end"},
      {"Notice @@fpxe:10000 without end", false, "Notice @@fpxe:10000 without end"},
      {"Notice without tag", false, "Notice without tag"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(m_flow.ApplyLimitTag(text), c.isApplied);
    EXPECT_EQ(text, c.after);
  }
  EXPECT_EQ(m_sim.Received().size(), before) << "the collector was not asked";
}

}  // namespace

namespace {

TEST_F(InvoiceUploadFlowTest, NewLimitTagIsSetOnTheCollectorInFenAndStored) {
  SystemValues values(m_dm);
  ASSERT_EQ(values.WriteUserInfo({{"Inv_Money", db::Value(10000.0)}}), db::kDbOk);  // yuan
  // 2500.505 yuan is 250050.5 fen, so the half has to go up to 250051. The GBK text right after
  // the tag checks that the cut ends at the correct byte.
  std::string text = "@@fpxe:2500.505fpxe##" + base::text::Gbk("请注意新的限额");
  ASSERT_TRUE(m_flow.ApplyLimitTag(text));
  EXPECT_EQ(base::text::GbkToUtf8(text), "请注意新的限额");
  EXPECT_EQ(m_sim.State()->invMoney, 250051u) << "2500.505 yuan, rounded half up once";
  UserInfoRow row;
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(row.Inv_Money, 250051);
  db::RowSet rows;
  // Reads the column without SystemValues, so a conversion there cannot hide a value stored in
  // yuan.
  ASSERT_EQ(m_dm.ADOConnect().Query("Select Inv_Money From sys_UserInfo", {}, rows), 1);
  EXPECT_EQ(db::AsInt(rows.At(0, size_t{0})), 250051) << "stored in whole fen";
}

}  // namespace

namespace {

TEST_F(InvoiceUploadFlowTest, DownloadKeepsThePayerPayeeAndDrawerTypedAtTheCounter) {
  // The counter's row has the 12-digit code and the download the same code padded to 20 digits.
  // They must be taken as one invoice: the later query expects a single row, still with the
  // counter's names.
  ASSERT_EQ(m_dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Customer, UserName, payee) "
                        "VALUES ('123456789012', '00000802', 1, 'Counter payer', 'Counter', 'Payee')"),
            1);
  m_business->SetDownloadInvoices(ThreeDownloadedInvoices());
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  ASSERT_EQ(m_commands.NetDownloadInvDetail(m_state.taxpayer.CurrUserMacTime,
                                            THandoutInvoice{"00000000123456789012", "801", "803", "", "", ""}),
            0);
  ASSERT_EQ(m_flow.AnalyseNetData(m_state.server.NetAnswerData), 0);
  db::RowSet rows;
  ASSERT_EQ(
      m_dm.ADOConnect().Query("Select Customer, UserName, payee From Invoice Where Invoice_NO = '00000802'", {}, rows),
      1);
  EXPECT_EQ(db::AsText(rows.At(0, "Customer")), "Counter payer");
  EXPECT_EQ(db::AsText(rows.At(0, "UserName")), "Counter");
  EXPECT_EQ(db::AsText(rows.At(0, "payee")), "Payee");
}

TEST_F(InvoiceUploadFlowTest, RecordThatDoesNotFitItsFieldsIsReportedAndItsBatchNotSent) {
  Issue(2, 0);
  TInvDatas list;
  ASSERT_EQ(GetNotRepInv(list), 0);
  ASSERT_EQ(list.Items.size(), 2u);
  // 4294967295 is the largest value four bytes hold, so this amount would wrap to 0 if it were cut
  // to its field.
  list.Items[1].InvMoney = "4294967296";  // one fen beyond its 4 bytes
  // Verified beforehand, so a missing session cannot be the reason for the failure. The first
  // invoice fits, yet it is held back with the one that does not.
  ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), 0);
  std::string batch;
  EXPECT_FALSE(m_flow.SendInvDetails(list, batch));
  EXPECT_TRUE(m_business->Received(0x47).empty()) << "nothing of the batch is sent";
  EXPECT_EQ(NotReported(), 2u);
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_NE(m_ui.boxes[0].find(list.Items[1].InvNo), std::string::npos) << m_ui.boxes[0];
}

}  // namespace
