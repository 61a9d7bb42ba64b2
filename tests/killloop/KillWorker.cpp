// One of the workstation's writing actions over and over on a data root, with
// every box answered and nothing printed, until it is killed; and the check
// of what a killed run left, run as the next start.
//
//   k7killworker issue|read|backup|restore|compact [n] runs the action n
//                                                      times (issue: 2, else
//                                                      until killed), after
//                                                      "ready" on stdout
//   k7killworker check <action>                         the next start
//
// The data root is $K7_DATA_ROOT, the collector the one $K7_COM1 names (the
// collector simulator on a pseudo-terminal); the card's backup database is
// bk/TAXBk.db and the archives go to backups/ below the data root. The check
// answers 0 when both databases pass the integrity check, every invoice the
// collector issued is in both once, nothing else is stored and, after one
// more run of the action, no work file is left; else 1 with the reasons on
// stderr.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BoxRecorder.h"
#include "K7K8Link.h"
#include "UpdateKit.h"
#include "backup/BackupFlow.h"
#include "backup/ScratchDir.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "operations/MainWindowFlow.h"
#include "platform/Platform.h"
#include "records/RecordDtlFlow.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"
#include "time/DateTime.h"

using base::platform::ProgramDir;

namespace {

namespace fs = std::filesystem;
using namespace desk;
using base::text::Gbk;
using base::text::GbkToUtf8;

void Say(const std::string& gbk) { std::fprintf(stderr, "k7killworker: %s\n", GbkToUtf8(gbk).c_str()); }

class Prompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void Warn(const std::string& text, const std::string&) override { Say(text); }
};

class Boxes : public SessionUi {
 public:
  void Box(const std::string& text, const std::string&, BoxIcon icon) override {
    if (icon != BoxIcon::Information) Say(text);
  }
  bool Ask(const std::string&, const std::string&) override { return true; }
  bool ShowForm(SessionForm) override { return true; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

class Env : public DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return true; }
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  bool Preview(const IssuedInvoice&) override { return true; }
  int Print(const IssuedInvoice& invoice) override {
    printed.push_back(invoice.InvNo);
    return 0;
  }
  void ResetForm() override {}
  void SyncRollsAndManage() override {}

  // What the clerk would have seen and got: the boxes, and the numbers printed.
  std::vector<std::string> messages;
  std::vector<std::string> printed;

 private:
  // Asked whether to print an invoice whose paper may have come out, the
  // clerk answers Yes: no paper ever comes out here.
  k7test::BoxRecorder m_boxes{[this](const std::string& utf8) {
                                std::fprintf(stderr, "k7killworker: %s\n", utf8.c_str());
                                messages.push_back(utf8);
                              },
                              true};
};

class RecordsBoxes : public RecordsUi {
 public:
  void Box(const std::string& text, const std::string&, BoxIcon icon) override {
    if (icon != BoxIcon::Information) Say(text);
  }
  bool Ask(const std::string&, const std::string&) override { return true; }
  void SetBusy(bool) override {}
  void ShowReport(const print::ReportLayout&, const std::string&, const std::string&) override {}
  void ShowInvoicePreview(int) override {}
  void PrintRoll(const RollPrinterValues&, bool) override {}
};

class BackupBoxes : public BackupUi {
 public:
  void Box(const std::string& text, const std::string&, BoxIcon icon) override {
    if (icon != BoxIcon::Information) Say(text);
  }
  bool Ask(const std::string&, const std::string&) override { return true; }
  void Progress(int) override {}
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

// The workstation as a start leaves it: both databases, the collector
// connected and its data loaded.
struct Desk {
  std::string root = ProgramDir();
  Prompts prompts;
  TDm_Tax dm{root, prompts};
  SessionState state;
  Boxes boxes;
  InvoiceStore store{dm, boxes};
  SessionReadBack readBack{store, state};
  CollectorSession session{dm, state, boxes, &readBack};
  InvoiceUploader noUpload;

