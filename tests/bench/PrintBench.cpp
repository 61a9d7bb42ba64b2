// The first invoice a process prints to the PDF printer against its second,
// under a font configuration with only the Noto CJK faces and one with only
// WenQuanYi. Every iteration is a fresh process of this program (the font
// database, the faces worked out and a copy registered all live as long as
// the process): it opens the workstation's database with a staged general
// invoice and prints it twice, timing each print, the first from the
// application's start. The iteration's time is the first print's; the
// second's is the counter "second_ms".
//
// Rows: what the user's cache holds when the process starts (nothing yet: the
// first session after the set-up or after the faces were updated; the copies
// an earlier session kept), and whether the process works the faces out
// while the login waits, as the workstation does (the wait is then the time
// the faces took, counter "faces_ms", and the first print comes after it).
// fontconfig's own cache is filled before the first iteration, as the
// packages' set-up leaves it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "NoPrompts.h"
#include "TempDir.h"
#include "data/dmMain.h"
#include "print/PrinterFunc.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrintFaces.h"
#include "text/Gbk.h"

namespace {

namespace fs = std::filesystem;

// --- The child: one process, two prints.

bool StageInvoice(desk::TDm_Tax& dm) {
  using base::text::Gbk;
  const bool isHeadOk =
      dm.ExeSQL("DELETE FROM TempInvoice") >= 0 && dm.ExeSQL("DELETE FROM TempInvoice_Dtl") >= 0 &&
      dm.ExeSQL(
          "INSERT INTO TempInvoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Customer, Comp_Name, Tax_NO, "
          "MAC_NO, Invoice_Money, Trans_Money, Check_Code, UserName, Memo1, CustomerID, String9, payee, "
          "Trade_Type) VALUES ('012345678901', '00001234', 1, '2024-05-06 14:30:00', ?, ?, '310101123456789', "
          "'0000112233445566', 12550, ?, '12345678901234567890', ?, ?, ?, ?, ?, 3)",
          {Gbk("北京某某商贸有限公司"), Gbk("上海示例餐饮有限公司"), Gbk("壹佰贰拾伍元伍角"), Gbk("张三"), Gbk("午餐"),
           Gbk("餐饮"), Gbk("服务业"), Gbk("王收款")}) >= 0;
  if (!isHeadOk) return false;
  struct Line {
    const char* name;
    const char* unit;
    double quantity;
    double price;
    int64_t moneyFen;
  };
  const Line lines[] = {{"餐费", "份", 2.5, 40, 10000}, {"饮料", "瓶", 3, 8.5, 2550}, {"(以下空白)", "", 0, 0, 0}};
  int64_t no = 0;
  for (const Line& l : lines) {
    if (dm.ExeSQL("INSERT INTO TempInvoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Unit, "
                  "Item_Num, Item_Price, Item_Money) VALUES ('012345678901', '00001234', 1, ?, ?, ?, ?, ?, ?)",
                  {no++, Gbk(l.name), Gbk(l.unit), l.quantity, l.price, l.moneyFen}) < 0) {
      return false;
    }
  }
  return true;
}

// Prints "<faces ms> <first ms> <second ms>" on success.
int RunChild(int argc, char** argv, bool isAhead) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  std::unique_ptr<desk::ui::PrintFacesAhead> ahead;
  if (isAhead) ahead = std::make_unique<desk::ui::PrintFacesAhead>();
  k7test::TempDir dir;
  k7test::NoPrompts prompts;
  desk::TDm_Tax dm(dir.Path().string() + "/", prompts);
  if (dm.DataModuleCreate() != desk::db::kDbOk || !StageInvoice(dm)) return 2;
  // The login: the clerk types the password while the faces are worked
  // out; "faces_ms" is the time from the start until they are ready.
  double facesMs = 0;
  if (isAhead) {
    desk::ui::PrintFaces();
    facesMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
  }
  const desk::PageJobOptions options{.curTradeType = 3, .isTestInvoiceMode = true};
  double ms[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    QElapsedTimer print;
    print.start();
    const QString pdf = QString::fromStdString(dir.File("invoice" + std::to_string(n) + ".pdf"));
    if (desk::ui::WriteInvoicePdf(dm, 3, options, pdf) != desk::PrintResult::Ok) return 3;
    ms[n] = static_cast<double>(print.nsecsElapsed()) / 1e6;
    // K7_BENCH_PDF_DIR keeps the prints to look at.
    if (const QString keep = qEnvironmentVariable("K7_BENCH_PDF_DIR"); !keep.isEmpty())
      QFile::copy(pdf, keep + "/invoice" + QString::number(n) + ".pdf");
  }
  std::printf("%.3f %.3f %.3f\n", facesMs, ms[0], ms[1]);
  return 0;
}

