/*
 * Carries out an update so that a failure or crash during the replacement can be rolled back from
 * copies. RunUpdate checks the package's MD5, takes the workstation's lock and has UnpackPackage
 * write the checked entries flat into a staging folder. It then copies what will be replaced,
 * notes the files in a journal and renames the staged ones into place. The journal is removed
 * before the settings flag is written. InstallGuard clears the staging folder and journal on the
 * way out, unless a rollback stayed incomplete and the next start needs them.
 */
#include "RenewFlow.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "ArchiveNames.h"
#include "BoundedFile.h"
#include "UpdateKit.h"

namespace k7renew {
namespace fs = std::filesystem;

namespace {

constexpr char kLogPrefix[] = "K7Renew: ";
constexpr int kPackageMd5Line = 6;
constexpr int kProgramMd5Line = 7;
constexpr char kDbDir[] = "DB";

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The parts of an entry name; both separators count, as packages are made
// on either kind of system.
std::vector<std::string> PartsOf(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Refuses names that could lead out of a folder: absolute ones, drive letters and a ".." that is a
// whole part. "a/../b" is refused, while "a..b" is not.
bool IsHostileName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() > 1 && name[1] == ':') return true;  // a drive letter
  for (const std::string& part : PartsOf(name)) {
    if (part == "..") return true;
  }
  return false;
}

// Gives the last part that names something, skipping empty parts and "." from the end: "lib/x.so"
// gives "x.so" and "lib/" gives "lib". A name such as "./" gives an empty string, which the
// unpacking leaves out.
std::string BaseOf(const std::string& name) {
  const std::vector<std::string> parts = PartsOf(name);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!it->empty() && *it != ".") return *it;
  }
  return {};
}

