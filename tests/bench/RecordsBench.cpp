// The records room over ten years of a busy counter: 1,000,000 invoices with
// two lines each, about 275 a day. Measured: the month the records window
// and the stub report read (every invoice of the month with its lines) and
// the product and department sales of a month; the start of the data
// module on that database, with the quick check of every page it makes
// before anything is issued; and the program's start up to its login
// dialog on a fresh data root and on the ten years.
//
// K7_BENCH_DB_DIR names a folder that keeps the ten-year data root between
// runs: built there once, then reused.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/DataUi.h"
#include "app/DeskServices.h"
#include "app/FrmMain.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "data/RecordStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

constexpr int kInvoices = 1000000;
constexpr int kDays = 3650;
constexpr int kProducts = 200;
constexpr char kMac[] = "SIMMAC000001";

class NoPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Days since 2016-01-01 as a date text, months of 30 days and years of 365
// keep the counting simple; every text stays a valid, ordered date.
std::string DayText(int day) {
  const int year = 2016 + day / 365;
  const int inYear = day % 365;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, 1 + std::min(inYear / 30, 11), 1 + inYear % 30 % 28);
  return buf;
}

// The ten years' data root: the kept one of K7_BENCH_DB_DIR, else a
// temporary one.
class TenYearsRoot {
 public:
  TenYearsRoot() {
    if (const char* kept = std::getenv("K7_BENCH_DB_DIR"); kept && *kept) {
      m_kept = kept;
      std::filesystem::create_directories(m_kept);
    } else {
      m_temp.emplace();
    }
  }
  std::filesystem::path Path() const { return m_temp ? m_temp->Path() : m_kept; }

 private:
  std::filesystem::path m_kept;
  std::optional<k7test::TempDir> m_temp;
};

struct Fixture {
  TenYearsRoot dir;
  NoPrompts prompts;
  std::unique_ptr<TDm_Tax> dm;