// --- The benchmark: a child per iteration.

std::string SelfPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// A fontconfig configuration of `dir` alone, its cache in `cacheDir`.
bool WriteFontConfig(const std::string& path, const std::string& dir, const std::string& cacheDir) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n  <dir>" +
      QString::fromStdString(dir).toHtmlEscaped() + "</dir>\n  <cachedir>" +
      QString::fromStdString(cacheDir).toHtmlEscaped() + "</cachedir>\n</fontconfig>\n";
  return file.write(conf.toUtf8()) > 0;
}

struct ChildTimes {
  double facesMs = 0, firstMs = 0, secondMs = 0;
};

bool RunOnce(const std::string& fontConf, const std::string& userCache, bool isAhead, ChildTimes& times) {
  const std::string command = "FONTCONFIG_FILE='" + fontConf + "' XDG_CACHE_HOME='" + userCache +
                              "' QT_QPA_PLATFORM=offscreen '" + SelfPath() + "' " +
                              (isAhead ? "--child-ahead" : "--child") + " 2>/dev/null";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return false;
  return std::fscanf(pipe.get(), "%lf %lf %lf", &times.facesMs, &times.firstMs, &times.secondMs) == 3;
}

enum class Kept { Nothing, Copies };

void BM_FirstPrintOfProcess(benchmark::State& state, const char* fontDir, Kept kept, bool isAhead) {
  if (*fontDir == '\0') {
    state.SkipWithError("the faces are not installed here");
    return;
  }
  k7test::TempDir dir;
  const std::string conf = dir.File("fonts.conf");
  if (!WriteFontConfig(conf, fontDir, dir.File("fontconfig-cache"))) {
    state.SkipWithError("the font configuration could not be written");
    return;
  }
  // fontconfig's cache as the set-up leaves it, and the copies a session
  // before kept.
  ChildTimes times;
  if (!RunOnce(conf, dir.File("user-cache"), false, times)) {
    state.SkipWithError("the print did not run");
    return;
  }
  double faces = 0, second = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::string userCache = kept == Kept::Copies ? dir.File("user-cache") : dir.File("fresh-cache");
    std::error_code ec;
    if (kept == Kept::Nothing) fs::remove_all(userCache, ec);
    if (!RunOnce(conf, userCache, isAhead, times)) {
      state.SkipWithError("the print did not run");
      return;
    }
    state.SetIterationTime(times.firstMs / 1000.0);
    faces += times.facesMs;
    second += times.secondMs;
    ++runs;
  }
  if (runs > 0) {
    state.counters["second_ms"] = second / runs;
    if (isAhead) state.counters["faces_ms"] = faces / runs;
  }
}

BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, noto_nothing_kept, K7_NOTO_CJK_DIR, Kept::Nothing, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, noto_copies_kept, K7_NOTO_CJK_DIR, Kept::Copies, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, noto_copies_kept_faces_at_login, K7_NOTO_CJK_DIR, Kept::Copies, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, noto_nothing_kept_faces_at_login, K7_NOTO_CJK_DIR, Kept::Nothing, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, wqy, K7_WQY_DIR, Kept::Nothing, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPrintOfProcess, wqy_faces_at_login, K7_WQY_DIR, Kept::Nothing, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--child" || std::string(argv[1]) == "--child-ahead")) {
    qputenv("K7_HOST_CLOCK_FIXED", "1");
    return RunChild(argc, argv, std::string(argv[1]) == "--child-ahead");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