// A failure to make the folder is not reported here; the copy that follows then fails and returns
// false.
bool CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  const auto status = fs::symlink_status(from, ec);
  if (fs::is_symlink(status)) {
    // A link is made anew instead of copying the file it points to. The old entry goes first,
    // because a link cannot be created over an existing name.
    fs::remove(to, ec);
    fs::copy_symlink(from, to, ec);
    return !ec;
  }
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool HasControl(const std::string& name) {
  for (char c : name) {
    // Without the cast a byte such as 0xE5 would be negative where char is signed, and every UTF-8
    // character would count as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// Returns null when the package cannot be opened; otherwise the caller owns the handle and must
// free it. Each of the two passes opens its own.
archive* OpenArchive(const std::string& package) {
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  if (archive_read_open_filename(a, package.c_str(), 64 * 1024) != ARCHIVE_OK) {
    archive_read_free(a);
    return nullptr;
  }
  return a;
}

// Local time down to the second. Two calls within one second give the same text, so the caller
// must handle a name already taken.
std::string StampNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

// Names the files an update must leave alone. Letter case does not matter, so "SALES.DB" is
// protected like "sales.db". It expects a bare file name; a folder in front would defeat the
// whole-name comparisons.
bool IsProtectedName(const std::string& name) {
  const std::string n = Lower(name);
  static const char* const kNames[] = {"userfile.ini", "updateinfo.ini",   "k7desk.ini",      "k7desk.lock",
                                       "sendlog.txt",  ".k7renew-journal", ".k7renew-staging"};
  for (const char* k : kNames) {
    if (n == k) return true;
  }
  const auto endsWith = [&n](const char* tail) {
    const size_t len = std::strlen(tail);
    // The length is compared first: for a name shorter than the tail, the unsigned subtraction
    // would wrap round.
    return n.size() >= len && n.compare(n.size() - len, len, tail) == 0;
  };
  return endsWith(".db") || endsWith(".db-journal") || endsWith(".db-wal") || endsWith(".db-shm") || endsWith(".log");
}

// Reads the package twice: the first pass checks names, types, modes and declared sizes, the
// second writes and counts real bytes. On success report.files holds each staged name once. A
// failure in the second pass can leave files in stagingDir, and removing them is up to the caller.
UnpackStatus UnpackPackage(const std::string& package, const std::string& stagingDir, UnpackReport& report) {
  report = UnpackReport{};
  std::string& why = report.why;
  // The names as the package stores them, before the archive library cuts
  // one at a NUL byte.
  std::vector<base::kit::RawName> rawNames;
  // A format whose raw names are not read this way is not refused here; the loop over the
  // library's entries below checks its names as well.
  switch (base::kit::ReadRawNames(package, kMaxEntries, kMaxEntryBytes, kMaxTotalBytes, rawNames, why, &report.entry,
                                  &report.limitBytes)) {
    case base::kit::RawNamesStatus::Damaged:
      return UnpackStatus::Unreadable;
    case base::kit::RawNamesStatus::TooLarge:
      return UnpackStatus::TooLarge;
    case base::kit::RawNamesStatus::Ok:
    case base::kit::RawNamesStatus::OtherFormat:
      break;
  }
  for (const base::kit::RawName& raw : rawNames) {
    const std::string fault = base::kit::NameFault(raw.bytes, raw.encoding);
    if (!fault.empty()) {
      why = "entry name " + base::kit::ShownName(raw.bytes) + " holds " + fault;
      return UnpackStatus::Hostile;
    }
  }
  std::unique_ptr<archive, ArchiveFree> in(OpenArchive(package));
  if (!in) {
    why = "cannot open the package";
    return UnpackStatus::Unreadable;
  }
  // Every name is checked before anything is written, so that a hostile
  // entry late in the package leaves no staged file behind either.
  size_t entries = 0;
  uint64_t total = 0;
  archive_entry* entry = nullptr;
  int rc;
  struct Planned {
    std::string base;
    mode_t type;
    std::string link;
  };
  std::vector<Planned> planned;
  while ((rc = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    // Folders and links count too, as the counter goes up before the types are told apart.
    if (++entries > kMaxEntries) {
      why = "too many entries";
      return UnpackStatus::TooLarge;
    }
    if (IsHostileName(name) || HasControl(name)) {
      why = "entry name " + base::kit::ShownName(name);
      return UnpackStatus::Hostile;
    }
    const mode_t type = archive_entry_filetype(entry);
    const char* hard = archive_entry_hardlink(entry);
    const unsigned perm = archive_entry_perm(entry);
    // Folders and symbolic links are exempt: folders are not unpacked, and links often carry mode
    // 0777, which would make them look world-writable.
    if (type != AE_IFDIR && type != AE_IFLNK) {
      const char* modeFault = (perm & S_ISUID)   ? "set-user-id"
                              : (perm & S_ISGID) ? "set-group-id"
                              : (perm & S_IWOTH) ? "world-writable"
                                                 : nullptr;
      if (modeFault != nullptr) {
        why = "entry " + base::kit::ShownName(name) + " is " + modeFault;
        return UnpackStatus::Hostile;
      }
    }
    // Tested before the type, since a hard link is marked by its target. It is planned as a
    // regular file because the second pass makes a copy of that target.
    if (hard != nullptr) {
      const std::string target = hard;
      if (IsHostileName(target) || HasControl(target)) {
        why = "hard link " + base::kit::ShownName(name) + " to " + base::kit::ShownName(target);
        return UnpackStatus::Hostile;
      }
      planned.push_back({BaseOf(name), AE_IFREG, BaseOf(target)});
      continue;
    }
    // No folder is created: every file lands directly in the staging folder under its base name.
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK) {
      const char* sym = archive_entry_symlink(entry);
      const std::string target = sym ? sym : "";
      // After unpacking every file stands in one folder: only a link to a
      // sibling stays inside it.
      if (target.empty() || target.find('/') != std::string::npos || target.find('\\') != std::string::npos ||
          target == ".." || HasControl(target)) {
        why = "link " + base::kit::ShownName(name) + " to " + base::kit::ShownName(target);
        return UnpackStatus::Hostile;
      }
      planned.push_back({BaseOf(name), AE_IFLNK, target});
      continue;
    }
    if (type != AE_IFREG) {
      why = "special file " + base::kit::ShownName(name);
      return UnpackStatus::Hostile;
    }
    // The declared sizes refuse an honest large package at once; what the
    // entries really hold is counted below as it is written.
    const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    // The order matters: a negative size is caught before the cast, and only a size within the
    // per-entry limit is added to the total.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxEntryBytes || (total += size) > kMaxTotalBytes) {
      report.entry = base::kit::ShownName(name);
      report.limitBytes = size < 0 || static_cast<uint64_t>(size) > kMaxEntryBytes ? kMaxEntryBytes : kMaxTotalBytes;
      why = "entry " + report.entry + " too large";
      return UnpackStatus::TooLarge;
    }
    planned.push_back({BaseOf(name), AE_IFREG, {}});
  }
  // The loop stops at the first result other than ARCHIVE_OK, so even a library warning counts as
  // unreadable; only a proper end of the archive passes.
  if (rc != ARCHIVE_EOF) {
    why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "damaged";
    return UnpackStatus::Unreadable;
  }
  // A link and a file of one name: the file would be written through it.
  for (const Planned& a : planned) {
    // Two files or two links of one name are allowed, since the later replaces the earlier. "a/x"
    // as a link and "b/x" as a file are refused, because both become "x". Hard links count as
    // files here.
    for (const Planned& b : planned) {
      if (&a != &b && a.base == b.base && (a.type == AE_IFLNK) != (b.type == AE_IFLNK)) {
        why = "file written through link " + base::kit::ShownName(a.base);
        return UnpackStatus::Hostile;
      }
    }
  }

  // Second pass: write.
  in.reset(OpenArchive(package));
  if (!in) return UnpackStatus::Unreadable;
  std::error_code ec;
  fs::create_directories(stagingDir, ec);
  std::vector<std::string>& files = report.files;
  // Keeps each name once. A repeated name would be renamed twice during the installation, and the
  // second rename would find its source gone.
  const auto remember = [&files](const std::string& base) {
    for (const std::string& f : files) {
      if (f == base) return;
    }
    files.push_back(base);
  };
  uint64_t written = 0;  // bytes of every staged file so far
  while ((rc = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    const std::string base = BaseOf(name);
    // A protected file is neither staged nor listed in report.files, so the later copying and
    // renaming do not touch it.
    if (base.empty() || IsProtectedName(base)) {
      if (!base.empty()) {
        std::fprintf(stderr, "%sleft out %s: the workstation keeps its own\n", kLogPrefix,
                     base::kit::ShownName(name).c_str());
      }
      continue;
    }
    const std::string target = stagingDir + "/" + base;
    if (const char* hard = archive_entry_hardlink(entry)) {
      // The target must already be staged. One that comes later in the package, or was left out as
      // protected, makes the copy fail and the package is refused.
      if (!CopyFile(stagingDir + "/" + BaseOf(hard), target)) {
        why = "hard link " + base::kit::ShownName(name);
        return UnpackStatus::Hostile;
      }
      struct stat st {};
      // The copy takes up space of its own, so its size counts towards the total like that of a
      // written file.
      if (::stat(target.c_str(), &st) == 0) written += static_cast<uint64_t>(st.st_size);
      if (written > kMaxTotalBytes) {
        report.entry = base::kit::ShownName(name);
        report.limitBytes = kMaxTotalBytes;
        why = "the package passes " + std::to_string(kMaxTotalBytes) + " bytes at " + report.entry;
        return UnpackStatus::TooLarge;
      }
      ::chmod(target.c_str(), InstalledMode(base, archive_entry_perm(entry)));
      remember(base);
      continue;
    }
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK) {
      ::unlink(target.c_str());
      // symlink fails on an existing name, which is why an earlier entry of that name is removed
      // first.
      if (::symlink(archive_entry_symlink(entry), target.c_str()) != 0) {
        why = "cannot make the link " + base::kit::ShownName(base) + ": " + std::strerror(errno);
        return UnpackStatus::WriteFailed;
      }
      remember(base);
      continue;
    }
    // The smallest of the entry's own size, the per-entry limit and what is
    // left of the total bounds what this entry may write.
    const bool isDeclared = archive_entry_size_is_set(entry);
    const uint64_t declared = isDeclared ? static_cast<uint64_t>(archive_entry_size(entry)) : kMaxEntryBytes;
    // The inner minimum keeps the unsigned subtraction from wrapping round should the total
    // already be passed.
    const uint64_t left = kMaxTotalBytes - std::min(written, kMaxTotalBytes);
    // With 10 bytes left of the total, an entry that declares 500 may write 10; with plenty left,
    // it may write its 500.
    const uint64_t limit = std::min({declared, kMaxEntryBytes, left});
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0) {
      if (!S_ISREG(old.st_mode)) {  // a link or folder under this name
        why = "file written through link " + base::kit::ShownName(base);
        return UnpackStatus::Hostile;
      }
      // A later entry of the same name replaces the earlier one.
      ::unlink(target.c_str());
      // The replaced file no longer takes up space, so its bytes go back to the allowance; the
      // minimum stops the count at zero.
      written -= std::min(written, static_cast<uint64_t>(old.st_size));
    }
    base::kit::BoundedFile out;
    if (!out.Create(target, InstalledMode(base, archive_entry_perm(entry)), limit)) {
      why = "cannot write " + base::kit::ShownName(base) + ": " + std::strerror(errno);
      return UnpackStatus::WriteFailed;
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r;
    // Each block comes with its offset, as a sparse entry can skip ranges; writing simply one
    // after another would shift the data behind a gap.
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      const base::kit::BoundedFile::Status st = out.WriteAt(static_cast<uint64_t>(offset), block, size);
      if (st == base::kit::BoundedFile::Status::OverLimit) {
        report.entry = base::kit::ShownName(name);
        report.limitBytes = limit;
        // An entry without a declared size was given the per-entry limit in its place, so
        // isDeclared decides which of the two the message names.
        const char* what = limit == declared && isDeclared ? "its declared size of "
                           : limit == kMaxEntryBytes       ? "the limit a file of "
                                                           : "what is left of the package's limit, ";
        why = "entry " + report.entry + " passes " + what + std::to_string(limit) + " bytes";
        return UnpackStatus::TooLarge;
      }
      if (st == base::kit::BoundedFile::Status::WriteFailed) {
        why = "cannot write " + base::kit::ShownName(base) + ": " + std::strerror(out.ErrorNumber());
        return UnpackStatus::WriteFailed;
      }
    }
    if (r != ARCHIVE_EOF) {
      why = archive_error_string(in.get()) ? archive_error_string(in.get())
                                           : "damaged entry " + base::kit::ShownName(name);
      return UnpackStatus::Unreadable;
    }
    // Finish can still report a write error, so the file is kept, counted and listed only after it
    // succeeds.
    if (!out.Finish()) {
      why = "cannot write " + base::kit::ShownName(base) + ": " + std::strerror(out.ErrorNumber());
      return UnpackStatus::WriteFailed;
    }
    out.Keep();
    written += out.Extent();
    remember(base);
  }
  if (rc != ARCHIVE_EOF) {
    why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "damaged";
    return UnpackStatus::Unreadable;
  }
  return UnpackStatus::Ok;
}