  std::string BackupDb() const { return root + "bk/" + kBackupDbFile; }
  std::string Archives() const { return root + "backups"; }

  bool Open() {
    if (dm.DataModuleCreate() != db::kDbOk) {
      Say(dm.ErrorText());
      return false;
    }
    return dm.ConnectBackupDb(BackupDb()) == db::kDbOk;
  }

  bool Start() {
    // As the workstation's start: what a restore killed after its rename
    // left goes before the main database is opened.
    BackupFlow::RemoveRestoreLeftovers(dm.DbPath());
    if (!Open()) return false;
    SetCommType(0);
    if (!InitReader(1)) return false;
    SetTimeOut(5000);
    // A killed run may have left half an exchange on the line.
    int status = -1;
    for (int i = 0; i < 5 && status != 0; ++i) status = Handshake();
    if (status != 0) return false;
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    state.taxpayer.InvLineCount = 6;
    if (!LoadUserInfoAndTaxItems(dm, true, [](const std::string& text) { Say(text); })) return false;
    if (!session.LoadUserMacInfo() || session.SyncInvoiceRolls() != 0) return false;
    session.LoadCurInvNo();
    return session.RebuildMainInvoiceArea() == 0 && session.LoadCurInvNo();
  }

  // The invoice in doubt a killed run left, settled as the login does; what
  // the settling showed and printed goes to `seen` when given.
  bool Settle(Env* seen = nullptr) {
    Env own(dm, session, store, boxes, root);
    Env& env = seen != nullptr ? *seen : own;
    PendingIssue pending;
    if (!env.LoadPendingIssue(pending)) return true;
    IssueSequence sequence(state, env, noUpload);
    return sequence.SettlePending() != IssueOutcome::Pending;
  }

  bool Issue() {
    dm.OpenSQL("Select TaxItemIndex From Tax_Item");
    IssueInput in;
    in.Payer = Gbk("北河市某某餐饮有限公司");
    in.Drawer = Gbk("张三");
    for (int n = 0; n < 2; ++n) {
      IssueLineInput line;
      line.ItemText = Gbk("餐费");
      line.ItemSelected = true;
      line.NumText = "2";
      line.PriceText = "25.50";
      line.MoneyText = "51.00";
      line.TaxItemIndex = db::AsText(dm.Run_Query.At(0, 0));
      in.Lines.push_back(line);
    }
    Env env(dm, session, store, boxes, root);
    IssueSequence sequence(state, env, noUpload);
    const IssueOutcome outcome = sequence.Run(in);
    return outcome == IssueOutcome::Issued || outcome == IssueOutcome::Settled;
  }

  // The collector's current number; -1 when it has none.
  long long CurrentNo() const {
    const std::string& no = state.invoice.CurInvNo;
    return base::text::IsDigitNumber(no) && no.size() < 12 ? std::stoll(no) : -1;
  }

  // Every invoice the collector issued from the roll in use, by its number.
  bool CollectorInvoices(TInvDatas& list) {
    const std::string code = state.invoice.CurInvCode;
    const long long current = CurrentNo();
    if (current < 0) return false;
    if (current <= 501) return true;
    SetTimeOut(60000);
    return GetInvByNo("501", std::to_string(current - 1), code, list) == 0;
  }

  bool ReadNumbers() {
    RecordsBoxes ui;
    RecordDtlFlow flow(dm, state, session, ui);
    RecordRange range;
    range.isByNumbers = true;
    range.startNo = "501";
    const long long current = CurrentNo();
    if (current < 0) return false;
    if (current <= 502) return Issue();
    range.endNo = std::to_string(current - 1);
    range.invCode = state.invoice.CurInvCode;
    return flow.Read(range).isOk;
  }

