/*
 * Keeps a line-based text journal in the program folder and uses it to undo an installation that
 * stopped halfway. A repair clears half-written temporaries, reads the journal and goes by its
 * phase: while unpacking, only the staging folder has to go; while replacing, the files are rolled
 * back one by one from their copies. A file still in the staging folder counts as never renamed,
 * so that folder has to outlive the rollback, and it is removed before the journal.
 */
#include "InstallJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "UpdateKit.h"

namespace base::kit {
namespace fs = std::filesystem;

namespace {

constexpr char kHeader[] = "K7Renew install";
constexpr uint64_t kMaxJournalBytes = 1024 * 1024;

// A rename or removal is sure to outlast a power loss only when the folder holding the name has
// been flushed too, hence the fsync on the directory itself.
bool SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool isOk = ::fsync(fd) == 0;
  ::close(fd);
  return isOk;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Copies `from` to a temporary name beside `to`, flushed, with the copy's
// mode, then renames it over `to`: the old file or the restored one is
// there at every moment.
bool RestoreOne(const fs::path& from, const fs::path& to, std::string& why) {
  // lstat, so that a copy that is itself a link comes back as a link and not as the file it points
  // to.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) {
    why = "no copy " + from.string() + ": " + std::strerror(errno);
    return false;
  }
  // A leftover of an earlier try would make both symlink and the O_EXCL open fail, so it is
  // unlinked first. Lying beside the target, the temporary is renamed within one folder.
  const std::string temp = to.string() + ".k7renew-restore";
  ::unlink(temp.c_str());
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(from, ec);
    if (ec || ::symlink(target.c_str(), temp.c_str()) != 0) {
      why = "cannot make the link " + to.string();
      return false;
    }
  } else {
    std::string bytes;
    // The size lstat gave serves as the read limit, so a copy that has grown since then is
    // refused.
    if (!S_ISREG(st.st_mode) || !ReadFileBytes(from.string(), bytes, static_cast<uint64_t>(st.st_size))) {
      why = "cannot read the copy " + from.string();
      return false;
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      why = "cannot write " + temp + ": " + std::strerror(errno);
      return false;
    }
    size_t done = 0;
    // Set on the descriptor, the mode is not cut by the umask; the mask leaves out the set-id and
    // sticky bits.
    bool isOk = ::fchmod(fd, st.st_mode & 0777) == 0;
    while (isOk && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      isOk = n > 0;
      if (isOk) done += static_cast<size_t>(n);
    }
    isOk = isOk && ::fsync(fd) == 0;
    const int writeErr = errno;
    isOk = ::close(fd) == 0 && isOk;
    if (!isOk) {
      why = "cannot write " + temp + ": " + std::strerror(writeErr);
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    why = "cannot rename over " + to.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool StagingExists(const std::string& programDir) {
  std::error_code ec;
  // symlink_status looks at the name itself, so a dangling link of that name counts as well.
  return fs::exists(fs::symlink_status(programDir + kStagingDirName, ec));
}

// A journal temporary named after a process id, as earlier updaters wrote it.
bool HasOlderJournalTemporary(const std::string& programDir) {
  const std::string prefix = std::string(kInstallJournalName) + kAtomicTempSuffix;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(programDir, ec)) {
    const std::string name = entry.path().filename().string();
    // Strictly longer than the prefix: the bare temporary name is looked up separately by
    // RepairInstallAtStart.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      return true;
    }
  }
  return false;
}

void RemoveStaging(const std::string& programDir) {
  std::error_code ec;
  fs::remove_all(programDir + kStagingDirName, ec);
}

}  // namespace

bool WriteInstallJournal(const std::string& programDir, const InstallJournal& journal,
                         const std::function<void()>& beforeRename) {
  if (HasLineBreak(journal.backupDir)) return false;
  std::string text = std::string(kHeader) + "\n";
  text += journal.phase == InstallJournal::Phase::Replacing ? "phase replacing\n" : "phase unpacking\n";
  text += "backup " + journal.backupDir + "\n";
  for (const InstallJournal::File& f : journal.files) {
    // A line break would split one name into two lines, and an empty name would give the seven
    // characters "file 0 ", which the reader refuses as too short.
    if (HasLineBreak(f.name) || f.name.empty()) return false;
    text += std::string("file ") + (f.hadOld ? "1 " : "0 ") + f.name + "\n";
  }
  text += "end\n";
  // The folder is flushed after the rename, because it is the rename that must be on the disk
  // before the caller changes anything.
  return WriteFileAtomic(programDir + kInstallJournalName, text, beforeRename) && SyncDir(programDir);
}