// The mode comes mostly from the name, not the package. The four programs get 0755 even if packed
// without an execute bit, and libraries such as "libx.so.2" get 0644. Otherwise one execute bit is
// enough for 0755: 0711 becomes 0755 and 0640 becomes 0644. Special bits are dropped.
unsigned InstalledMode(const std::string& name, unsigned entryPerm) {
  for (const char* program : {base::kit::kDeskProgramName, base::kit::kStartProgramName, base::kit::kRenewProgramName,
                              base::kit::kProbeProgramName}) {
    if (name == program) return 0755;
  }
  const bool isLibrary =
      name.size() > 3 && (name.compare(name.size() - 3, 3, ".so") == 0 || name.find(".so.") != std::string::npos);
  if (isLibrary) return 0644;
  return (entryPerm & 0111) ? 0755 : 0644;
}

// Judges by type, permission and first bytes, without running the file; why is set only when the
// answer is false. stat follows links, so a link to a program passes.
bool IsStartable(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "missing";
    return false;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    why = std::string("not runnable: ") + std::strerror(errno);
    return false;
  }
  char head[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened or read gives -1, which fails both tests below and ends as "not a
  // program".
  const ssize_t n = fd >= 0 ? ::read(fd, head, sizeof head) : -1;
  if (fd >= 0) ::close(fd);
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x escape.
  const bool isElf = n == 4 && std::memcmp(head,
                                           "\x7f"
                                           "ELF",
                                           4) == 0;
  // Two bytes are enough for a script, so n may be less than 4 here.
  const bool isScript = n >= 2 && head[0] == '#' && head[1] == '!';
  if (!isElf && !isScript) {
    why = "not a program";
    return false;
  }
  return true;
}

