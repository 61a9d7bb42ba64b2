// What the workstation's database must sustain: a year of heavy issuing
// stored invoice by invoice, each with its lines in one transaction, and the
// date-range query the record forms run over it.
//
// Each workload runs three ways in the same run: the workstation's own
// database (encrypted, every commit synced), the same with the commits only
// as durable as a program crash asks (synchronous=NORMAL), and a plain
// unencrypted SQLite file with every commit synced. The first against the
// second is the price of durability, the first against the third the price
// of the cipher.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "data/Schema.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

constexpr int kInvoices = 100000;
constexpr int kLinesPerInvoice = 6;
constexpr int kInvoicesPerDay = 300;  // 100,000 invoices over about eleven months

class NoPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

constexpr char kInsertInvoice[] =
    "INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Tax_NO, Comp_Name, MAC_NO, Trade_Type, Customer, "
    "Invoice_Date, Invoice_Money, Trans_Money, Check_Code, UserDTLNO, UserName, payee) "
    "VALUES (?, ?, 1, ?, ?, ?, 5, ?, ?, ?, ?, ?, '0000', ?, ?)";
constexpr char kInsertLine[] =
    "INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemTaxIndex, Product_NO, ItemCName, "
    "Item_Unit, Item_Num, Item_Price, Item_Money, Invoice_Date) VALUES (?, ?, 1, ?, '1', ?, ?, ?, ?, ?, ?, ?)";

std::string IssueDate(int i) {
  const int day = i / kInvoicesPerDay;  // days since 2026-01-01, months of 28 days keep it simple
  char buf[32];
  std::snprintf(buf, sizeof buf, "2026-%02d-%02d %02d:%02d:%02d", 1 + day / 28, 1 + day % 28, 8 + (i % 600) / 60,
                i % 60, (i * 7) % 60);
  return buf;
}

// A shop's texts: one seller and drawer, a few hundred customers, a
// catalogue of fifty items.
constexpr int kCustomers = 500;
constexpr int kItems = 50;

struct Texts {
  std::string company = k7text::Gbk("某某商贸有限公司");
  std::vector<std::string> customers;
  std::string words = k7text::Gbk("壹佰贰拾叁元肆角伍分");
  std::string drawer = k7text::Gbk("开票人");
  std::vector<std::string> items;
  std::string unit = k7text::Gbk("个");
  Texts() {
    for (int i = 0; i < kCustomers; ++i) customers.push_back(k7text::Gbk("购货单位") + std::to_string(i));
    for (int i = 0; i < kItems; ++i) items.push_back(k7text::Gbk("办公用品") + std::to_string(i));
  }
};

// One invoice with its lines, all or nothing (inside a batch when one is open).
bool StoreInvoice(db::Database& conn, const Texts& t, int i) {
  db::Transaction tx(conn);
  char number[16];
  std::snprintf(number, sizeof number, "%08d", i + 1);
  const std::string date = IssueDate(i);
  const std::string code = "144000000001";
  if (conn.Exec(kInsertInvoice, {code, std::string(number), std::string("440100000000001"), t.company,
                                 std::string("000000000001"), t.customers[static_cast<size_t>(i % kCustomers)], date,
                                 int64_t{12345}, t.words, std::string("12345678901234567890"), t.drawer, t.drawer}) !=
      1) {
    return false;
  }
  for (int line = 1; line <= kLinesPerInvoice; ++line) {
    if (conn.Exec(kInsertLine, {code, std::string(number), int64_t{line}, std::string("000123"),
                                t.items[static_cast<size_t>((i + line) % kItems)], t.unit, 2.0, 10.2875, int64_t{2058},
                                date}) != 1) {
      return false;
    }
  }
  return tx.Commit() == db::kDbOk;
}

enum Engine : int64_t { kWorkstation = 0, kNormalSync = 1, kPlainSqlite = 2 };

const char* EngineLabel(int64_t engine) {
  switch (engine) {
    case kNormalSync:
      return "cipher, synchronous=NORMAL";
    case kPlainSqlite:
      return "plain SQLite, synchronous=FULL";
    default:
      return "workstation: cipher, synchronous=FULL";
  }
}

