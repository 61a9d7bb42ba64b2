// The host's share of a batch run of 100 prepared invoices: for each row the
// checks and the catalogue look-ups, the record, the write to a collector
// that answers at once (the simulator behind the in-process HID device), the
// row marked issued, staging, both saves and the page layout. The pauses
// between invoices are left out; nothing is painted and no box is shown.

#include <benchmark/benchmark.h>

#include <memory>

#include "BoxRecorder.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "TempDir.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "data/BatchInvStore.h"
#include "batch/BatchIssue.h"
#include "print/PrinterFunc.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "data/InvoiceStore.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

// Answers Cancel to whatever the data module asks, so no question can hold up a run.
class NoPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Says yes to every question and form. Only Box is counted; questions leave no trace in the
// result.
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
class BenchEnv : public BatchIssueEnv {
 public:
  using BatchIssueEnv::BatchIssueEnv;
  bool PrinterPresent() override { return true; }
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  // The invoice passed in is not used: the page is laid out from the data module, so the cost of
  // the layout is measured and the page then dropped. 0 reports success, 1 a failed layout.
  int Print(const desk::IssuedInvoice&) override {
    PageLayout layout;
    return LayoutInvoiceItems(m_dm, 3, PageJobOptions{.curTradeType = 3}, layout) == PrintResult::Ok ? 0 : 1;
  }
  int messages = 0;

 private:
  // The callback holds this, so a copy of the environment would still count into the object it was
  // copied from.
  k7test::BoxRecorder m_boxes{[this](const std::string&) { ++messages; }};
};

constexpr int kBatchSize = 100;

std::vector<BatchRow> PreparedRows() {
  std::vector<BatchRow> rows(kBatchSize);
  for (int i = 0; i < kBatchSize; ++i) {
    BatchRow& row = rows[static_cast<size_t>(i)];
    row.ListNO = i + 1;
    row.TradeName = base::text::Gbk("餐饮业");
    // The number at the end makes each of the 100 customers different.
    row.Customer = base::text::Gbk("北河市某某餐饮有限公司") + std::to_string(i);
    row.UserName = base::text::Gbk("张三");
    row.Payee = base::text::Gbk("李四");
    row.Memo1 = base::text::Gbk("午餐");
    for (int n = 0; n < 3; ++n)
      row.Lines[static_cast<size_t>(n)] = {base::text::Gbk("餐费"), 25.5, 2.0, base::text::Gbk("份")};
    row.Canprint = true;
  }
  return rows;
}

void BM_IssueBatchOfHundred(benchmark::State& state) {
  // Declared first and so destroyed last, after the databases inside the directory have been
  // closed.
  k7test::TempDir dir;
  k7test::DataRoot root(dir.Path());
  k7sim::CollectorSim sim;
  // One roll long enough for every iteration.
  sim.State()->taxControl.rolls[0].endNo = 99999999;
  auto bus = std::make_shared<k7sim::FakeHidBus>(sim);
  // The device has to be in place before InitReader opens the link.
  k7sim::PlugFakeHid(bus);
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
  sessionState.taxpayer.ReaderOpened = sessionState.taxpayer.ReaderLinked = true;
  // The same trade type, 3, is given to the layout in BenchEnv::Print; the two must agree.
  sessionState.taxpayer.CurTradeType = 3;
  // Six digits, as in the product number 000001 inserted below and the width handed to the
  // catalogue.
  sessionState.taxpayer.ProductNoWidth = 6;
  NoBoxes boxes;
  InvoiceStore store(dm, boxes);
  SessionReadBack readBack(store, sessionState);
  CollectorSession session(dm, sessionState, boxes, &readBack);
  if (!LoadUserInfoAndTaxItems(dm, true, [](const std::string&) {}) || !session.LoadUserMacInfo()) {
    state.SkipWithError("the collector's data did not load");
    return;
  }
  session.LoadCurInvNo();
  session.RebuildMainInvoiceArea();
  dm.OpenSQL("Select TaxItemIndex From Tax_Item");
  // Taken out of Run_Query at once, before another statement is run on the data module.
  const std::string taxItem = db::AsText(dm.Run_Query.At(0, 0));
  // The prepared rows name one item, 餐费, and the look-up by name needs a product of that name with
  // a tax item the collector knows.
  dm.ExeSQL("Insert Into Product_Item (Product_NO, Product_Name, TaxItemIndex) Values ('000001', ?, ?)",
            {base::text::Gbk("餐费"), taxItem});
  BenchEnv env(dm, session, store, boxes, dir.Path().string() + "/");
  InvoiceUploader noUpload;
  BatchInvStore batch(dm);
  StoreBatchCatalogue catalogue(dm, 6);
  BatchProgress progress;
  BatchRun run(sessionState, env, noUpload, batch, catalogue, progress);
  run.SetPauses(0, 0);
  const std::vector<BatchRow> rows = PreparedRows();
  for (auto _ : state) {
    // A run leaves its rows marked issued, so each iteration needs them put back; that work stays
    // out of the time.
    state.PauseTiming();
    batch.Replace(rows);
    state.ResumeTiming();
    const BatchResult result = run.IssueMarked(kBatchSize);
    // A batch that stopped early would show a time that is too good, so anything but 100 issued
    // and a normal end voids the result.
    if (result.Issued != kBatchSize || result.End != BatchEnd::Done) {
      state.SkipWithError("the batch did not issue every invoice");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatchSize);
  // The rate is invoices per second and kInvert turns it over: 300 invoices in 0.6 s are 500 a
  // second, or 0.002 s each.
  state.counters["ms_per_invoice"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatchSize),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Sums session boxes and run messages over all iterations, so that a message on the measured
  // path shows in the figures.
  state.counters["boxes"] = boxes.boxes + env.messages;
  // Unplugged while sim still exists, since the bus was built on it.
  k7sim::PlugFakeHid(nullptr);
}
BENCHMARK(BM_IssueBatchOfHundred)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