namespace {

// Removes the staging folder and then the journal on every way out, unless
// a rollback that did not finish needs both for the next start.
struct InstallGuard {
  std::string programDir;
  bool isJournalWritten = false;
  bool isKept = false;
  ~InstallGuard() {
    if (isKept) return;
    std::error_code ec;
    fs::remove_all(programDir + base::kit::kStagingDirName, ec);
    if (isJournalWritten) ::unlink((programDir + base::kit::kInstallJournalName).c_str());
  }
};

// Waits for the workstation to let go of its lock, then asks it once to end and waits again. True
// means that the lock was seen free, not that it is taken: the caller still has to acquire it.
bool WaitForDesk(const RenewPaths& paths, const RenewHooks& hooks) {
  if (base::kit::WaitForDeskLockRelease(paths.dataRoot, hooks.lockWaitMs)) return true;
  // Still held: only a workstation of this very directory is asked to end,
  // and only by the id its lock names.
  pid_t holder = 0;
  // The lock may have come free between the end of the wait and this question; then nobody needs
  // to be asked.
  if (!base::kit::IsDeskLockHeld(paths.dataRoot, &holder)) return true;
  if (!base::kit::IsDeskProcessOf(holder, paths.programDir)) return false;
  // SIGTERM is a request, and a successful kill says only that it was sent. The second wait finds
  // out whether the process really let go.
  const bool isAsked = hooks.endProcess ? hooks.endProcess(holder) : ::kill(holder, SIGTERM) == 0;
  return isAsked && base::kit::WaitForDeskLockRelease(paths.dataRoot, hooks.endWaitMs);
}

// Makes renames and removals in the folder durable, which syncing the files themselves does not
// promise. It is a best effort: errors are not reported.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void Step(const RenewHooks& hooks, const char* step) {
  if (hooks.onStep) hooks.onStep(step);
}