// A fresh data root with its main database opened the asked way: the
// workstation's own (through its data module), the same with normal syncing,
// or a plain file made from the same table definitions without a key.
struct Workstation {
  k7test::TempDir dir;
  NoPrompts prompts;
  std::unique_ptr<TDm_Tax> dm;
  db::Database plain;
  bool isReady = false;
  std::string failure = "database not opened as asked";
  explicit Workstation(int64_t engine = kWorkstation) {
    if (engine == kPlainSqlite) {
      const std::string path = dir.File("Tax_DB.db");
      if (plain.OpenUnencrypted(path, true) != db::kDbOk) {
        failure = "plain file not opened: " + plain.LastError().text;
      } else if (db::CreateOrUpgrade(plain, db::MainTables()) != db::kDbOk) {
        failure = "tables not made";
      } else if (plain.Exec("PRAGMA synchronous=FULL", {}) < 0 || !Checkpoint()) {
        failure = "pragmas refused";
      } else if (!IsPlainFile(path)) {
        failure = "file is not plain";
      } else {
        isReady = true;
      }
      return;
    }
    dm = std::make_unique<TDm_Tax>(dir.Path().string(), prompts);
    if (dm->DataModuleCreate() != db::kDbOk) return;
    if (engine == kNormalSync && dm->ADOConnect().Exec("PRAGMA synchronous=NORMAL", {}) < 0) return;
    isReady = true;
  }
  db::Database& Conn() { return dm ? dm->ADOConnect() : plain; }
  void Close() {
    dm.reset();
    plain.Close();
  }
  // The tables made so far go from the log into the file, whose head then
  // tells whether it is encrypted.
  bool Checkpoint() {
    db::RowSet rows;
    return plain.Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows) >= 0;
  }
  static bool IsPlainFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[16] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::string(head, 15) == "SQLite format 3";
  }
};

void BM_StoreInvoices(benchmark::State& state) {
  Texts texts;
  state.SetLabel(EngineLabel(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Workstation ws(state.range(0));
    if (!ws.isReady) {
      state.SkipWithError(ws.failure.c_str());
      return;
    }
    state.ResumeTiming();
    for (int i = 0; i < kInvoices; ++i) {
      if (!StoreInvoice(ws.Conn(), texts, i)) {
        state.SkipWithError("invoice not stored");
        return;
      }
    }
    state.PauseTiming();
    ws.Close();
    state.ResumeTiming();
  }
  state.counters["invoices/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kInvoices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreInvoices)
    ->Arg(kWorkstation)
    ->Arg(kNormalSync)
    ->Arg(kPlainSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The same invoices arriving many at once (read back from the collector,
// restored): each batch is one transaction around the invoices' own.
void BM_StoreInvoicesInBatches(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  Texts texts;
  state.SetLabel(EngineLabel(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    Workstation ws(state.range(1));
    if (!ws.isReady) {
      state.SkipWithError(ws.failure.c_str());
      return;
    }
    state.ResumeTiming();
    for (int i = 0; i < kInvoices; i += batch) {
      db::Transaction tx(ws.Conn());
      for (int k = i; k < i + batch && k < kInvoices; ++k) {
        if (!StoreInvoice(ws.Conn(), texts, k)) {
          state.SkipWithError("invoice not stored");
          return;
        }
      }
      if (tx.Commit() != db::kDbOk) {
        state.SkipWithError("batch not committed");
        return;
      }
    }
    state.PauseTiming();
    ws.Close();
    state.ResumeTiming();
  }
  state.counters["invoices/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kInvoices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreInvoicesInBatches)
    ->Args({100, kWorkstation})
    ->Args({100, kNormalSync})
    ->Args({100, kPlainSqlite})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_QueryOneMonth(benchmark::State& state) {
  static Workstation ws;
  static const bool isFilled = [] {
    Texts texts;
    for (int i = 0; i < kInvoices; ++i) {
      if (!StoreInvoice(ws.Conn(), texts, i)) return false;
    }
    return true;
  }();
  if (!isFilled) {
    state.SkipWithError("invoices not stored");
    return;
  }
  db::RowSet rows;
  for (auto _ : state) {
    int n = ws.dm->OpenQ_Invoice("Invoice_Date >= ? AND Invoice_Date < ? ORDER BY Invoice_Date",
                                 {std::string("2026-03-01"), std::string("2026-04-01")}, rows);
    if (n <= 0) {
      state.SkipWithError("query failed");
      return;
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["rows"] = static_cast<double>(rows.RowCount());
}
BENCHMARK(BM_QueryOneMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