  Fixture() {
    const std::string root = dir.Path().string() + "/";
    dm = std::make_unique<TDm_Tax>(root, prompts);
    if (dm->DataModuleCreate() != db::kDbOk) std::abort();
    if (dm->OpenSQL("SELECT count(*) FROM Invoice") == 1 && db::AsInt(dm->Run_Query.At(0, size_t{0})) == kInvoices) {
      return;  // kept from an earlier run
    }
    db::Database& conn = dm->ADOConnect();
    const std::string customer = base::text::Gbk("北河市某某商贸有限公司");
    std::vector<std::string> names;
    for (int p = 0; p < kProducts; ++p) names.push_back(base::text::Gbk("商品") + std::to_string(p));
    for (int p = 0; p < kProducts; ++p) {
      conn.Exec("Insert Into Product_Item (Product_NO, Product_Name, Dept_NO) Values (?, ?, ?)",
                {"P" + std::to_string(p), names[p], "D" + std::to_string(p % 10)});
    }
    for (int d = 0; d < 10; ++d)
      conn.Exec("Insert Into DepartMent (Dept_NO, Dept_Name) Values (?, ?)", {"D" + std::to_string(d), customer});
    db::Transaction tx(conn);
    for (int i = 0; i < kInvoices; ++i) {
      const int day = static_cast<int>(static_cast<int64_t>(i) * kDays / kInvoices);
      char time[16];
      std::snprintf(time, sizeof time, " %02d:%02d:%02d", 8 + (i % 600) / 60, i % 60, (i * 7) % 60);
      const std::string date = DayText(day) + time;
      char no[16];
      std::snprintf(no, sizeof no, "%08d", i % 100000000);
      const std::string code = "1440011" + std::to_string(10000 + i / 50000);
      const int kind = i % 97 == 0 ? 2 : 1;
      conn.Exec(
          "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, MAC_NO, Trade_Type, Customer, Invoice_Date, "
          "Invoice_Money, Check_Code) Values (?, ?, ?, ?, 0, ?, ?, ?, '1234 5678 9012 3456 7890')",
          {code, std::string(no), int64_t{kind}, std::string(kMac), customer, date, int64_t{5100}});
      for (int l = 0; l < 2; ++l) {
        const int p = (i * 3 + l) % kProducts;
        conn.Exec(
            "Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemTaxIndex, Product_NO, "
            "ItemCName, Item_Num, Item_Price, Item_Money, Invoice_Date) Values (?, ?, ?, ?, '01', ?, ?, 1, "
            "25.5, 2550, ?)",
            {code, std::string(no), int64_t{kind}, int64_t{l}, "P" + std::to_string(p), names[p], date});
      }
    }
    if (tx.Commit() != db::kDbOk) std::abort();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// A month in the middle of the ten years.
const std::string kFrom = "2021-03-01";
const std::string kTo = "2021-04-01";

void BM_RecordsMonth(benchmark::State& state) {
  RecordStore store(*Shared().dm);
  for (auto _ : state) {
    std::vector<desk::RecordInvoiceRow> heads;
    std::vector<desk::RecordLineRow> lines;
    const int n = store.StubByDates(kFrom, kTo, heads, lines);
    if (n <= 0) state.SkipWithError("no invoices in the month");
    benchmark::DoNotOptimize(lines.size());
    state.counters["invoices"] = n;
  }
}
BENCHMARK(BM_RecordsMonth)->Unit(benchmark::kMillisecond);

void BM_SalesByProductMonth(benchmark::State& state) {
  RecordStore store(*Shared().dm);
  for (auto _ : state) {
    std::vector<SalesRow> rows;
    if (store.SalesByProduct(kMac, kFrom, kTo, rows) <= 0) state.SkipWithError("no sales in the month");
    benchmark::DoNotOptimize(rows.size());
  }
}
BENCHMARK(BM_SalesByProductMonth)->Unit(benchmark::kMillisecond);

void BM_SalesByDepartmentMonth(benchmark::State& state) {
  RecordStore store(*Shared().dm);
  for (auto _ : state) {
    std::vector<SalesRow> rows;
    if (store.SalesByDepartment(kMac, kFrom, kTo, rows) <= 0) state.SkipWithError("no sales in the month");
    benchmark::DoNotOptimize(rows.size());
  }
}
BENCHMARK(BM_SalesByDepartmentMonth)->Unit(benchmark::kMillisecond);

// The program's start on the ten years: the main database opened, checked
// page by page and brought up to the table definitions.
void BM_StartWithQuickCheck(benchmark::State& state) {
  const std::string root = Shared().dir.Path().string() + "/";
  for (auto _ : state) {
    NoPrompts prompts;
    TDm_Tax dm(root, prompts);
    if (dm.DataModuleCreate() != db::kDbOk) state.SkipWithError("the start failed");
  }
}
BENCHMARK(BM_StartWithQuickCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers the login dialog as soon as it is drawn, noting when that was.
class LoginShown : public ui::UiScript {
 public:
  LoginShown() : m_previous(ui::InstallUiScript(this)) {}
  ~LoginShown() override { ui::InstallUiScript(m_previous); }
  ui::Answer AnswerMessage(const ui::MessageRequest&) override { return ui::Answer::Cancel; }
  int RunForm(QDialog& form) override {
    form.show();
    QApplication::processEvents();
    shownAt = std::chrono::steady_clock::now();
    isShown = form.objectName() == "Frm_UserLogin";
    return QDialog::Rejected;
  }
  std::chrono::steady_clock::time_point shownAt;
  bool isShown = false;

 private:
  ui::UiScript* m_previous;
};

// The program's start up to its login dialog drawn: the data module (a new
// database made on a fresh data root; on the ten years the file opened and
// read with its key while its check runs apart), the services, the main
// window and the login with its operators. Argument 0: a fresh data root
// each time; 1: the ten years.
void BM_StartToLogin(benchmark::State& state) {
  const bool isTenYears = state.range(0) == 1;
  for (auto _ : state) {
    std::optional<k7test::TempDir> fresh;
    std::string root;
    if (isTenYears) {
      root = Shared().dir.Path().string() + "/";
    } else {
      fresh.emplace();
      root = fresh->Path().string() + "/";
    }
    ::setenv("K7_DATA_ROOT", root.c_str(), 1);
    LoginShown login;
    const auto start = std::chrono::steady_clock::now();
    {
      ui::UiDataPrompts prompts;
      TDm_Tax dm(root, prompts);
      if (dm.StartDataModule() != db::kDbOk) {
        state.SkipWithError("the start failed");
        break;
      }
      SessionState session;
      DeskServices services(dm, session, root);
      TFrm_Main frmMain(services);
      frmMain.show();
      frmMain.hide();
    }
    if (!login.isShown) {
      state.SkipWithError("no login dialog");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(login.shownAt - start).count());
  }
}
BENCHMARK(BM_StartToLogin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