bool ReadInstallJournal(const std::string& programDir, InstallJournal& journal, bool& exists) {
  journal = InstallJournal{};
  const std::string path = programDir + kInstallJournalName;
  struct stat st {};
  exists = ::lstat(path.c_str(), &st) == 0;
  // Only ENOENT means that there is no journal; after any other error nobody knows, and the answer
  // is false.
  if (!exists) return errno == ENOENT;
  std::string text;
  if (!ReadFileBytes(path, text, kMaxJournalBytes)) return false;
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t nl = text.find('\n', from);
    if (nl == std::string::npos) return false;  // the last line is "end\n"
    lines.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  // Header, phase, backup and end make four lines, the least a journal without files can have. A
  // missing "end" shows that the text was cut off.
  if (lines.size() < 4 || lines.front() != kHeader || lines.back() != "end") return false;
  if (lines[1] == "phase replacing") {
    journal.phase = InstallJournal::Phase::Replacing;
  } else if (lines[1] != "phase unpacking") {
    // The unpacking phase needs no assignment, as the reset at the top already set it; any other
    // word makes the journal unreadable.
    return false;
  }
  if (lines[2].rfind("backup ", 0) != 0) return false;
  journal.backupDir = lines[2].substr(7);
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    // In "file 1 a" the flag is at 5, the blank at 6 and the name from 7 on, so eight characters
    // is the shortest valid line.
    if (l.size() < 8 || l.rfind("file ", 0) != 0 || (l[5] != '0' && l[5] != '1') || l[6] != ' ') return false;
    journal.files.push_back({l.substr(7), l[5] == '1'});
  }
  return true;
}

std::vector<RestoredFile> RollBackInstall(const std::string& programDir, const InstallJournal& journal) {
  std::vector<RestoredFile> out;
  for (const InstallJournal::File& f : journal.files) {
    RestoredFile r{f.name, true, {}};
    std::error_code ec;
    const fs::path staged = fs::path(programDir + kStagingDirName) / f.name;
    const fs::path target = fs::path(programDir) / f.name;
    if (fs::exists(fs::symlink_status(staged, ec))) {
      out.push_back(r);  // never renamed: the old file is still in place
      continue;
    }
    // Both branches can be repeated: a copy is renamed over the target again, and a new file that
    // is already gone (ENOENT) counts as removed.
    if (f.hadOld) {
      r.isBack = RestoreOne(fs::path(journal.backupDir) / "program" / f.name, target, r.why);
    } else if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
      r.isBack = false;
      r.why = "cannot remove the new " + target.string() + ": " + std::strerror(errno);
    }
    out.push_back(r);
  }
  SyncDir(programDir);
  return out;
}

InstallRepairResult RepairInterruptedInstall(const std::string& programDir) {
  InstallRepairResult result;
  // A journal half written is no journal: the one it was to replace, if
  // any, still tells what happened.
  const bool hadTemporary = RemoveAtomicLeftovers(programDir + kInstallJournalName);
  InstallJournal journal;
  bool exists = false;
  if (!ReadInstallJournal(programDir, journal, exists)) {
    result.how = InstallRepair::Unreadable;
    return result;
  }
  if (!exists) {
    const bool hadStaging = StagingExists(programDir);
    if (hadStaging) RemoveStaging(programDir);
    if (hadTemporary || hadStaging) result.how = InstallRepair::Cleaned;
    return result;
  }
  if (journal.phase == InstallJournal::Phase::Unpacking) {
    // Staging goes before the journal: if this repair is cut short as well, the journal still
    // leads the next one to the same branch.
    RemoveStaging(programDir);
    ::unlink((programDir + kInstallJournalName).c_str());
    result.how = InstallRepair::Cleaned;
    return result;
  }
  result.backupDir = journal.backupDir;
  std::error_code ec;
  // This has to be asked before RemoveStaging, after which every file would look as if it had been
  // renamed.
  for (const InstallJournal::File& f : journal.files) {
    if (!fs::exists(fs::symlink_status(fs::path(programDir + kStagingDirName) / f.name, ec))) {
      result.isProgramChanged = true;
    }
  }
  result.files = RollBackInstall(programDir, journal);
  for (const RestoredFile& r : result.files) {
    if (!r.isBack) {
      // The journal and the staging folder stay, so that the next start
      // tries again and knows which files were never replaced.
      result.how = InstallRepair::Incomplete;
      return result;
    }
  }
  // Reached only with every file back. If the repair stops between the two removals, the next one
  // finds nothing staged and restores all files of the journal from the copies once more.
  RemoveStaging(programDir);
  ::unlink((programDir + kInstallJournalName).c_str());
  SyncDir(programDir);
  result.how = InstallRepair::RolledBack;
  return result;
}

InstallRepairResult RepairInstallAtStart(const std::string& programDir, const std::string& dataRoot, int waitMs) {
  InstallRepairResult result;
  struct stat st {};
  const std::string temporary = programDir + kInstallJournalName + kAtomicTempSuffix;
  // This look without the lock only decides whether to go on. RepairInterruptedInstall reads the
  // state again under the lock, since an updater may have finished during the wait.
  if (::lstat((programDir + kInstallJournalName).c_str(), &st) != 0 && ::lstat(temporary.c_str(), &st) != 0 &&
      !HasOlderJournalTemporary(programDir) && !StagingExists(programDir)) {
    return result;
  }
  WaitForDeskLockRelease(dataRoot, waitMs);
  // The wait's answer is not needed, as Acquire decides. The lock lasts until the return, so the
  // whole repair runs under it.
  DeskLock lock;
  if (!lock.Acquire(dataRoot)) {
    result.how = InstallRepair::Running;
    return result;
  }
  return RepairInterruptedInstall(programDir);
}

}  // namespace base::kit
