#include "RenewFlow.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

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

bool IsHostileName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() > 1 && name[1] == ':') return true;  // a drive letter
  for (const std::string& part : PartsOf(name)) {
    if (part == "..") return true;
  }
  return false;
}

std::string BaseOf(const std::string& name) {
  const std::vector<std::string> parts = PartsOf(name);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!it->empty() && *it != ".") return *it;
  }
  return {};
}

bool WriteAll(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Opens a staged file for writing; a link in its place is never followed.
int OpenStaged(const std::string& path, mode_t mode) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return -2;  // a link or folder under this name
    ::unlink(path.c_str());
  }
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  const auto status = fs::symlink_status(from, ec);
  if (fs::is_symlink(status)) {
    fs::remove(to, ec);
    fs::copy_symlink(from, to, ec);
    return !ec;
  }
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

std::string StampNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

bool IsProtectedName(const std::string& name) {
  const std::string n = Lower(name);
  static const char* const kNames[] = {"userfile.ini", "updateinfo.ini", "k7desk.ini", "k7desk.lock", "sendlog.txt"};
  for (const char* k : kNames) {
    if (n == k) return true;
  }
  const auto endsWith = [&n](const char* tail) {
    const size_t len = std::strlen(tail);
    return n.size() >= len && n.compare(n.size() - len, len, tail) == 0;
  };
  return endsWith(".db") || endsWith(".db-journal") || endsWith(".db-wal") || endsWith(".db-shm") ||
         endsWith(".log");
}

UnpackStatus UnpackPackage(const std::string& package, const std::string& stagingDir,
                           std::vector<std::string>& files, std::string& why) {
  files.clear();
  std::unique_ptr<archive, ArchiveFree> in(archive_read_new());
  archive_read_support_filter_all(in.get());
  archive_read_support_format_all(in.get());
  if (archive_read_open_filename(in.get(), package.c_str(), 64 * 1024) != ARCHIVE_OK) {
    why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot open";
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
    if (++entries > kMaxEntries) {
      why = "too many entries";
      return UnpackStatus::TooLarge;
    }
    if (IsHostileName(name)) {
      why = "entry name " + name;
      return UnpackStatus::Hostile;
    }
    const mode_t type = archive_entry_filetype(entry);
    const char* hard = archive_entry_hardlink(entry);
    if (hard != nullptr) {
      const std::string target = hard;
      if (IsHostileName(target)) {
        why = "hard link " + name + " to " + target;
        return UnpackStatus::Hostile;
      }
      planned.push_back({BaseOf(name), AE_IFREG, BaseOf(target)});
      continue;
    }
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK) {
      const char* sym = archive_entry_symlink(entry);
      const std::string target = sym ? sym : "";
      // After unpacking every file stands in one folder: only a link to a
      // sibling stays inside it.
      if (target.empty() || target.find('/') != std::string::npos || target.find('\\') != std::string::npos ||
          target == "..") {
        why = "link " + name + " to " + target;
        return UnpackStatus::Hostile;
      }
      planned.push_back({BaseOf(name), AE_IFLNK, target});
      continue;
    }
    if (type != AE_IFREG) {
      why = "special file " + name;
      return UnpackStatus::Hostile;
    }
    const la_int64_t size = archive_entry_size(entry);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxEntryBytes || (total += size) > kMaxTotalBytes) {
      why = "entry " + name + " too large";
      return UnpackStatus::TooLarge;
    }
    planned.push_back({BaseOf(name), AE_IFREG, {}});
  }
  if (rc != ARCHIVE_EOF) {
    why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "damaged";
    return UnpackStatus::Unreadable;
  }
  // A link and a file of one name: the file would be written through it.
  for (const Planned& a : planned) {
    for (const Planned& b : planned) {
      if (&a != &b && a.base == b.base && (a.type == AE_IFLNK) != (b.type == AE_IFLNK)) {
        why = "file written through link " + a.base;
        return UnpackStatus::Hostile;
      }
    }
  }

  // Second pass: write.
  in.reset(archive_read_new());
  archive_read_support_filter_all(in.get());
  archive_read_support_format_all(in.get());
  if (archive_read_open_filename(in.get(), package.c_str(), 64 * 1024) != ARCHIVE_OK) return UnpackStatus::Unreadable;
  std::error_code ec;
  fs::create_directories(stagingDir, ec);
  const auto remember = [&files](const std::string& base) {
    for (const std::string& f : files) {
      if (f == base) return;
    }
    files.push_back(base);
  };
  while ((rc = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    const std::string base = BaseOf(name);
    if (base.empty() || IsProtectedName(base)) {
      if (!base.empty()) std::fprintf(stderr, "%sleft out %s: the workstation keeps its own\n", kLogPrefix, name.c_str());
      continue;
    }
    const std::string target = stagingDir + "/" + base;
    if (const char* hard = archive_entry_hardlink(entry)) {
      if (!CopyFile(stagingDir + "/" + BaseOf(hard), target)) {
        why = "hard link " + name;
        return UnpackStatus::Hostile;
      }
      remember(base);
      continue;
    }
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK) {
      ::unlink(target.c_str());
      if (::symlink(archive_entry_symlink(entry), target.c_str()) != 0) return UnpackStatus::WriteFailed;
      remember(base);
      continue;
    }
    const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
    const int fd = OpenStaged(target, mode);
    if (fd == -2) {
      why = "file written through link " + base;
      return UnpackStatus::Hostile;
    }
    if (fd < 0) return UnpackStatus::WriteFailed;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r;
    bool isOk = true;
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (::lseek(fd, offset, SEEK_SET) < 0 || !WriteAll(fd, static_cast<const char*>(block), size)) {
        isOk = false;
        break;
      }
    }
    isOk = isOk && r == ARCHIVE_EOF && ::fsync(fd) == 0;
    ::close(fd);
    if (!isOk) {
      why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot write " + base;
      return r == ARCHIVE_EOF ? UnpackStatus::WriteFailed : UnpackStatus::Unreadable;
    }
    remember(base);
  }
  if (rc != ARCHIVE_EOF) {
    why = archive_error_string(in.get()) ? archive_error_string(in.get()) : "damaged";
    return UnpackStatus::Unreadable;
  }
  return UnpackStatus::Ok;
}

