// The host's share of issuing one general invoice: the checks, the record,
// the write to a collector that answers at once (the simulator behind the
// in-process HID device), staging, both saves and the page layout. Nothing
// is painted and no box is shown.

#include <benchmark/benchmark.h>

#include <memory>

#include "BoxRecorder.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "TempDir.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "issue/DeskIssueEnv.h"
#include "print/PrinterFunc.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "data/InvoiceStore.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

// The data module needs someone to ask; here each question is declined without waiting.
class NoPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Stands in for the session's windows: agrees to everything and counts the boxes, which are
// reported at the end beside the environment's messages.
class NoBoxes : public SessionUi {
 public:
  void Box(const std::string&, const std::string&, BoxIcon) override { ++boxes; }
  bool Ask(const std::string&, const std::string&) override { return true; }
  bool ShowForm(SessionForm) override { return true; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
  int boxes = 0;
};

// The workstation's environment with the screen and the printer left out:
// the preview confirms, the print lays the page out.
class BenchEnv : public DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return true; }
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  bool Preview(const desk::IssuedInvoice&) override { return true; }
  // Lays out from the data module rather than from the invoice passed in, so it depends on what
  // the issue has put there by then. A failed layout returns 1.
  int Print(const desk::IssuedInvoice&) override {
    PageLayout layout;
    return LayoutInvoiceItems(m_dm, 3, PageJobOptions{.curTradeType = 3}, layout) == PrintResult::Ok ? 0 : 1;
  }
  void ResetForm() override {}
  int messages = 0;

 private:
  // Bound to this object through this; messages is declared before it and so is ready when the
  // recorder is made.
  k7test::BoxRecorder m_boxes{[this](const std::string&) { ++messages; }};
};

// Fills the form as a clerk would, with amounts as text. The tax item comes from the caller,
// because it has to be one loaded from the collector.
IssueInput Invoice(const std::string& taxItem) {
  IssueInput in;
  in.Payer = base::text::Gbk("北河市某某餐饮有限公司");
  in.Drawer = base::text::Gbk("张三");
  in.Remarks[0] = base::text::Gbk("午餐");
  for (int n = 0; n < 3; ++n) {
    IssueLineInput line;
    line.ItemText = base::text::Gbk("餐费");
    line.ItemSelected = true;
    line.NumText = "2";
    line.PriceText = "25.50";
    // Has to agree with the other two texts: 2 times 25.50 is 51.00.
    line.MoneyText = "51.00";
    line.Unit = base::text::Gbk("份");
    line.TaxItemIndex = taxItem;
    line.ProductNo = "000001";
    in.Lines.push_back(line);
  }
  return in;
}

void BM_IssueOneInvoice(benchmark::State& state) {
  // Outlives all the objects below, which keep their database files in it.
  k7test::TempDir dir;
  k7test::DataRoot root(dir.Path());
  k7sim::CollectorSim sim;
  // One roll long enough for every iteration.
  sim.State()->taxControl.rolls[0].endNo = 99999999;
  auto bus = std::make_shared<k7sim::FakeHidBus>(sim);
  k7sim::PlugFakeHid(bus);
  // The link type is set and the device plugged in before the link is opened.
  SetCommType(1);
  if (!InitReader(1)) {
    state.SkipWithError("the link did not open");
    return;
  }
  NoPrompts prompts;
  TDm_Tax dm(dir.Path().string() + "/", prompts);
  if (dm.DataModuleCreate() != db::kDbOk || dm.ConnectBackupDb(dir.Path().string() + "/bk/TAXBk.db") != 0) {
    state.SkipWithError("the databases did not open");
    return;
  }
  SessionState sessionState;
  // InitReader was called directly, so the session state is told by hand that the reader is open
  // and linked.
  sessionState.taxpayer.ReaderOpened = sessionState.taxpayer.ReaderLinked = true;
  sessionState.taxpayer.CurTradeType = 3;
  NoBoxes boxes;
  // From here on each object is built from the ones before it, and destruction in reverse order
  // keeps what an object was given alive for as long as it is needed.
  InvoiceStore store(dm, boxes);
  SessionReadBack readBack(store, sessionState);
  CollectorSession session(dm, sessionState, boxes, &readBack);
  // The order matters: the tax items loaded here are what the query below reads.
  if (!LoadUserInfoAndTaxItems(dm, true, [](const std::string&) {}) || !session.LoadUserMacInfo()) {
    state.SkipWithError("the collector's data did not load");
    return;
  }
  session.LoadCurInvNo();
  session.RebuildMainInvoiceArea();
  dm.OpenSQL("Select TaxItemIndex From Tax_Item");
  const std::string taxItem = db::AsText(dm.Run_Query.At(0, 0));
  BenchEnv env(dm, session, store, boxes, dir.Path().string() + "/");
  InvoiceUploader noUpload;
  for (auto _ : state) {
    // The input and the sequence are made anew for each invoice inside the timed loop, so their
    // small cost is part of the figure.
    IssueInput in = Invoice(taxItem);
    IssueSequence sequence(sessionState, env, noUpload);
    // An invoice that stopped halfway would be cheaper than a real one, so the first failure voids
    // the whole measurement.
    if (sequence.Run(in) != IssueOutcome::Issued) {
      state.SkipWithError("an invoice was not issued");
      break;
    }
  }
  state.counters["boxes"] = boxes.boxes + env.messages;
  // Reached after a failed invoice too, as the loop is left by break; the bus must be unplugged
  // before sim is destroyed.
  k7sim::PlugFakeHid(nullptr);
}
// No iteration count is set, so the library chooses how many invoices to issue, which is why the
// roll above is made so long.
BENCHMARK(BM_IssueOneInvoice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
