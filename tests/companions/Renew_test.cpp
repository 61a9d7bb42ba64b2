/*
 * The tests publish an update package with its description in a temporary folder, run the updater
 * on a small program directory and check what files, settings and messages are left. RunUpdate is
 * called in-process where its result or hooks matter, through the window where messages matter,
 * and as a child process where a kill or a file-size cap is needed. The fixture's paths and hooks
 * feed the first two ways; the child gets the same paths as arguments but its own hooks. A refusal
 * is judged by snapshots, which must be taken after publishing and before the run. The
 * parameterised tests at the end kill the child at a named step, then let either the workstation's
 * repair or a second updater start.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <map>
#include <thread>

#include "FrmK7Rnw.h"
#include "HostilePackages.h"
#include "InstallJournal.h"
#include "RenewFlow.h"
#include "TempDir.h"
#include "TestZip.h"
#include "UpdateKit.h"

namespace {

namespace fs = std::filesystem;
using k7test::TempDir;

// Creates missing parent folders and replaces an existing file whole. The stream closes on return,
// so a digest or snapshot taken next sees all the bytes. Since parents are created, writing to
// UserFile.ini/inside makes UserFile.ini a folder, which some tests use on purpose.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads with a limit of 1 << 26 bytes (64 MiB). The call's own result is dropped, so a failed read
// shows only through the comparison the caller makes.
std::string Read(const fs::path& path) {
  std::string bytes;
  base::kit::ReadFileBytes(path.string(), bytes, 1 << 26);
  return bytes;
}

using k7test::Entry;
using k7test::MakeZip;

// Every file below a folder with its bytes (links by their target). The
// lock's file is left out: the updater takes the lock and writes its id.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keyed by relative path, so two snapshots compare equal only when names and contents both
  // agree. Empty folders and file modes are not recorded; tests that care about those check them
  // separately.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.path().filename() == base::kit::kDeskLockFileName) continue;
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be recorded with its target's bytes and look like a plain copy.
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[rel] = Read(e.path());
    }
  }
  return files;
}

// Builds a script that the system can really start and that ends at once, as its second line is
// only a comment. The text in that comment gives each version its own bytes and digest.
std::string Sh(const std::string& what) { return "#!/bin/sh\n# " + what + "\n"; }

// The mask 07777 keeps the set-id and sticky bits beside the permissions, so a stray 04755 does
// not pass for 0755. A failed stat gives 0xFFFF, which lies above 07777 and so equals no real
// mode.
unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// The user name holds bytes that are not valid UTF-8 and the lines end in CRLF, so an updater that
// re-encoded the text or changed its line ends would fail the byte comparison. UpdateKPRJ=1 is the
// flag a finished install turns to 0.
const char kUserFile[] =
    "[Login]\r\nUserName=\xd5\xc5\xc8\xfd\r\nUpdateKPRJ=1\r\nUpdateSuccess=1\r\n[COMMER]\r\nCommPort=3\r\n";

// A program directory that is also the data root, with its settings and a
// database, and a backup folder holding the description and the package.
class RenewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_program);
    fs::create_directories(m_backup);
    Write(m_program / "K7Desk", "old desk");
    Write(m_program / "libK7K8Link.so", "old link");
    Write(m_program / "UserFile.ini", kUserFile);
    Write(m_program / "DB" / "Tax_DB.db", "main database");
    // The program directory and data root end in a slash, while the backup root does not. Tests
    // that build expected paths by joining strings rely on this: programDir + "K7Desk", but
    // backupRoot + "/code.rar".
    m_paths.programDir = m_program.string() + "/";
    m_paths.dataRoot = m_program.string() + "/";
    m_paths.backupRoot = m_backup.string();
    // Short waits keep the test with a lock that stays held from taking long.
    m_hooks.lockWaitMs = 300;
    m_hooks.endWaitMs = 300;
  }
  // deskBytes must be the bytes of K7Desk inside the package for an install to succeed; passing
  // other bytes, or packing other bytes under the default, gives a program mismatch. The package
  // is written first because its digest is taken from the file on disk.
  void Publish(const std::string& package, const std::string& deskBytes = "new desk") {
    Write(m_backup / "code.rar", package);
    PublishWritten(deskBytes);
  }
  // The description of the package already written as code.rar.
  void PublishWritten(const std::string& deskBytes = "new desk") {
    Write(m_backup / "ver.txt", "4.19\r\n10.54\r\n\r\n\r\n\r\n\r\n" +
                                    base::kit::GetFileMD5((m_backup / "code.rar").string()) + "\r\n" +
                                    base::kit::Md5Hex(deskBytes) + "\r\n\r\n\r\n");
  }
  // True when either the staging folder or the journal is left, so a false result means that both
  // are gone.
  bool HasStaging() const {
    return fs::exists(m_program / base::kit::kStagingDirName) || fs::exists(m_program / base::kit::kInstallJournalName);
  }
  // After a successful spawn one of the two numbers tells the end: exitCode stays -1 when a signal
  // ended the process, and signal stays 0 when it exited by itself. If the spawn fails, both keep
  // these defaults.
  struct Driven {
    int exitCode = -1;
    int signal = 0;
    std::string out;
  };
  // The updater as a process of its own: killed at `killAt`, each file it
  // writes capped at `maxFileBytes` (0: no cap).
  Driven RunDriver(const std::string& killAt, uint64_t maxFileBytes) {
    // The output goes beside the program directory, not into it, so that it cannot disturb a
    // snapshot of the program.
    const std::string outFile = (m_dir.Path() / "driver.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string cap = std::to_string(maxFileBytes);
    // The order is fixed by the driver, which leaves with 100 unless it gets exactly five
    // arguments after its name. The pointers borrow from strings that live until the spawn has
    // returned.
    const char* args[] = {RENEW_DRIVER,
                          m_paths.programDir.c_str(),
                          m_paths.dataRoot.c_str(),
                          m_paths.backupRoot.c_str(),
                          killAt.c_str(),
                          cap.c_str(),
                          nullptr};
    pid_t pid = 0;
    Driven d;
    const int rc = posix_spawn(&pid, RENEW_DRIVER, &actions, nullptr, const_cast<char**>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. Without a child there is
    // nothing to wait for, and the defaults make the caller's check fail.
    if (rc != 0) return d;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) d.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) d.signal = WTERMSIG(status);
    // The driver prints its three lines only after RunUpdate has returned, so a run killed at a
    // step leaves none of them here.
    d.out = Read(outFile);
    // Snapshots of the whole temporary folder would otherwise show this file as something the
    // updater had left.
    fs::remove(outFile);
    return d;
  }

  // Must stay declared before the two paths below, whose initialisers call m_dir.Path(); members
  // are initialised in order of declaration.
  TempDir m_dir;
  // Program and backup folders are siblings in one temporary folder, so a snapshot of that folder
  // also catches an entry such as ../x that climbs out of the program directory.
  fs::path m_program = m_dir.Path() / "program";
  fs::path m_backup = m_dir.Path() / "bak";
  k7renew::RenewPaths m_paths;
  k7renew::RenewHooks m_hooks;
};

TEST_F(RenewTest, GoodPackageReplacesFilesKeepsDataAndCopiesWhatItReplaced) {
  // K7Desk lies under bin/ in the package yet must land at the top of the program directory. The
  // last two entries carry the names of the user's settings and database and must be passed over
  // without failing the install.
  Publish(MakeZip({{"bin/K7Desk", "new desk", ""},
                   {"libK7K8Link.so", "new link", ""},
                   {"K7Start", "new start", ""},
                   {"UserFile.ini", "[Login]\r\nsneaky=1\r\n", ""},
                   {"DB/Tax_DB.db", "foreign database", ""}}));
  const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
  ASSERT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
  EXPECT_EQ(Read(m_program / "K7Desk"), "new desk");
  EXPECT_EQ(Read(m_program / "libK7K8Link.so"), "new link");
  EXPECT_EQ(Read(m_program / "K7Start"), "new start");
  EXPECT_TRUE(fs::status(m_program / "K7Desk").permissions() != fs::perms::none);
  EXPECT_EQ((fs::status(m_program / "K7Desk").permissions() & fs::perms::owner_exec), fs::perms::owner_exec);
  // Only UpdateKPRJ changed, every other byte of the settings as it was.
  std::string expected = kUserFile;
  // 12 is the length of "UpdateKPRJ=1". The neighbouring UpdateSuccess=1 has to stay, so a rewrite
  // that cleared both flags would fail here.
  expected.replace(expected.find("UpdateKPRJ=1"), 12, "UpdateKPRJ=0");
  EXPECT_EQ(Read(m_program / "UserFile.ini"), expected);
  EXPECT_EQ(Read(m_program / "DB" / "Tax_DB.db"), "main database");
  // The dated copies.
  const fs::path copies = result.backupDir;
  EXPECT_EQ(Read(copies / "program" / "K7Desk"), "old desk");
  EXPECT_EQ(Read(copies / "program" / "libK7K8Link.so"), "old link");
  // K7Start had no earlier version, so there is nothing to copy.
  EXPECT_FALSE(fs::exists(copies / "program" / "K7Start"));
  // The copied settings still say UpdateKPRJ=1, which shows that the copy was taken before the
  // flag was changed. The database is copied too, though the package may not replace it.
  EXPECT_EQ(Read(copies / "data" / "UserFile.ini"), kUserFile);
  EXPECT_EQ(Read(copies / "data" / "DB" / "Tax_DB.db"), "main database");
  // No staging folder is left behind.
  for (const auto& e : fs::directory_iterator(m_program)) {
    EXPECT_EQ(e.path().filename().string().find(".k7renew-staging"), std::string::npos);
  }
}

// Each bad package, except one damaged by content alone, begins with a good K7Desk, so an updater
// that installed entries as it met them would be caught. The cut is 20 bytes from the start of a
// 14-byte name, so 6 bytes beyond it. The absolute entry points into the temporary folder, where
// the outer snapshot would see it.
TEST_F(RenewTest, DamagedAndHostilePackagesLeaveEverythingAsItWas) {
  const std::string good = MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", "new link", ""}});
  struct Row {
    const char* name;
    std::string package;
    bool isPublishedDigest;  // the description names this very package
    k7renew::RenewOutcome outcome;
  } rows[] = {
      {"wrong package digest", good, false, k7renew::RenewOutcome::PackageMismatch},
      // The writer pads the archive with zeros: the cut falls inside the second entry.
      {"cut archive", good.substr(0, good.find("libK7K8Link.so") + 20), true, k7renew::RenewOutcome::PackageRefused},
      {"entry named ../x", MakeZip({{"K7Desk", "new desk", ""}, {"../x", "escape", ""}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"absolute entry", MakeZip({{"K7Desk", "new desk", ""}, {(m_dir.Path() / "abs").string(), "escape", ""}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"link out", MakeZip({{"K7Desk", "new desk", ""}, {"out", "", m_dir.Path().string()}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"file written through a link",
       MakeZip({{"K7Desk", "new desk", ""}, {"lib", "", "libK7K8Link.so"}, {"dir/lib", "through", ""}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"new program with another digest", MakeZip({{"K7Desk", "tampered desk", ""}}), true,
       k7renew::RenewOutcome::ProgramMismatch},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.isPublishedDigest) {
      // The description names this very package, so the digest check passes and the refusal has to
      // come from the contents. The default digest of "new desk" is what makes "tampered desk" a
      // program mismatch.
      Publish(row.package);
    } else {
      Publish(good);
      // The description keeps the digest of the good package while the file on disk gains one
      // byte, so only the package digest is wrong.
      Write(m_backup / "code.rar", row.package + "x");
    }
    const auto programBefore = Snapshot(m_program);
    const auto outsideBefore = Snapshot(m_dir.Path());
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    EXPECT_EQ(result.outcome, row.outcome) << result.detail;
    EXPECT_EQ(Snapshot(m_program), programBefore);
    // This snapshot includes the backup folder, so a refused package may leave no dated copies
    // there either.
    EXPECT_EQ(Snapshot(m_dir.Path()), outsideBefore);
  }
}

// Nothing is published, so the backup folder is as empty as SetUp made it. Two empty digests would
// compare as equal, which must not count as a match.
TEST_F(RenewTest, EmptyDescriptionAndMissingPackageNeverPass) {
  // Both digests empty: no installation at all.
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::PackageMismatch);
}

TEST_F(RenewTest, WaitsForTheWorkstationsLockAndStopsWhenItStaysHeld) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}}));
  // The lock is held by the test's own process, so the updater meets a live holder whose program
  // is not the K7Desk it is updating.
  base::kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(m_paths.dataRoot));
  int asked = 0;
  // Counts the request and claims success without signalling anyone. If the updater did ask, it
  // would be this test process that it wanted ended.
  m_hooks.endProcess = [&asked](pid_t) { return ++asked, true; };
  // The holder is no K7Desk of this directory: it is never signalled.
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::DeskStillRunning);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Read(m_program / "K7Desk"), "old desk");
  // The package and description are still in place, so the second run differs from the first only
  // in the lock and shows that the first stopped because of it.
  lock.Release();
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::Installed);
}

TEST_F(RenewTest, ProtectedNames) {
  // The odd spellings show that letter case does not matter. K7Desk itself must stay unprotected
  // although K7Desk.ini and K7Desk.lock are protected: matching by the start of the name would
  // block the very file an update has to replace.
  for (const char* name :
       {"UserFile.ini", "userfile.INI", "K7Desk.ini", "Tax_DB.db", "TAXBk.db", "SendLog.Txt", "K7Desk.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(k7renew::IsProtectedName(name));
  }
  EXPECT_FALSE(k7renew::IsProtectedName("K7Desk"));
}

TEST_F(RenewTest, WindowReportsAndStartsTheNewWorkstation) {
  // Unlike the plain text used elsewhere, this can be started by the system, which a success
  // message from the window depends on. The same bytes go into the package and into the published
  // digest.
  const std::string desk = "#!/bin/sh\nexit 0\n";
  Publish(MakeZip({{"K7Desk", desk, ""}}), desk);
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  QString started;
  int ends = 0;
  // The handlers record instead of acting, so no dialog waits for a user, no workstation is
  // started and the test process is not ended.
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.StartDesk = [&](const QString& program) { return started = program, true; };
  form.Terminate = [&] { ++ends; };
  form.Hooks = m_hooks;
  form.show();
  // The checks follow directly with no event loop in between, so the whole update has to be
  // finished when click() returns.
  form.Btn1->click();
  // An ASSERT, not an EXPECT, because the next line indexes the list and must not run when it is
  // empty.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromUtf8("开票软件自动升级已成功！"));
  EXPECT_EQ(started.toStdString(), m_paths.programDir + "K7Desk");
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("开票软件自动升级"));
  EXPECT_EQ(form.size(), QSize(362, 121));
  form.grab().save(QString::fromUtf8(COMPANION_SHOTS "/K7Renew.png"));
}

TEST_F(RenewTest, PackageMismatchKeepsTheUpdaterWaiting) {
  Write(m_backup / "code.rar", "package");
  Write(m_backup / "ver.txt", "4.19\n\n\n\n\n\nAAAA\n\n\n\n");
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  int ends = 0;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.Terminate = [&] { ++ends; };
  form.Btn1->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromUtf8("升级压缩包文件MD5校验出错！"));
  // The updater stays open after this error, but its button is disabled, so another click cannot
  // start a second run.
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(form.Btn1->isEnabled());
}

TEST_F(RenewTest, NewProgramWithAnotherDigestNamesThePackageAndOpensItForUnpackingByHand) {
  // The package digest is right and only K7Desk's own digest differs, so the failure is found
  // after unpacking and not at the first check.
  Publish(MakeZip({{"K7Desk", "tampered desk", ""}}));
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  std::vector<QString> opened;
  QString started;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.OpenPackage = [&](const QString& path) { opened.push_back(path); };
  form.StartDesk = [&](const QString& program) { return started = program, true; };
  form.Terminate = [] {};
  form.Hooks = m_hooks;
  form.Btn1->click();
  const QString package = QString::fromStdString(m_backup.string() + "/code.rar");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("开票升级文件MD5校验出错，升级不成功！")));
  EXPECT_TRUE(messages[0].contains(package)) << messages[0].toStdString();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], package);
  // The old program is still in place, but a failed update must not start it as though it were the
  // new one.
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(Read(m_program / "K7Desk"), "old desk");
}

TEST_F(RenewTest, LyingZipEntryIsRefusedWhenItsWrittenBytesPassItsDeclaredSize) {
  // 5 GiB of zeros behind a declared 1 MiB: the package file is about 5 MB.
  ASSERT_TRUE(k7test::WriteLyingZip((m_backup / "code.rar").string(), "K7Desk", 1 << 20, 5 * 1024));
  // The package is already on disk, so only the description is written; going through Publish
  // would overwrite it. The digest matches, which leaves the false size as the reason for refusal.
  PublishWritten();
  const auto programBefore = Snapshot(m_program);
  const auto outsideBefore = Snapshot(m_dir.Path());
  // Every file the updater writes is capped at 4 MiB: inflating past the
  // declared size would fail on the cap instead of being refused.
  const Driven d = RunDriver("-", 4 << 20);
  // 4 << 20 is four times the declared size: stopping at 1 MiB stays below the cap, while running
  // on to 4 MiB would end as UnpackFailed instead of PackageRefused.
  EXPECT_EQ(d.exitCode, static_cast<int>(k7renew::RenewOutcome::PackageRefused)) << d.out;
  // The driver prints detail, entry and limit on lines of their own. The leading line break ends
  // the detail, and 1048576 is the declared 1 << 20, so here the limit is the entry's own size.
  EXPECT_NE(d.out.find("\nK7Desk\n1048576\n"), std::string::npos) << d.out;
  EXPECT_EQ(Snapshot(m_program), programBefore);
  EXPECT_EQ(Snapshot(m_dir.Path()), outsideBefore);
  EXPECT_FALSE(HasStaging());

  // The window names the entry and the limit it passed.
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.Terminate = [] {};
  form.Hooks = m_hooks;
  form.Btn1->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("K7Desk") && messages[0].contains("1048576")) << messages[0].toStdString();
  EXPECT_EQ(Snapshot(m_program), programBefore);
}

// The header claims 300 << 20 = 314572800 bytes, but only 1024 zeros follow, the two empty blocks
// that end a tar. The refusal must therefore rest on the claimed size alone, and kMaxEntryBytes
// has to stay below that figure for this test to hold.
TEST_F(RenewTest, TarEntryBeyondTheLimitIsRefusedNamingItAndTheLimit) {
  // Only the header: the walk over the names stops at its size.
  Publish(k7test::TarHeader("K7Desk", 300u << 20, 0755, '0') + std::string(1024, '\0'));
  const auto programBefore = Snapshot(m_program);
  const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
  EXPECT_EQ(result.outcome, k7renew::RenewOutcome::PackageRefused) << result.detail;
  EXPECT_EQ(result.entry, "K7Desk");
  // The limit reported here is the general one for an entry, not the declared size as with the zip
  // whose data outgrew its header.
  EXPECT_EQ(result.limitBytes, k7renew::kMaxEntryBytes);
  EXPECT_EQ(Snapshot(m_program), programBefore);
}

TEST_F(RenewTest, StagingThatCannotBeWrittenIsRemovedAndNothingIsTouched) {
  // K7Desk is 8 bytes and fits under the 1 MiB cap; the library's 3 << 20 = 3145728 bytes do not.
  // The failure thus comes when part of the staging is already written.
  Publish(MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", std::string(3 << 20, 'L'), ""}}));
  const auto programBefore = Snapshot(m_program);
  const Driven d = RunDriver("-", 1 << 20);  // a disk that fills up at 1 MiB a file
  EXPECT_EQ(d.exitCode, static_cast<int>(k7renew::RenewOutcome::UnpackFailed)) << d.out;
  EXPECT_EQ(Snapshot(m_program), programBefore);
  EXPECT_FALSE(HasStaging());
}

TEST_F(RenewTest, StagingOfAnUpdaterKilledWhileUnpackingIsRemovedAtTheNextStart) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", std::string(3 << 20, 'L'), ""}}));
  const auto programBefore = Snapshot(m_program);
  // With this word the driver leaves SIGXFSZ at its default action, so the first write past 1 MiB
  // ends the process in the middle of unpacking and it gets no chance to clean up.
  ASSERT_EQ(RunDriver("on-file-size-limit", 1 << 20).signal, SIGXFSZ);
  EXPECT_TRUE(fs::exists(m_program / base::kit::kStagingDirName));
  const base::kit::InstallRepairResult repair =
      base::kit::RepairInstallAtStart(m_paths.programDir, m_paths.dataRoot, 0);
  EXPECT_EQ(repair.how, base::kit::InstallRepair::Cleaned);
  // No file had been renamed into place yet, so the repair only clears the staging and reports the
  // program as unchanged.
  EXPECT_FALSE(repair.isProgramChanged);
  EXPECT_EQ(Snapshot(m_program), programBefore);
  EXPECT_FALSE(HasStaging());
}

TEST_F(RenewTest, NamesWithNulControlOrForeignBytesRefuseThePackageWhole) {
  const std::string desk = "new desk";
  // The length is given because construction from a plain C string would stop at the NUL: 14 bytes
  // of name, the NUL and x make 16. The placeholder libK7K8Link.soQx is also 16 bytes, so patching
  // it in shifts nothing else in the zip.
  const std::string nulName("libK7K8Link.so\0x", 16);
  struct Row {
    const char* name;
    std::string package;
  } rows[] = {
      // Read through a C string, the NUL name would install as libK7K8Link.so.
      {"zip name with a NUL byte",
       k7test::Patched(k7test::MakeModeZip({{"K7Desk", desk}, {"libK7K8Link.soQx", "hidden"}}), "libK7K8Link.soQx",
                       nulName)},
      {"zip name with a control character", k7test::MakeModeZip({{"K7Desk", desk}, {"lib\x01.so", "x"}})},
      {"zip name that is not GBK", k7test::MakeModeZip({{"K7Desk", desk}, {"lib\xFF.so", "x"}})},
      {"tar name field hiding bytes behind a NUL",
       k7test::MakeTar({{"K7Desk", desk}, {std::string("libK7K8Link.so\0evil", 19), "hidden"}})},
      {"pax path with a NUL byte",
       k7test::MakeTar(
           {{"K7Desk", desk}, {"libK7K8Link.so", "hidden", 0755, '0', k7test::PaxRecord("path", nulName)}})},
      {"tar name with an escape sequence", k7test::MakeTar({{"K7Desk", desk}, {"lib\x1b[31m.so", "x"}})},
      {"pax path that is not UTF-8",
       k7test::MakeTar({{"K7Desk", desk}, {"lib.so", "x", 0755, '0', k7test::PaxRecord("path", "lib\xC3(.so")}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both digests are right and K7Desk is a good entry in every row, so the one bad name is the
    // only ground for refusal, and it must stop K7Desk from being installed as well.
    Publish(row.package, desk);
    const auto programBefore = Snapshot(m_program);
    const auto outsideBefore = Snapshot(m_dir.Path());
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    EXPECT_EQ(result.outcome, k7renew::RenewOutcome::PackageRefused) << result.detail;
    EXPECT_EQ(Snapshot(m_program), programBefore);
    EXPECT_EQ(Snapshot(m_dir.Path()), outsideBefore);
    EXPECT_FALSE(HasStaging());
  }
}

// The modes differ from 0755 in the bit under test: 04755 adds set-user-id, 02755 set-group-id.
// 0666 and 0757 both contain 02, write access for others, which 0755 does not. One such entry
// refuses the package even when K7Desk itself has an ordinary mode.
TEST_F(RenewTest, SetUserIdSetGroupIdAndWorldWritableEntriesRefuseThePackage) {
  const std::string desk = "new desk";
  struct Row {
    const char* name;
    std::string package;
  } rows[] = {
      {"zip set-user-id", k7test::MakeModeZip({{"K7Desk", desk, 04755}})},
      {"zip set-group-id", k7test::MakeModeZip({{"K7Desk", desk}, {"K7Start", "s", 02755}})},
      {"zip world-writable", k7test::MakeModeZip({{"K7Desk", desk}, {"libK7K8Link.so", "l", 0666}})},
      {"tar set-user-id", k7test::MakeTar({{"K7Desk", desk, 04755}})},
      {"tar world-writable", k7test::MakeTar({{"K7Desk", desk}, {"K7Start", "s", 0757}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Publish(row.package, desk);
    const auto programBefore = Snapshot(m_program);
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    EXPECT_EQ(result.outcome, k7renew::RenewOutcome::PackageRefused) << result.detail;
    EXPECT_EQ(Snapshot(m_program), programBefore);
    EXPECT_FALSE(HasStaging());
  }
}

TEST_F(RenewTest, ProgramsAreInstalledRunnableAndLibrariesReadableWhateverTheEntriesSay) {
  const std::string desk = "new desk";
  const std::vector<k7test::ModeEntry> noModes = {
      {"K7Desk", desk, 0}, {"K7Start", "s", 0}, {"libK7K8Link.so", "l", 0}, {"notes.txt", "n", 0}};
  // A zip made where files have no modes: its entries are marked as made on DOS.
  std::string dosZip = k7test::MakeModeZip(noModes);
  // PK\1\2 opens each entry's record in the zip's central directory. The search goes on 4 bytes
  // later, past the signature just found, so every entry is changed and the loop ends.
  for (size_t at = dosZip.find("PK\1\2"); at != std::string::npos; at = dosZip.find("PK\1\2", at + 4)) {
    // Byte 5 of the record names the system the entry was made on, and 0 stands for DOS. A reader
    // then has no Unix mode to go by, which is a different case from a stated mode of 0.
    dosZip[at + 5] = '\0';
  }
  struct Row {
    const char* name;
    std::string package;
  } rows[] = {
      {"zip entries of mode 0", k7test::MakeModeZip(noModes)},
      {"zip made without modes", dosZip},
      {"tar entries of mode 0",
       k7test::MakeTar({{"K7Desk", desk, 0}, {"K7Start", "s", 0}, {"libK7K8Link.so", "l", 0}, {"notes.txt", "n", 0}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Publish(row.package, desk);
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    ASSERT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
    // The file SetUp wrote has no execute bit, so 0755 cannot come from the old K7Desk, nor from
    // the entry, which carries no usable mode. The installer has to set it, and leaves libraries
    // and notes at 0644.
    EXPECT_EQ(ModeOf(m_program / "K7Desk"), 0755u);
    EXPECT_EQ(ModeOf(m_program / "K7Start"), 0755u);
    EXPECT_EQ(ModeOf(m_program / "libK7K8Link.so"), 0644u);
    EXPECT_EQ(ModeOf(m_program / "notes.txt"), 0644u);
  }
}

TEST_F(RenewTest, UnreadableOrOversizedSettingsStopTheUpdateBeforeAnythingIsReplaced) {
  const fs::path userFile = m_program / "UserFile.ini";
  struct Row {
    const char* name;
    // A function rather than ready content, because each state must be made inside the loop after
    // the previous one has been cleared. The oversized file starts with valid settings, so reading
    // only its beginning would wrongly look like success.
    std::function<void()> make;
  } rows[] = {
      {"larger than the settings may be", [&] { Write(userFile, kUserFile + std::string(1 << 20, ';')); }},
      {"a folder in its place",
       [&] {
         fs::remove(userFile);
         // Write creates the parent first, so UserFile.ini becomes a folder. That works only once
         // no file of that name exists.
         Write(userFile / "inside", "x");
       }},
  };
  Publish(MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", "new link", ""}}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // remove_all copes with both a file and a filled folder, so the rows do not depend on their
    // order.
    fs::remove_all(userFile);
    row.make();
    const auto programBefore = Snapshot(m_program);
    k7renew::TK7RnwForm form(m_paths, false);
    std::vector<QString> messages;
    form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
    form.StartDesk = [](const QString&) { return true; };
    form.Terminate = [] {};
    form.Hooks = m_hooks;
    form.Btn1->click();
    ASSERT_EQ(messages.size(), 1u);
    // The message has to name the full path, so the user can tell which file to look at.
    EXPECT_TRUE(
        messages[0].startsWith(QString::fromUtf8("无法完整读取设置文件 ") + QString::fromStdString(userFile.string())))
        << messages[0].toStdString();
    EXPECT_EQ(Snapshot(m_program), programBefore);
    EXPECT_FALSE(HasStaging());
  }
}

TEST_F(RenewTest, RollbackReportsFileByFileAndSaysRestoredOnlyWhenEveryFileIsBack) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", "new link", ""}}));
  // Searches anew on each call, because the updater creates its copies folder only during the run.
  // rfind with position 0 tests for a name starting with K7Renew-; an empty path means no such
  // folder.
  const auto copiesDir = [&] {
    for (const auto& e : fs::directory_iterator(m_backup)) {
      if (e.path().filename().string().rfind("K7Renew-", 0) == 0) return e.path();
    }
    return fs::path();
  };
  // After K7Desk was renamed into place, the library's name turns into a
  // folder, so its rename fails; in the second run the copy of the old
  // K7Desk is gone as well.
  for (const bool isCopyLost : {false, true}) {
    SCOPED_TRACE(isCopyLost ? "copy lost" : "copies whole");
    // The run before left a folder under the library's name, and a plain write would fail on it.
    fs::remove_all(m_program / "libK7K8Link.so");
    Write(m_program / "libK7K8Link.so", "old link");
    Write(m_program / "K7Desk", "old desk");
    // Removes the dated copies of the run before, so that copiesDir can only find the folder of
    // the run in progress.
    for (const auto& e : fs::directory_iterator(m_backup)) {
      if (e.is_directory()) fs::remove_all(e.path());
    }
    m_hooks.onStep = [&](const char* step) {
      if (std::string(step) != "between-renames") return;
      fs::remove(m_program / "libK7K8Link.so");
      // A file cannot be renamed over a folder, so the second rename fails after the first has
      // succeeded. This forces a rollback with one file already replaced.
      Write(m_program / "libK7K8Link.so" / "in-the-way", "");
      // Without this copy the old K7Desk cannot be put back, so the rollback must report it as not
      // restored.
      if (isCopyLost) fs::remove(copiesDir() / "program" / "K7Desk");
    };
    k7renew::TK7RnwForm form(m_paths, false);
    std::vector<QString> messages;
    form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
    form.Terminate = [] {};
    form.Hooks = m_hooks;
    form.Btn1->click();
    ASSERT_EQ(messages.size(), 1u);
    const QString restored = QString::fromUtf8("已恢复原有文件");
    if (isCopyLost) {
      EXPECT_FALSE(messages[0].contains(restored)) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains(QString::fromUtf8("未能恢复：\r  K7Desk"))) << messages[0].toStdString();
      EXPECT_EQ(Read(m_program / "K7Desk"), "new desk");
      // The journal stays: the next start tries again.
      EXPECT_TRUE(fs::exists(m_program / base::kit::kInstallJournalName));
      base::kit::InstallJournal journal;
      bool exists = false;
      ASSERT_TRUE(base::kit::ReadInstallJournal(m_paths.programDir, journal, exists));
      // The phase must still say that files were being replaced, since that is what lets a later
      // start know there is something to undo.
      EXPECT_EQ(journal.phase, base::kit::InstallJournal::Phase::Replacing);
      fs::remove_all(m_program / base::kit::kStagingDirName);
      fs::remove(m_program / base::kit::kInstallJournalName);
    } else {
      EXPECT_TRUE(messages[0].contains(restored)) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains(QString::fromUtf8("已恢复：\r  K7Desk"))) << messages[0].toStdString();
      EXPECT_EQ(Read(m_program / "K7Desk"), "old desk");
      EXPECT_FALSE(HasStaging());
    }
  }
}

TEST_F(RenewTest, NewWorkstationThatCannotStartIsNeverReportedAsSuccess) {
  // Both digests match, so the package installs like a good one; what fails is starting the new
  // program.
  Publish(MakeZip({{"K7Desk", "not a program", ""}}), "not a program");
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  int starts = 0;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  // Would report success if asked. The count of 0 shows that the window found the program unusable
  // before calling it, not through its answer.
  form.StartDesk = [&](const QString&) { return ++starts, true; };
  form.Terminate = [] {};
  form.Hooks = m_hooks;
  form.Btn1->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0], QString::fromUtf8("开票软件自动升级已成功！"));
  EXPECT_TRUE(messages[0].contains(QString::fromUtf8("无法启动"))) << messages[0].toStdString();
  EXPECT_EQ(starts, 0);
}

TEST_F(RenewTest, WorkstationStartedDuringTheInstallFindsItRunningAndWaitsForIt) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", "new link", ""}}));
  // Stays empty if the step is never reached, which is checked before its value is used.
  std::optional<base::kit::InstallRepairResult> during;
  base::kit::InstallRepairResult afterwards;
  std::thread waiter;
  m_hooks.onStep = [&](const char* step) {
    if (std::string(step) != "between-renames") return;
    // Runs inside RunUpdate, with one file replaced and one still old. Given 0, the repair does
    // not wait and must return Running instead of rolling back an install that is still alive.
    during = base::kit::RepairInstallAtStart(m_paths.programDir, m_paths.dataRoot, 0);
    waiter =
        std::thread([&] { afterwards = base::kit::RepairInstallAtStart(m_paths.programDir, m_paths.dataRoot, 60000); });
  };
  const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
  // Joined before the ASSERT, which can leave the function: destroying a thread that is still
  // joinable ends the process. The join also makes it correct to read the result that the thread
  // wrote.
  waiter.join();
  ASSERT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->how, base::kit::InstallRepair::Running);
  // The waiting start came after the install and found nothing to repair.
  EXPECT_EQ(afterwards.how, base::kit::InstallRepair::Nothing);
  EXPECT_EQ(Read(m_program / "K7Desk"), "new desk");
  EXPECT_EQ(Read(m_program / "libK7K8Link.so"), "new link");
}

struct KillRow {
  const char* step;
  bool isDeskNext;  // the workstation starts next; else the updater again
};

// GoogleTest finds this by the argument's type and uses it in failure messages in place of the raw
// bytes of the row.
void PrintTo(const KillRow& row, std::ostream* os) {
  *os << row.step << (row.isDeskNext ? " then K7Desk" : " then K7Renew");
}

class RenewKilledTest : public RenewTest, public ::testing::WithParamInterface<KillRow> {};

TEST_P(RenewKilledTest, KilledUpdaterLeavesTheFolderWhollyOldOrWhollyNewAtTheNextStart) {
  const std::string desk = Sh("new desk");
  Publish(MakeZip({{"K7Desk", desk, ""}, {"libK7K8Link.so", "new link", ""}, {"K7Start", "new start", ""}}), desk);
  const auto before = Snapshot(m_program);
  const Driven d = RunDriver(GetParam().step, 0);
  // Also guards the step's name: if the updater never announced it, the driver would finish
  // normally and the rest would test an undisturbed install.
  ASSERT_EQ(d.signal, SIGKILL) << d.exitCode << " " << d.out;
  EXPECT_TRUE(fs::exists(m_program / base::kit::kInstallJournalName));
  if (GetParam().isDeskNext) {
    const base::kit::InstallRepairResult repair =
        base::kit::RepairInstallAtStart(m_paths.programDir, m_paths.dataRoot, 0);
    // Rolled back is expected even after all renames are done, because the journal is still there.
    // K7Start did not exist before, so an equal snapshot also means that the rollback removed it.
    EXPECT_EQ(repair.how, base::kit::InstallRepair::RolledBack);
    EXPECT_EQ(Snapshot(m_program), before);
  } else {
    // The second updater gets the same package and has to finish the job whatever state the first
    // one left, with no repair called by the test in between.
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    ASSERT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
    EXPECT_EQ(Read(m_program / "K7Desk"), desk);
    EXPECT_EQ(Read(m_program / "libK7K8Link.so"), "new link");
    EXPECT_EQ(Read(m_program / "K7Start"), "new start");
  }
  EXPECT_FALSE(HasStaging());
}

TEST_F(RenewTest, UpdaterKilledBetweenRenamesIsRolledBackByTheNextUpdaterWhateverThePackage) {
  const std::string desk = Sh("new desk");
  Publish(MakeZip({{"K7Desk", desk, ""}, {"libK7K8Link.so", "new link", ""}}), desk);
  const auto before = Snapshot(m_program);
  ASSERT_EQ(RunDriver("between-renames", 0).signal, SIGKILL);
  // The description still names the old package, so the next run ends in a mismatch. The folder
  // must be restored all the same, which requires the rollback to come before the package is
  // checked.
  Write(m_backup / "code.rar", "another package");
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::PackageMismatch);
  EXPECT_EQ(Snapshot(m_program), before);
  EXPECT_FALSE(HasStaging());
}

INSTANTIATE_TEST_SUITE_P(Steps, RenewKilledTest,
                         ::testing::Values(KillRow{"before-renames", true}, KillRow{"between-renames", true},
                                           KillRow{"after-renames", true}, KillRow{"before-renames", false},
                                           KillRow{"between-renames", false}, KillRow{"after-renames", false}),
                         [](const ::testing::TestParamInfo<KillRow>& info) {
                           // Test names may not contain hyphens, so before-renames becomes
                           // beforerenamesThenDesk. The suffix keeps names unique, as each step
                           // appears once for either successor.
                           std::string name = info.param.step;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name + (info.param.isDeskNext ? "ThenDesk" : "ThenRenew");
                         });

// What an updater stopped at one of its journal's writes leaves for the next
// start: the folder wholly old or wholly new, never a temporary file, and an
// installation whose flag was written stays installed.
struct JournalStopRow {
  const char* step;
  bool isDeskNext;   // the workstation starts next; else the updater again
  bool isNewAfter;   // the folder holds the new files after the next start
  // "1" means the update is still asked for, "0" that it has been marked as done.
  const char* flag;  // [Login] UpdateKPRJ after the next start
};

void PrintTo(const JournalStopRow& row, std::ostream* os) {
  *os << row.step << (row.isDeskNext ? " then K7Desk" : " then K7Renew");
}

class RenewJournalStopTest : public RenewTest, public ::testing::WithParamInterface<JournalStopRow> {};

TEST_P(RenewJournalStopTest, UpdaterStoppedAtAJournalWriteLeavesNoTemporaryAndNeverUndoesAFinishedInstall) {
  const JournalStopRow& row = GetParam();
  const std::string desk = Sh("new desk");
  Publish(MakeZip({{"K7Desk", desk, ""}, {"libK7K8Link.so", "new link", ""}}), desk);
  const Driven d = RunDriver(row.step, 0);
  ASSERT_EQ(d.signal, SIGKILL) << d.exitCode << " " << d.out;
  if (row.isDeskNext) {
    // The result is not checked, since what the repair has to do differs from row to row: undo an
    // unfinished install, or leave a finished one alone. The files and the flag below decide.
    base::kit::RepairInstallAtStart(m_paths.programDir, m_paths.dataRoot, 0);
  } else {
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    EXPECT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
  }
  // K7Desk and the library are checked against the same expectation, so a mixture of old and new
  // files fails in either direction.
  EXPECT_EQ(Read(m_program / "K7Desk"), row.isNewAfter ? desk : "old desk");
  EXPECT_EQ(Read(m_program / "libK7K8Link.so"), row.isNewAfter ? "new link" : "old link");
  EXPECT_NE(Read(m_program / "UserFile.ini").find(std::string("UpdateKPRJ=") + row.flag), std::string::npos);
  EXPECT_FALSE(HasStaging());
  for (const auto& e : fs::directory_iterator(m_program)) {
    const std::string name = e.path().filename().string();
    // Only the top level of the program directory is searched, the level at which the journal and
    // the settings lie.
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, RenewJournalStopTest,
                         ::testing::Values(JournalStopRow{"journal-unpacking-written", true, false, "1"},
                                           JournalStopRow{"journal-unpacking-written", false, true, "0"},
                                           JournalStopRow{"journal-replacing-written", true, false, "1"},
                                           JournalStopRow{"journal-replacing-written", false, true, "0"},
                                           // The files are in place and the journal gone: the flag
                                           // is written last, so a stop before it keeps the install.
                                           JournalStopRow{"journal-removed", true, true, "1"},
                                           JournalStopRow{"flag-written", true, true, "0"}),
                         [](const ::testing::TestParamInfo<JournalStopRow>& info) {
                           // The same naming as for the kill rows: journal-removed with the
                           // workstation next becomes journalremovedThenDesk.
                           std::string name = info.param.step;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name + (info.param.isDeskNext ? "ThenDesk" : "ThenRenew");
                         });

}  // namespace