// An empty list counts as all back.
bool AllBack(const std::vector<base::kit::RestoredFile>& files) {
  for (const base::kit::RestoredFile& f : files) {
    if (!f.isBack) return false;
  }
  return true;
}

}  // namespace

// Each early return sets the outcome first. Until the renames begin, a failure leaves the
// installed files of this update's package untouched; from there on a failure goes through
// rollBack.
RenewResult RunUpdate(const RenewPaths& paths, const RenewHooks& hooks) {
  RenewResult result;
  // An installation cut short is undone at the start, whatever the package
  // holds now; under a held lock it is undone below, once the lock is ours.
  const base::kit::InstallRepairResult early = base::kit::RepairInstallAtStart(paths.programDir, paths.dataRoot, 0);
  if (early.how == base::kit::InstallRepair::Incomplete || early.how == base::kit::InstallRepair::Unreadable) {
    result.outcome = RenewOutcome::RollbackIncomplete;
    result.rollback = early.files;
    result.backupDir = early.backupDir;
    result.detail = "an earlier installation could not be rolled back";
    return result;
  }
  const std::string verFile = paths.backupRoot + "/" + base::kit::kVerFileName;
  const std::string package = paths.backupRoot + "/" + base::kit::kPackageFileName;
  // Checked before the lock is sought, so a bad package does not cause a running workstation to be
  // ended.
  if (!base::kit::IsMd5Match(base::kit::ReadVerFileLine(verFile, kPackageMd5Line), base::kit::GetFileMD5(package))) {
    result.outcome = RenewOutcome::PackageMismatch;
    return result;
  }
  // Once free, the lock is the updater's until the new files are in place:
  // a workstation started meanwhile finds it held.
  base::kit::DeskLock lock;
  // Another process can take the lock between the wait and Acquire; that is reported as a
  // workstation still running.
  if (!WaitForDesk(paths, hooks) || !lock.Acquire(paths.dataRoot)) {
    result.outcome = RenewOutcome::DeskStillRunning;
    return result;
  }
  // An earlier installation cut short is undone first.
  const base::kit::InstallRepairResult repair = base::kit::RepairInterruptedInstall(paths.programDir);
  if (repair.how == base::kit::InstallRepair::Incomplete || repair.how == base::kit::InstallRepair::Unreadable) {
    result.outcome = RenewOutcome::RollbackIncomplete;
    result.rollback = repair.files;
    result.backupDir = repair.backupDir;
    result.detail = repair.how == base::kit::InstallRepair::Unreadable
                        ? "cannot read " + paths.programDir + base::kit::kInstallJournalName
                        : "an earlier installation could not be rolled back";
    return result;
  }

  // The settings are read whole now or the update stops: they are written
  // back from this very text once the files are in place.
  const std::string userFile = paths.dataRoot + base::kit::kUserFileName;
  // A settings write of an updater stopped halfway left its temporary.
  base::kit::RemoveAtomicLeftovers(userFile);
  std::string settings;
  struct stat userStat {};
  // A missing file is fine and leaves the settings empty. Any other lstat error still leads to the
  // read, whose failure stops the update. lstat also counts a link without a target as present.
  if (::lstat(userFile.c_str(), &userStat) == 0 || errno != ENOENT) {
    if (!base::kit::ReadFileBytes(userFile, settings, kMaxUserFileBytes)) {
      result.outcome = RenewOutcome::SettingsUnreadable;
      result.settingsFile = userFile;
      result.detail = "cannot read " + userFile + " whole (at most " + std::to_string(kMaxUserFileBytes) + " bytes)";
      return result;
    }
  }

  // Declared after the lock and therefore destroyed before it: the staging folder and journal are
  // cleared before the lock object goes.
  InstallGuard guard{paths.programDir};
  base::kit::InstallJournal journal;
  // The journal is on disk before the staging folder is filled, so a stop during unpacking leaves
  // a trace for the next start.
  if (!base::kit::WriteInstallJournal(paths.programDir, journal, [&] { Step(hooks, "journal-unpacking-written"); })) {
    result.outcome = RenewOutcome::UnpackFailed;
    result.detail = "cannot write " + paths.programDir + base::kit::kInstallJournalName;
    return result;
  }
  guard.isJournalWritten = true;
  const std::string staging = paths.programDir + base::kit::kStagingDirName;
  {
    std::error_code ec;
    // Files left from an earlier run would be taken by the unpacking for earlier entries of this
    // package.
    fs::remove_all(staging, ec);
  }
  UnpackReport unpacked;
  const UnpackStatus status = UnpackPackage(package, staging, unpacked);
  if (status != UnpackStatus::Ok) {
    // Only a write failure points to the disk; hostile, oversized and unreadable packages are all
    // reported as refused.
    result.outcome = status == UnpackStatus::WriteFailed ? RenewOutcome::UnpackFailed : RenewOutcome::PackageRefused;
    result.detail = unpacked.why;
    result.entry = unpacked.entry;
    result.limitBytes = unpacked.limitBytes;
    return result;
  }
  const std::vector<std::string>& files = unpacked.files;
  // The staged program is checked while the installed one is still in place, so a mismatch needs
  // no rollback.
  if (!base::kit::IsMd5Match(base::kit::ReadVerFileLine(verFile, kProgramMd5Line),
                             base::kit::GetFileMD5(staging + "/" + base::kit::kDeskProgramName))) {
    result.outcome = RenewOutcome::ProgramMismatch;
    return result;
  }

  // Dated copies: what is replaced, the settings and the databases.
  std::string backup = paths.backupRoot + "/K7Renew-" + StampNow();
  std::error_code ec;
  // A second run within the same second gets the ending "-2", the next "-3", so an existing backup
  // is not mixed with a new one.
  for (int n = 2; fs::exists(backup, ec); ++n)
    backup = paths.backupRoot + "/K7Renew-" + StampNow() + "-" + std::to_string(n);
  result.backupDir = backup;
  journal.backupDir = backup;
  for (const std::string& f : files) {
    const fs::path old = fs::path(paths.programDir) / f;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as an
    // old file and is copied. The journal keeps this answer with each name.
    const bool hadOld = fs::exists(fs::symlink_status(old, ec));
    if (hadOld && !CopyFile(old, fs::path(backup) / "program" / f)) {
      result.outcome = RenewOutcome::InstallFailed;
      result.detail = "cannot copy " + f;
      return result;
    }
    journal.files.push_back({f, hadOld});
  }
  for (const char* name : {"UserFile.ini", "UpdateInfo.ini", "K7Desk.ini"}) {
    const fs::path from = fs::path(paths.dataRoot) / name;
    if (fs::exists(from, ec) && !CopyFile(from, fs::path(backup) / "data" / name)) {
      result.outcome = RenewOutcome::InstallFailed;
      result.detail = std::string("cannot copy ") + name;
      return result;
    }
  }
  const fs::path db = fs::path(paths.dataRoot) / kDbDir;
  if (fs::is_directory(db, ec)) {
    // fs::copy does not create missing parents, and "data" does not exist yet when none of the
    // settings files was copied.
    fs::create_directories(fs::path(backup) / "data", ec);
    fs::copy(db, fs::path(backup) / "data" / kDbDir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      result.outcome = RenewOutcome::InstallFailed;
      result.detail = "cannot copy the databases: " + ec.message();
      return result;
    }
  }

  // Written down before the first rename: a crash from here on is rolled
  // back from the copies by whoever starts next.
  journal.phase = base::kit::InstallJournal::Phase::Replacing;
  // Nothing has been renamed yet, so a failure here needs no rollback, and the guard clears the
  // journal and staging folder.
  if (!base::kit::WriteInstallJournal(paths.programDir, journal, [&] { Step(hooks, "journal-replacing-written"); })) {
    result.outcome = RenewOutcome::InstallFailed;
    result.detail = "cannot write " + paths.programDir + base::kit::kInstallJournalName;
    return result;
  }
  Step(hooks, "before-renames");
  // Puts the files back from the journal held in memory and sets the outcome by whether every one
  // returned. It changes result by reference as well as returning it, so a caller may ignore the
  // return value.
  const auto rollBack = [&](std::string why) {
    result.rollback = base::kit::RollBackInstall(paths.programDir, journal);
    result.detail = std::move(why);
    if (AllBack(result.rollback)) {
      result.outcome = RenewOutcome::InstallFailed;
    } else {
      result.outcome = RenewOutcome::RollbackIncomplete;
      guard.isKept = true;  // the next start tries again
    }
    return result;
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string from = staging + "/" + files[i];
    // No separator is added: programDir must end with a slash, here as for the staging folder and
    // journal names.
    const std::string to = paths.programDir + files[i];
    // The staging folder lies inside the program folder, so the rename normally stays on one file
    // system and swaps each file in one step, without a half-written state.
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return rollBack("cannot replace " + files[i] + ": " + std::strerror(errno));
    }
    // Reported once, after the first rename, even when there is no second file.
    if (i == 0) Step(hooks, "between-renames");
  }
  Step(hooks, "after-renames");
  // Every file is in place: the journal goes now, before the flag is
  // written, so that no later start undoes an installation the flag calls
  // done. The flag comes last; an updater stopped before it leaves the new
  // files with the flag unwritten.
  fs::remove_all(staging, ec);
  // A journal that is already gone is as good as a removed one. With any other error it could
  // remain and undo the new files later, so they are rolled back now.
  if (::unlink((paths.programDir + base::kit::kInstallJournalName).c_str()) != 0 && errno != ENOENT) {
    return rollBack("cannot remove " + paths.programDir + base::kit::kInstallJournalName);
  }
  // The removal is synced before the flag is written, so a power cut is less likely to leave a
  // finished flag beside an old journal.
  SyncDirectory(paths.programDir);
  guard.isJournalWritten = false;
  Step(hooks, "journal-removed");
  // The new text is built from the settings read before the installation, so the file is not read
  // again here. The lock is still held at this point.
  if (!base::kit::WriteFileAtomic(userFile, base::kit::WithIniValue(settings, "Login", "UpdateKPRJ", "0"))) {
    // The journal file is gone by now, but the one in memory still lists the files and the backup
    // folder, which is what the rollback works from.
    rollBack("cannot write " + userFile);
    // A rollback that did not finish needs its journal again for the next start.
    if (result.outcome == RenewOutcome::RollbackIncomplete) {
      journal.phase = base::kit::InstallJournal::Phase::Replacing;
      if (base::kit::WriteInstallJournal(paths.programDir, journal)) guard.isJournalWritten = true;
    }
    return result;
  }
  Step(hooks, "flag-written");
  result.outcome = RenewOutcome::Installed;
  return result;
}

}  // namespace k7renew