  bool Run(const std::string& action) {
    BackupBoxes ui;
    BackupFlow flow(dm, ui, root + "bk");
    if (action == "issue") return Issue();
    if (action == "read") return ReadNumbers();
    if (action == "backup") return flow.Backup(Archives(), "Backup");
    if (action == "restore") {
      const bool isDone = flow.Restore(Archives() + "/Restore.ZIP");
      // The program would end here; the next start opens the restored file.
      dm.CloseBackupDb();
      dm.ADOConnect().Close();
      return isDone && Open();
    }
    if (action == "compact") {
      TDateTime today = 0;
      base::time::EncodeDate(2026, 1, 1, today);
      return flow.DoDataMaintenance(MaintenanceKind::Compact, today, today);
    }
    if (action == "archive") return flow.Backup(Archives(), "Restore");
    return false;
  }
};

using Key = std::tuple<std::string, std::string, int64_t>;

std::map<Key, int> StoredKeys(db::Database& conn) {
  std::map<Key, int> keys;
  db::RowSet rows;
  conn.Query("Select Inv_No, Invoice_NO, Invoice_Type From Invoice", {}, rows);
  for (size_t i = 0; i < rows.RowCount(); ++i) {
    ++keys[{db::AsText(rows.At(i, size_t{0})), db::AsText(rows.At(i, size_t{1})), db::AsInt(rows.At(i, size_t{2}))}];
  }
  return keys;
}

int Check(const std::string& action) {
  Desk desk;
  std::vector<std::string> problems;
  auto fail = [&](const std::string& text) { problems.push_back(text); };
  // Work files and folders ("~…"), and a rollback journal beside the main
  // database, which no connection of ours keeps once it is closed.
  auto workFiles = [&](bool isReported) {
    int found = 0;
    for (const std::string& dir : {desk.root + "DB", desk.root + "bk", desk.Archives()}) {
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool isJournal = name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0;
        if (name.rfind("~", 0) != 0 && !isJournal) continue;
        ++found;
        if (isReported) fail("left over: " + dir + "/" + name);
      }
    }
    return found;
  };
  // What the kill left, before the start removes any of it.
  const int leftBefore = workFiles(false);
  if (!desk.Start()) {
    std::fprintf(stderr, "k7killworker: the start failed\n");
    return 1;
  }
  for (db::Database* conn : {&desk.dm.ADOConnect(), &desk.dm.BkConnection()}) {
    db::RowSet rows;
    if (conn->Query("PRAGMA integrity_check", {}, rows) != 1 || db::AsText(rows.At(0, 0)) != "ok") {
      fail("integrity check of " + conn->Path() + ": " + db::AsText(rows.At(0, 0)));
    }
  }
  // What the kill left, before anything mends it.
  PendingIssue pending;
  const bool wasInDoubt = LoadPendingIssue(desk.dm.ADOConnect(), pending);
  int backupLacked = 0;
  {
    const std::map<Key, int> backup = StoredKeys(desk.dm.BkConnection());
    for (const auto& [key, count] : StoredKeys(desk.dm.ADOConnect())) backupLacked += backup.count(key) ? 0 : 1;
  }
  // Where the kill left the invoice in doubt, before the settling.
  std::string whereStored;
  if (wasInDoubt) {
    const Key key{base::text::LastTwelve(pending.InvCode), pending.InvNo, 1};
    const bool isInMain = StoredKeys(desk.dm.ADOConnect()).count(key) > 0;
    const bool isInBackup = StoredKeys(desk.dm.BkConnection()).count(key) > 0;
    whereStored = isInMain && isInBackup ? " (stored in both)"
                  : isInMain             ? " (stored in the main only)"
                  : isInBackup           ? " (stored in the backup only)"
                                         : " (stored in neither)";
  }
  const PendingIssue doubted = pending;
  Env seen(desk.dm, desk.session, desk.store, desk.boxes, desk.root);
  if (!desk.Settle(&seen)) fail("the invoice in doubt is not settled");
  if (LoadPendingIssue(desk.dm.ADOConnect(), pending)) fail("an invoice is still pending");
  // The next run of the action, which removes what the killed one left.
  if (action == "backup" || action == "restore" || action == "compact") {
    if (!desk.Run(action)) fail("the next " + action + " failed");
  }
  workFiles(true);
  TInvDatas issued;
  if (!desk.CollectorInvoices(issued)) fail("the collector's invoices cannot be read");
  std::map<Key, int> expected;
  for (const TInvPrtData& r : issued.Items) {
    const std::string kind = base::text::TrimBlanks(r.InvKind);
    ++expected[{base::text::LastTwelve(r.InvCode), base::text::PadStr(base::text::TrimBlanks(r.InvNo), "0", "L", 8),
                base::text::IsDigitNumber(kind) ? std::stoll(kind) : -1}];
  }
  // An invoice in doubt the collector issued ends with one box naming it and
  // one print, unless its record says it was printed; any other prints none.
  bool isDoubtedIssued = false;
  for (const TInvPrtData& r : issued.Items) {
    isDoubtedIssued |= wasInDoubt && base::text::LastTwelve(r.InvCode) == base::text::LastTwelve(doubted.InvCode) &&
                       base::text::PadStr(base::text::TrimBlanks(r.InvNo), "0", "L", 8) == doubted.InvNo &&
                       base::text::TrimBlanks(r.InvKind) != "03" && base::text::TrimBlanks(r.InvKind) != "3";
  }
  const size_t printsDue = isDoubtedIssued && !doubted.Printed ? 1 : 0;
  if (seen.printed.size() != printsDue)
    fail("the settling printed " + std::to_string(seen.printed.size()) + " times, not " + std::to_string(printsDue));
  if (printsDue != 0) {
    int naming = 0;
    for (const std::string& m : seen.messages) naming += m.find(doubted.InvNo) != std::string::npos ? 1 : 0;
    if (naming != 1) fail(std::to_string(naming) + " boxes name the invoice " + doubted.InvNo);
  }
  for (db::Database* conn : {&desk.dm.ADOConnect(), &desk.dm.BkConnection()}) {
    const std::map<Key, int> stored = StoredKeys(*conn);
    for (const auto& [key, count] : stored) {
      if (count != 1) fail(conn->Path() + ": " + std::get<1>(key) + " stored " + std::to_string(count) + " times");
      if (!expected.count(key)) fail(conn->Path() + ": " + std::get<1>(key) + " is not on the collector");
    }
    for (const auto& [key, count] : expected) {
      if (!stored.count(key)) fail(conn->Path() + ": " + std::get<1>(key) + " is missing");
    }
  }
  for (const std::string& p : problems) std::fprintf(stderr, "k7killworker: %s\n", p.c_str());
  std::printf(
      "%s: %zu invoices on the collector; left by the kill: %s%s, %d missing from the backup database, "
      "%d work files; the settling printed %zu; %s\n",
      action.c_str(), issued.Items.size(), wasInDoubt ? "an invoice in doubt" : "nothing in doubt", whereStored.c_str(),
      backupLacked, leftBefore, seen.printed.size(), problems.empty() ? "ok" : "FAILED");
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: k7killworker issue|read|backup|restore|compact|archive | check <action>\n");
    return 2;
  }
  const std::string action = argv[1];
  // The data root's lock, held as the workstation holds it: a restore and a
  // compaction replace a database only under it, and a kill lets it go.
  base::kit::DeskLock lock;
  if (!lock.Acquire(ProgramDir())) {
    std::fprintf(stderr, "k7killworker: the data root's lock is held by another process\n");
    return 2;
  }
  if (action == "check") return Check(argc > 2 ? argv[2] : "");
  Desk desk;
  if (!desk.Start() || !desk.Settle()) return 1;
  if (action == "archive") return desk.Run(action) ? 0 : 1;
  // The start is over: the killing script picks its moment from here.
  std::printf("ready\n");
  std::fflush(stdout);
  // Until killed, or a run fails; two invoices a run unless told, so that
  // the roll in use lasts the loop.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : action == "issue" ? 2 : 1000;
  for (int round = 0; round < rounds; ++round) {
    if (!desk.Run(action)) return 1;
  }
  return 0;
}