namespace {

// Removes the staging folder on every way out.
struct StagingGuard {
  std::string dir;
  ~StagingGuard() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

bool WaitForDesk(const RenewPaths& paths, const RenewHooks& hooks) {
  if (k7kit::WaitForDeskLockRelease(paths.dataRoot, hooks.lockWaitMs)) return true;
  // Still held: only a workstation of this very directory is asked to end,
  // and only by the id its lock names.
  pid_t holder = 0;
  if (!k7kit::IsDeskLockHeld(paths.dataRoot, &holder)) return true;
  if (!k7kit::IsDeskProcessOf(holder, paths.programDir)) return false;
  const bool isAsked = hooks.endProcess ? hooks.endProcess(holder) : ::kill(holder, SIGTERM) == 0;
  return isAsked && k7kit::WaitForDeskLockRelease(paths.dataRoot, hooks.endWaitMs);
}

}  // namespace

RenewResult RunUpdate(const RenewPaths& paths, const RenewHooks& hooks) {
  RenewResult result;
  const std::string verFile = paths.backupRoot + "/" + k7kit::kVerFileName;
  const std::string package = paths.backupRoot + "/" + k7kit::kPackageFileName;
  if (!k7kit::IsMd5Match(k7kit::ReadVerFileLine(verFile, kPackageMd5Line), k7kit::GetFileMD5(package))) {
    result.outcome = RenewOutcome::PackageMismatch;
    return result;
  }
  if (!WaitForDesk(paths, hooks)) {
    result.outcome = RenewOutcome::DeskStillRunning;
    return result;
  }
  // Inside the program directory, so that the new files move into place by
  // rename on the same file system.
  StagingGuard staging{paths.programDir + ".k7renew-staging-" + std::to_string(::getpid())};
  {
    std::error_code ec;
    fs::remove_all(staging.dir, ec);
  }
  std::vector<std::string> files;
  const UnpackStatus unpacked = UnpackPackage(package, staging.dir, files, result.detail);
  if (unpacked != UnpackStatus::Ok) {
    result.outcome = unpacked == UnpackStatus::WriteFailed ? RenewOutcome::InstallFailed : RenewOutcome::PackageRefused;
    return result;
  }
  if (!k7kit::IsMd5Match(k7kit::ReadVerFileLine(verFile, kProgramMd5Line),
                         k7kit::GetFileMD5(staging.dir + "/" + k7kit::kDeskProgramName))) {
    result.outcome = RenewOutcome::ProgramMismatch;
    return result;
  }

  // Dated copies: what is replaced, the settings and the databases.
  std::string backup = paths.backupRoot + "/K7Renew-" + StampNow();
  std::error_code ec;
  for (int n = 2; fs::exists(backup, ec); ++n) backup = paths.backupRoot + "/K7Renew-" + StampNow() + "-" + std::to_string(n);
  result.backupDir = backup;
  std::vector<std::string> replaced;  // files that existed before
  for (const std::string& f : files) {
    const fs::path old = fs::path(paths.programDir) / f;
    if (fs::exists(fs::symlink_status(old, ec))) {
      if (!CopyFile(old, fs::path(backup) / "program" / f)) {
        result.outcome = RenewOutcome::InstallFailed;
        result.detail = "cannot copy " + f;
        return result;
      }
      replaced.push_back(f);
    }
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
    fs::create_directories(fs::path(backup) / "data", ec);
    fs::copy(db, fs::path(backup) / "data" / kDbDir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      result.outcome = RenewOutcome::InstallFailed;
      result.detail = "cannot copy the databases: " + ec.message();
      return result;
    }
  }

  // Into place, one rename a file; a failure puts back what was there.
  std::vector<std::string> moved;
  const auto rollBack = [&] {
    for (const std::string& f : moved) {
      const fs::path target = fs::path(paths.programDir) / f;
      std::error_code e;
      fs::remove(target, e);
      bool wasThere = false;
      for (const std::string& r : replaced) wasThere = wasThere || r == f;
      if (wasThere) CopyFile(fs::path(backup) / "program" / f, target);
    }
  };
  for (const std::string& f : files) {
    const std::string from = staging.dir + "/" + f;
    const std::string to = paths.programDir + f;
    if (::rename(from.c_str(), to.c_str()) != 0) {
      result.detail = "cannot replace " + f + ": " + std::strerror(errno);
      rollBack();
      result.outcome = RenewOutcome::InstallFailed;
      return result;
    }
    moved.push_back(f);
  }
  const std::string userFile = paths.dataRoot + k7kit::kUserFileName;
  std::string text;
  k7kit::ReadFileBytes(userFile, text, 1 << 20);
  if (!k7kit::WriteFileAtomic(userFile, k7kit::WithIniValue(text, "Login", "UpdateKPRJ", "0"))) {
    result.detail = "cannot write UserFile.ini";
    rollBack();
    result.outcome = RenewOutcome::InstallFailed;
    return result;
  }
  result.outcome = RenewOutcome::Installed;
  return result;
}

}  // namespace k7renew
