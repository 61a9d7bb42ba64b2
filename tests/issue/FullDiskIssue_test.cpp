// The issue of an invoice on a data root whose disk fills up under the
// running program: the workstation's own parts over a disk of their own (a
// small memory disk mounted in a user namespace, where the machine allows
// one), the collector simulator behind the fake HID bus.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoxRecorder.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "NoPrompts.h"
#include "ServerFaces.h"
#include "TempDir.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "operations/InvoiceUploadFlow.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;

class QuietSessionUi : public SessionUi {
 public:
  std::vector<std::string> boxes;  // UTF-8
  void Box(const std::string& text, const std::string&, BoxIcon) override {
    boxes.push_back(base::text::GbkToUtf8(text));
  }
  bool Ask(const std::string&, const std::string&) override { return true; }
  bool ShowForm(SessionForm) override { return true; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

// The entry form's environment without the screen: every box recorded, the
// preview confirmed, and each print a paper file in the data root, as the
// PDF printer writes it.
class PaperEnv : public DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return true; }
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  bool Preview(const IssuedInvoice&) override { return true; }
  int Print(const IssuedInvoice& invoice) override {
    std::ofstream paper(m_dataRoot + "PDF/" + invoice.InvNo + "-" + std::to_string(papers.size()) + ".pdf",
                        std::ios::binary);
    paper << std::string(16384, 'p');
    paper.flush();
    if (!paper) return 1;
    papers.push_back(invoice.InvNo);
    if (afterPrint) std::exchange(afterPrint, nullptr)();
    return 0;
  }
  void ResetForm() override {}
  void SyncRollsAndManage() override {}
  // The clerk's answer to a question.
  void SetAnswer(bool answer) { m_boxes.SetAnswer(answer); }
  // Online issuing: the upload follows each invoice.
  bool OnlineIssue() override { return online; }
  bool online = false;

  std::vector<std::string> boxes;   // UTF-8
  std::vector<std::string> papers;  // the number of each paper, in order
  std::function<void()> afterPrint;

 private:
  k7test::BoxRecorder m_boxes{[this](const std::string& utf8) { boxes.push_back(utf8); }};
};

// The child's findings: each expectation that failed, on stderr.
class Findings {
 public:
  void Expect(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "full disk: %s\n", what.c_str());
    m_failed = true;
  }
  bool Failed() const { return m_failed; }

 private:
  bool m_failed = false;
};

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += "[" + t + "] ";
  return all;
}

