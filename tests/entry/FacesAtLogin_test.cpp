// The login of a workstation whose print faces are still being worked out
// and do not come (a face folder or a cache folder that does not answer):
// the invoice in doubt it settles is printed all the same. The faces are
// worked out once a process, so this test has a program of its own.

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BoxRecorder.h"
#include "PdfText.h"
#include "SimSessionFixture.h"
#include "config/Settings.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "entry/ui/FormIssueEnv.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "operations/MainWindowFlow.h"
#include "print/ui/PrintFaces.h"
#include "print/ui/PrinterChoice.h"
#include "session/ui/SeamSessionUi.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"

namespace {

using base::config::Settings;
namespace settings = base::config::settings;
using base::text::Gbk;

constexpr uint8_t kWriteRecordCmd = 0x80;
constexpr uint8_t kReadBackCmd = 0x42;

// A login that does not end fails after this instead of holding the suite.
constexpr std::chrono::seconds kLoginLimit(240);

// The entry form's environment without the screen, for the press whose
// answer is lost: the preview confirmed, every box recorded.
class PressEnv : public desk::DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return true; }
  desk::OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  bool Preview(const desk::IssuedInvoice&) override { return true; }
  int Print(const desk::IssuedInvoice&) override { return 1; }
  void ResetForm() override {}
  void SyncRollsAndManage() override {}

 private:
  k7test::BoxRecorder m_boxes{[](const std::string&) {}};
};

// The program's faces worked out from a face source that answers only once
// it is let go, as a face file on a folder that does not answer; let go when
// the test ends, so that the thread ends with it.
class HeldFaces {
 public:
  HeldFaces()
      : ahead([held = m_held] {
          held.wait();
          return desk::ui::FoundPrintFaces{};
        }) {}
  ~HeldFaces() { m_letGo.set_value(); }
  HeldFaces(const HeldFaces&) = delete;
  HeldFaces& operator=(const HeldFaces&) = delete;

 private:
  std::promise<void> m_letGo;
  std::shared_future<void> m_held = m_letGo.get_future().share();

 public:
  const desk::ui::PrintFacesAhead ahead;
};

class FacesAtLoginTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    m_sim->State()->tradeTypeByte = 3;  // the general invoice on its page
    m_sim->State()->tradeTypeSet = true;
    ASSERT_NO_FATAL_FAILURE(OpenSession(5000));
    m_state.taxpayer.CurTradeType = 3;
    m_state.taxpayer.InvLineCount = 6;
    m_state.printer.RollPaperKind = 99;
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
  }

  // A sale of two meals at 25.50 whose issue answer is lost and whose
  // read-back fails: the collector issued it, the workstation does not know.
  void LeaveInDoubt(std::string& code, std::string& number) {
    desk::IssueInput in;
    in.Payer = Gbk("北河市某某餐饮有限公司");
    in.Drawer = Gbk("张三");
    desk::IssueLineInput line;
    line.ItemText = Gbk("餐费");
    line.ItemSelected = true;
    line.NumText = "2";
    line.PriceText = "25.50";
    line.MoneyText = "51.00";
    line.TaxItemIndex = m_taxItem;
    in.Lines.push_back(line);
    PressEnv env(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot);
    env.SetWriteTimeOut(300);
    m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
    m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
    desk::InvoiceUploader none;
    ASSERT_EQ(desk::IssueSequence(m_state, env, none).Run(in), desk::IssueOutcome::Pending);
    desk::PendingIssue pending;
    ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
    code = pending.InvCode;
    number = pending.InvNo;
    Connect();
  }

  std::string m_taxItem;
};

// A print that came before the faces waited for them without a bound: with
// the face folder not answering, the login that settled an invoice in doubt
// never ended, and its PDF stayed empty. The print waits a while, then prints
// in the faces the system gives.
TEST_P(FacesAtLoginTest, ALoginWithAnInvoiceInDoubtEndsWhileTheFaceFolderDoesNotAnswer) {
  desk::ui::ScriptedUi script;
  std::string code, number;
  ASSERT_NO_FATAL_FAILURE(LeaveInDoubt(code, number));
  // The program starts again: its faces are worked out from its start.
  const HeldFaces faces;
  ASSERT_FALSE(faces.ahead.IsReadyWithin(std::chrono::milliseconds(0))) << "the faces were worked out before";
  auto ended = std::make_shared<std::promise<void>>();
  std::thread watch([isEnded = ended->get_future()] {
    if (isEnded.wait_for(kLoginLimit) == std::future_status::ready) return;
    std::fprintf(stderr, "the login did not end while the faces did not come\n");
    std::_Exit(1);
  });
  desk::InvoiceUploader none;
  const bool isSettled = desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none);
  ended->set_value();
  watch.join();
  EXPECT_TRUE(isSettled);
  desk::PendingIssue left;
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), left)) << "settled";
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code + "-" + number) + ".pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  EXPECT_GT(QFile(pdf).size(), 0);
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  EXPECT_NE(text.find("51.00"), std::string::npos) << text;
  EXPECT_NE(text.find(number), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Serial, FacesAtLoginTest, ::testing::Values(k7test::Link::Serial), k7test::LinkName);

}  // namespace
