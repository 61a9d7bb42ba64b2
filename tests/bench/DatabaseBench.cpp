// What the workstation's database must sustain: a year of heavy issuing
// stored invoice by invoice, each with its lines in one transaction, and the
// date-range query the record forms run over it.
//
// Each workload runs five ways in the same run:
// - the workstation: the invoice store's own code (InvoiceStore, as the
//   read-back and the download store invoices) on the workstation's own
//   database, encrypted, every commit synced (synchronous=FULL);
// - the same store code on an unencrypted file, synced alike;
// - hand-written statements, the fewest a store could do, on the encrypted
//   database, synced alike,
// - the same with the commits only as durable as a program crash asks
//   (synchronous=NORMAL),
// - and the hand-written statements on a plain unencrypted SQLite file,
//   synced at every commit.
// The store's code on the plain file against the hand-written statements
// there is the price of the store's own code; the workstation against the
// store's code on the plain file the price of the cipher; FULL against
// NORMAL the price of durability.
//
// K7_BENCH_INVOICES in the environment sets the number of invoices stored
// (100,000 unless given), for a machine shared with other work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "time/DateTime.h"
#include "data/InvoiceStore.h"
#include "data/Schema.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

int InvoiceCount() {
  const char* text = std::getenv("K7_BENCH_INVOICES");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 100000;
}
const int kInvoices = InvoiceCount();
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
  std::string company = base::text::Gbk("某某商贸有限公司");
  std::vector<std::string> customers;
  std::string words = base::text::Gbk("壹佰贰拾叁元肆角伍分");
  std::string drawer = base::text::Gbk("开票人");
  std::vector<std::string> items;
  std::string unit = base::text::Gbk("个");
  Texts() {
    for (int i = 0; i < kCustomers; ++i) customers.push_back(base::text::Gbk("购货单位") + std::to_string(i));
    for (int i = 0; i < kItems; ++i) items.push_back(base::text::Gbk("办公用品") + std::to_string(i));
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

enum Engine : int64_t { kWorkstation = 0, kStorePlain = 1, kHandCipher = 2, kNormalSync = 3, kPlainSqlite = 4 };

const char* EngineLabel(int64_t engine) {
  switch (engine) {
    case kStorePlain:
      return "store's code, plain file, synchronous=FULL";
    case kHandCipher:
      return "hand-written, cipher, synchronous=FULL";
    case kNormalSync:
      return "hand-written, cipher, synchronous=NORMAL";
    case kPlainSqlite:
      return "hand-written, plain SQLite, synchronous=FULL";
    default:
      return "workstation: store's code, cipher, synchronous=FULL";
  }
}

bool IsStoreEngine(int64_t engine) { return engine == kWorkstation || engine == kStorePlain; }

// The same invoices as the collector answers them when read back: the
// records the store turns into rows. One record is kept and renumbered, so
// that the caller's share stays out of the figure.
struct Records {
  InvoiceIssuer issuer;
  TInvDatas list;
  const Texts& texts;
  Records(const Texts& t, int batch) : texts(t) {
    issuer.payeeName = t.drawer;
    issuer.macTime.MacNo = "000000000001";
    issuer.macTime.TaxNo = "440100000000001";
    issuer.macTime.CompName = t.company;
    TInvPrtData r;
    r.InvCode = "00000000144000000001";
    r.InvKind = "01";
    r.InvMoney = "12345";
    r.CheckCode = "12345678901234567890";
    r.OldInvNo = "0";
    r.TradeType = "5";
    r.LineCount = std::to_string(kLinesPerInvoice);
    r.UserDTLNO = "0000";
    r.UserName = t.drawer;
    for (int line = 1; line <= kLinesPerInvoice; ++line) {
      TInvoiceDTL l;
      l.NumDec = "2";
      l.ItemNum = "200";
      l.TaxItemIndex = "1";
      l.ItemMoney = "2058";
      l.ItemPrice = "1029";
      l.ProductNo = "000123";
      l.ItemUnit = t.unit;
      l.Discount = "0";
      r.Lines.push_back(l);
    }
    list.Items.assign(static_cast<size_t>(batch), r);
    list.Count = batch;
  }
  // Invoices first..first+count-1 (count no more than the batch).
  void Number(int first, int count) {
    list.Items.resize(static_cast<size_t>(count));
    list.Count = count;
    for (int k = 0; k < count; ++k) {
      const int i = first + k;
      TInvPrtData& r = list.Items[static_cast<size_t>(k)];
      char number[16];
      std::snprintf(number, sizeof number, "%08d", i + 1);
      r.InvNo = number;
      const int day = i / kInvoicesPerDay;
      base::time::EncodeDateTime(2026, 1 + day / 28, 1 + day % 28, 8 + (i % 600) / 60, i % 60, (i * 7) % 60,
                                 r.InvDateTime);
      r.Customer = texts.customers[static_cast<size_t>(i % kCustomers)];
      for (int line = 1; line <= kLinesPerInvoice; ++line) {
        r.Lines[static_cast<size_t>(line - 1)].ItemName = texts.items[static_cast<size_t>((i + line) % kItems)];
      }
    }
  }
};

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
    if (engine == kPlainSqlite || engine == kStorePlain) {
      // The store's code reaches its database through the data module: the
      // module's main connection is then the plain file.
      if (engine == kStorePlain) dm = std::make_unique<TDm_Tax>(dir.Path().string(), prompts);
      db::Database& conn = Conn();
      const std::string path = dir.File("Tax_DB.db");
      if (conn.OpenUnencrypted(path, true) != db::kDbOk) {
        failure = "plain file not opened: " + conn.LastError().text;
      } else if (db::CreateOrUpgrade(conn, db::MainTables()) != db::kDbOk) {
        failure = "tables not made";
      } else if (conn.Exec("PRAGMA synchronous=FULL", {}) < 0 || !Checkpoint()) {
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
    return Conn().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows) >= 0;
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
    if (IsStoreEngine(state.range(0))) {
      InvoiceStore store(*ws.dm);
      Records records(texts, 1);
      state.ResumeTiming();
      for (int i = 0; i < kInvoices; ++i) {
        records.Number(i, 1);
        if (store.SaveFromInvData(records.list, records.issuer) != 0) {
          state.SkipWithError(("invoice not stored: " + store.LastErrorText()).c_str());
          return;
        }
      }
    } else {
      state.ResumeTiming();
      for (int i = 0; i < kInvoices; ++i) {
        if (!StoreInvoice(ws.Conn(), texts, i)) {
          state.SkipWithError("invoice not stored");
          return;
        }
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
    ->Arg(kStorePlain)
    ->Arg(kHandCipher)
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
    const bool isStore = IsStoreEngine(state.range(1));
    std::unique_ptr<InvoiceStore> store = isStore ? std::make_unique<InvoiceStore>(*ws.dm) : nullptr;
    Records records(texts, batch);
    state.ResumeTiming();
    for (int i = 0; i < kInvoices; i += batch) {
      db::Transaction tx(ws.Conn());
      if (isStore) {
        records.Number(i, std::min(batch, kInvoices - i));
        if (store->SaveFromInvData(records.list, records.issuer) != 0) {
          state.SkipWithError(("invoice not stored: " + store->LastErrorText()).c_str());
          return;
        }
      } else {
        for (int k = i; k < i + batch && k < kInvoices; ++k) {
          if (!StoreInvoice(ws.Conn(), texts, k)) {
            state.SkipWithError("invoice not stored");
            return;
          }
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
    ->Args({100, kStorePlain})
    ->Args({100, kHandCipher})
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