// Takes every byte the disk has left.
void FillDisk(const std::string& path) {
  std::ofstream fill(path, std::ios::binary);
  const std::string block(4096, 'f');
  while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

// Mounts a 16 MB disk of this process's own at `root` (in a user and mount
// namespace of its own) with the data root's PDF folder on it; false where
// no such disk can be made.
bool MountOwnDisk(const std::string& root) {
  const std::string uid = "0 " + std::to_string(::getuid()) + " 1";
  const std::string gid = "0 " + std::to_string(::getgid()) + " 1";
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << uid;
  std::ofstream("/proc/self/gid_map") << gid;
  if (::mount("none", root.c_str(), "tmpfs", 0, "size=16m") != 0) return false;
  std::filesystem::create_directories(root + "/PDF");
  return true;
}

// Runs `child` on a data root of its own in a child process: it passes when
// the child answers 0 and is skipped when it answers 77 (no disk of its own).
void ExpectChildHolds(int (*child)(const std::string& root)) {
  k7test::TempDir root;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(child(root.Path().string()));
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no disk of its own can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the findings above";
}

// The workstation on a data root at `root` on a disk of its own: 0 when
// every expectation held, 77 when no disk could be made, 1 otherwise.
int FullDiskChild(const std::string& root) {
  if (!MountOwnDisk(root)) return 77;
  k7test::DataRoot dataRoot(root);
  const std::string dir = root + "/";
  Findings f;

  k7sim::CollectorSim sim;
  auto bus = std::make_shared<k7sim::FakeHidBus>(sim);
  k7sim::PlugFakeHid(bus);
  k7test::NoPrompts prompts;
  TDm_Tax dm(dir, prompts);
  if (dm.DataModuleCreate() != db::kDbOk || dm.ConnectBackupDb(dir + "bk/TAXBk.db") != 0) return 1;
  SessionState state;
  QuietSessionUi ui;
  InvoiceStore store(dm, ui);
  SessionReadBack readBack(store, state);
  CollectorSession session(dm, state, ui, &readBack);
  if (SetCommType(1) != 0 || !InitReader(1)) return 1;
  CloseReader();
  SetTimeOut(5000);
  state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
  state.taxpayer.InvLineCount = 6;
  state.printer.RollPaperKind = 99;
  if (!LoadUserInfoAndTaxItems(dm, true, [](const std::string&) {})) return 1;
  if (!session.LoadUserMacInfo() || session.SyncInvoiceRolls() != 0 || session.RebuildMainInvoiceArea() != 0 ||
      !session.LoadCurInvNo())
    return 1;
  if (dm.OpenSQL("Select TaxItemIndex From Tax_Item") < 1) return 1;
  const std::string taxItem = db::AsText(dm.Run_Query.At(0, 0));
  auto sale = [&](const char* count, const char* money) {
    IssueInput in;
    in.Payer = Gbk("北河市某某餐饮有限公司");
    in.Drawer = Gbk("张三");
    IssueLineInput line;
    line.ItemText = Gbk("餐费");
    line.ItemSelected = true;
    line.NumText = count;
    line.PriceText = "25.50";
    line.MoneyText = money;
    line.TaxItemIndex = taxItem;
    in.Lines.push_back(line);
    return in;
  };
  InvoiceUploader none;
  PaperEnv env(dm, session, store, ui, dir);
  // A sale of `count` meals at 25.50.
  auto press = [&](const char* count) {
    const std::string money = std::to_string(std::stoi(count) * 2550 / 100) + "." + (count[0] % 2 ? "50" : "00");
    IssueInput in = sale(count, money.c_str());
    return IssueSequence(state, env, none).Run(in);
  };
  // The log of each database emptied, as a truncating checkpoint leaves it:
  // its next write needs room of its own, where a log of the same size as
  // before would take it in place.
  auto emptyLogs = [&] {
    db::RowSet rows;
    dm.ADOConnect().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
    dm.BkConnection().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
  };
  const std::string fill = root + "/fill";
  auto namesTheDisk = [&](const std::string& box) {
    return box.find("磁盘已满") != std::string::npos && box.find(root) != std::string::npos;
  };
  auto invoices = [&] { return dm.OpenSQL("Select * From Invoice"); };

  // The disk fills before the press: one box with the cause, nothing
  // issued; the press once there is room issues the sale, printed once.
  emptyLogs();
  FillDisk(fill);
  f.Expect(press("2") == IssueOutcome::Stopped, "the press on a full disk issues nothing");
  f.Expect(env.boxes.size() == 1 && namesTheDisk(env.boxes[0]), "one box names the full disk: " + Joined(env.boxes));
  f.Expect(env.papers.empty(), "no paper on a full disk");
  std::filesystem::remove(fill);
  f.Expect(press("2") == IssueOutcome::Issued, "the press with room issues the sale");
  f.Expect(env.boxes.size() == 1, "nothing more is said: " + Joined(env.boxes));
  f.Expect(env.papers == std::vector<std::string>{"00000501"}, "printed once: " + Joined(env.papers));
  f.Expect(invoices() == 1, "stored once");

  // The disk fills during the print: the record that cannot be closed is
  // told with the cause; the press while the disk is full says so again and
  // issues nothing; the press once there is room issues its sale and prints
  // no second paper of the first.
  env.afterPrint = [&] {
    emptyLogs();
    FillDisk(fill);
  };
  env.boxes.clear();
  press("3");
  f.Expect(env.boxes.size() == 1 && namesTheDisk(env.boxes[0]) &&
               env.boxes[0].find("未能清除待确认记录") != std::string::npos,
           "one box names the full disk the record met: " + Joined(env.boxes));
  f.Expect(press("4") == IssueOutcome::Pending, "the press while the record is held issues nothing");
  f.Expect(env.boxes.size() == 2 && namesTheDisk(env.boxes.back()), "told again: " + Joined(env.boxes));
  std::filesystem::remove(fill);
  f.Expect(press("4") == IssueOutcome::Issued, "the press with room issues its sale");
  f.Expect(env.boxes.size() == 2, "nothing more is said: " + Joined(env.boxes));
  f.Expect(env.papers == (std::vector<std::string>{"00000501", "00000502", "00000503"}),
           "each invoice printed once: " + Joined(env.papers));
  f.Expect(invoices() == 3, "each stored once");
  PendingIssue left;
  f.Expect(!LoadPendingIssue(dm.ADOConnect(), left), "no record is left");
  k7sim::PlugFakeHid(nullptr);
  return f.Failed() ? 1 : 0;
}

// What refuses to close the record of a printed invoice.
enum class HeldBy { Trigger, FullDisk };

// One start of the workstation on the data root at `dir`, against the
// collector simulator that runs for every start: both databases, the
// taxpayer's values and the rolls loaded as the login leaves them. The
// clerk answers `answer` to every question.
struct Start {
  Start(const std::string& dir, bool answer) : root(dir), env(dm, session, store, ui, dir) {
    env.SetAnswer(answer);
    isOpen = dm.DataModuleCreate() == db::kDbOk && dm.ConnectBackupDb(dir + "bk/TAXBk.db") == 0 &&
             SetCommType(1) == 0 && InitReader(1);
    if (!isOpen) return;
    CloseReader();
    SetTimeOut(5000);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    state.taxpayer.InvLineCount = 6;
    state.printer.RollPaperKind = 99;
    isOpen = LoadUserInfoAndTaxItems(dm, true, [](const std::string&) {}) && session.LoadUserMacInfo() &&
             session.SyncInvoiceRolls() == 0 && session.RebuildMainInvoiceArea() == 0 && session.LoadCurInvNo();
  }
  // The settling the login runs before anything else.
  IssueOutcome Settle() { return IssueSequence(state, env, none).SettlePending(); }
  IssueOutcome Press(const std::string& taxItem) {
    IssueInput in;
    in.Payer = Gbk("北河市某某餐饮有限公司");
    in.Drawer = Gbk("张三");
    IssueLineInput line;
    line.ItemText = Gbk("餐费");
    line.ItemSelected = true;
    line.NumText = "2";
    line.PriceText = "25.50";
    line.MoneyText = "51.00";
    line.TaxItemIndex = taxItem;
    in.Lines.push_back(line);
    return IssueSequence(state, env, *uploader).Run(in);
  }

  std::string root;
  k7test::NoPrompts prompts;
  TDm_Tax dm{root, prompts};
  SessionState state;
  QuietSessionUi ui;
  InvoiceStore store{dm, ui};
  SessionReadBack readBack{store, state};
  CollectorSession session{dm, state, ui, &readBack};
  InvoiceUploader none;
  InvoiceUploader* uploader = &none;
  PaperEnv env;
  bool isOpen = false;
};

// The upload after an issue, the disk filling just before it: the invoice is
// stored, printed and its record closed, and the upload stores it once more.
class FillingUploader : public InvoiceUploadFlow {
 public:
  FillingUploader(Start& run, TaxBusiness& business, ServerUi& ui, std::function<void()> fill)
      : InvoiceUploadFlow(run.state, run.dm, business, run.store, ui,
                          [&run](uint8_t& tradeType) { return run.session.ReadTradeType(tradeType); }),
        m_fill(std::move(fill)) {}
  int UploadInvoices() override {
    if (m_fill) std::exchange(m_fill, nullptr)();
    return InvoiceUploadFlow::UploadInvoices();
  }

 private:
  std::function<void()> m_fill;
};

// Online issuing on a disk that fills between the invoice's print and its
// upload: 0 when every expectation held, 77 when no disk could be made.
int UploadAfterIssueOnFullDiskChild(const std::string& root) {
  if (!MountOwnDisk(root)) return 77;
  k7test::DataRoot dataRoot(root);
  Findings f;
  k7sim::CollectorSim sim;
  auto bus = std::make_shared<k7sim::FakeHidBus>(sim);
  k7sim::PlugFakeHid(bus);
  Start run(root + "/", false);
  f.Expect(run.isOpen, "the workstation starts");
  if (!run.isOpen || run.dm.OpenSQL("Select TaxItemIndex From Tax_Item") < 1) return 1;
  const std::string taxItem = db::AsText(run.dm.Run_Query.At(0, 0));
  NoTaxServer server;
  k7test::RecordingServerUi serverUi;
  FillingUploader upload(run, server, serverUi, [&] {
    db::RowSet rows;
    run.dm.ADOConnect().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
    run.dm.BkConnection().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
    FillDisk(root + "/fill");
  });
  run.uploader = &upload;
  run.env.online = true;
  run.state.server.IdentityChecked = true;
  run.Press(taxItem);
  f.Expect(run.env.papers == std::vector<std::string>{"00000501"}, "the invoice is printed");
  PendingIssue left;
  f.Expect(!LoadPendingIssue(run.dm.ADOConnect(), left), "its record is closed");
  std::vector<std::string> boxes = run.env.boxes;
  boxes.insert(boxes.end(), run.ui.boxes.begin(), run.ui.boxes.end());
  boxes.insert(boxes.end(), serverUi.boxes.begin(), serverUi.boxes.end());
  f.Expect(boxes.size() == 1, "one box for the failed upload: " + Joined(boxes));
  for (const std::string& box : boxes) {
    f.Expect(box.rfind("发票已开具、已保存并已打印：", 0) == 0 && box.find("号码 00000501") != std::string::npos,
             "the box begins with the invoice issued and kept: " + box);
    f.Expect(box.find("磁盘已满") != std::string::npos, "the box names the full disk: " + box);
    f.Expect(box.find("(SaveFromInvDataBk)") == std::string::npos, "no box of the backup writer's own: " + box);
  }
  k7sim::PlugFakeHid(nullptr);
  return f.Failed() ? 1 : 0;
}

// The papers of invoice 00000501 a start printed.
size_t PapersOf501(const PaperEnv& env) {
  return static_cast<size_t>(std::count(env.papers.begin(), env.papers.end(), "00000501"));
}

// An invoice printed while its record cannot be closed, then a start with
// the fault kept and a start with it mended: the invoice has one paper, and
// no box says its paper never came out. `fault` arms the fault after the
// print, `mend` takes it away; `isMarkKept`: the fault lets the record take
// its printed mark, so that no start needs to ask the clerk (who answers No
// here, holding the paper, and so would hide a lost mark).
void PrintedOnceOverTheStarts(const std::string& dir, Findings& f, const std::function<void(TDm_Tax&)>& fault,
                              const std::function<void()>& mend, bool isMarkKept) {
  k7sim::CollectorSim sim;
  auto bus = std::make_shared<k7sim::FakeHidBus>(sim);
  k7sim::PlugFakeHid(bus);
  const auto saysNeverPrinted = [](const std::vector<std::string>& boxes) {
    for (const std::string& box : boxes)
      if (box.find("未打印出") != std::string::npos || box.find("现已打印") != std::string::npos) return true;
    return false;
  };
  size_t papers = 0;  // of 00000501, over every start
  {
    // The clerk holds the paper of every invoice that came out.
    Start run(dir + "/", false);
    f.Expect(run.isOpen, "the first start opens");
    if (!run.isOpen) return;
    if (run.dm.OpenSQL("Select TaxItemIndex From Tax_Item") < 1) return;
    const std::string taxItem = db::AsText(run.dm.Run_Query.At(0, 0));
    run.env.afterPrint = [&] { fault(run.dm); };
    run.Press(taxItem);
    papers += PapersOf501(run.env);
    f.Expect(papers == 1, "the press prints the invoice");
    f.Expect(run.env.boxes.size() == 1 && run.env.boxes[0].find("未能清除待确认记录") != std::string::npos,
             "the press tells the record not closed: " + Joined(run.env.boxes));
    PendingIssue left;
    f.Expect(LoadPendingIssue(run.dm.ADOConnect(), left), "the record stays");
    if (isMarkKept) f.Expect(left.Printed, "the record says the invoice was printed");
  }
  {
    Start kept(dir + "/", false);
    if (kept.isOpen) kept.Settle();
    papers += PapersOf501(kept.env);
    if (isMarkKept) {
      // The record knows its paper came out: the clerk is not asked.
      for (const std::string& box : kept.env.boxes)
        f.Expect(box.find("可能已打印") == std::string::npos, "a start with the mark kept asks nothing: " + box);
    }
    f.Expect(papers == 1, "a start with the fault kept prints no second paper: " + Joined(kept.env.boxes));
    f.Expect(!saysNeverPrinted(kept.env.boxes),
             "a start with the fault kept says nothing of a paper never printed: " + Joined(kept.env.boxes));
  }
  mend();
  {
    Start mended(dir + "/", false);
    f.Expect(mended.isOpen, "a start with the fault mended opens");
    if (!mended.isOpen) return;
    f.Expect(mended.Settle() != IssueOutcome::Pending, "a start with the fault mended settles the record");
    papers += PapersOf501(mended.env);
    f.Expect(papers == 1, "a start with the fault mended prints no second paper: " + Joined(mended.env.boxes));
    f.Expect(!saysNeverPrinted(mended.env.boxes),
             "a start with the fault mended says nothing of a paper never printed: " + Joined(mended.env.boxes));
    PendingIssue left;
    f.Expect(!LoadPendingIssue(mended.dm.ADOConnect(), left), "the record is closed");
  }
  k7sim::PlugFakeHid(nullptr);
}

// The same on a disk of its own that fills during the print: 0 when every
// expectation held, 77 when no disk could be made, 1 otherwise.
int HeldByFullDiskChild(const std::string& root) {
  if (!MountOwnDisk(root)) return 77;
  k7test::DataRoot dataRoot(root);
  Findings f;
  const std::string fill = root + "/fill";
  PrintedOnceOverTheStarts(
      root, f,
      [&](TDm_Tax& dm) {
        db::RowSet rows;
        dm.ADOConnect().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
        dm.BkConnection().Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
        FillDisk(fill);
      },
      [&] { std::filesystem::remove(fill); }, false);
  return f.Failed() ? 1 : 0;
}

// The record of a printed invoice that a trigger would not let go used to
// lose its printed mark with the refused delete: every later start printed
// the invoice once more, under a box saying its paper had not come out.
TEST(FullDiskIssue, RecordATriggerHoldsAfterThePrintKeepsItsPrintedMarkAndNoStartPrintsItAgain) {
  k7test::TempDir root;
  const std::string dir = root.Path().string();
  std::filesystem::create_directories(dir + "/PDF");
  k7test::DataRoot dataRoot(dir);
  Findings f;
  PrintedOnceOverTheStarts(
      dir, f,
      [](TDm_Tax& dm) {
        dm.ExeSQL("Create Trigger held Before Delete On PendingIssue Begin Select Raise(Abort, 'held'); End");
      },
      [&] {
        k7test::NoPrompts prompts;
        TDm_Tax dm(dir + "/", prompts);
        if (dm.DataModuleCreate() == db::kDbOk) dm.ExeSQL("Drop Trigger held");
      },
      true);
  EXPECT_FALSE(f.Failed()) << "see the findings above";
}

// A full disk in the upload that follows an online issue used to read as a
// failed sale: two boxes, "数据保存失败！(SaveFromInvData)…00000501 磁盘已满…"
// and the backup writer's, and none said 501 was issued and kept.
TEST(FullDiskIssue, FullDiskInTheUploadAfterAnIssueNamesTheInvoiceAsIssuedAndKept) {
  ExpectChildHolds(UploadAfterIssueOnFullDiskChild);
}

// A disk that fills during the print: no later start, with the disk full or
// with room again, prints the invoice a second time unasked or says its
// paper never came out.
TEST(FullDiskIssue, RecordAFullDiskHoldsAfterThePrintIsNotPrintedAgainAtTheNextStarts) {
  ExpectChildHolds(HeldByFullDiskChild);
}

// Whatever the disk's state at the press, the clerk is told why once and the
// sale is issued once, by the press once there is room, and printed once.
TEST(FullDiskIssue, DiskFullUnderTheRunningProgramIsToldOnceAndTheSaleIsIssuedAndPrintedOnce) {
  ExpectChildHolds(FullDiskChild);
}

}  // namespace
