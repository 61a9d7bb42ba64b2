#include "print/FaceCopyCache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/UniqueFd.h"

namespace desk::print {

namespace {

namespace fs = std::filesystem;

// The first line of a check file; a change in how copies are made changes
// it, and every copy kept before is made anew.
constexpr char kCheckFormat[] = "k7 face copy 1";
constexpr uint64_t kMaxCheckBytes = 64 * 1024;

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// The SHA-256 of `bytes` in hex; empty when the digest could not be made.
std::string Sha256Hex(const std::string& bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) {
    return {};
  }
  return Hex(std::string_view(reinterpret_cast<const char*>(digest), n));
}

// The check file's text for `source` as it is now; empty when the face file
// cannot be looked at.
std::string SourceLines(const FaceSource& source) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(source.path, ec);
  if (ec) return {};
  const fs::file_time_type mtime = fs::last_write_time(source.path, ec);
  if (ec) return {};
  return std::string(kCheckFormat) + "\nsource " + source.path + "\nindex " + std::to_string(source.index) + "\nsize " +
         std::to_string(size) + "\nmtime " + std::to_string(mtime.time_since_epoch().count()) + "\nidentity " +
         Hex(source.identity) + "\n";
}

std::string CheckLines(const FaceSource& source, const std::string& copy) {
  const std::string sourceLines = SourceLines(source);
  const std::string digest = Sha256Hex(copy);
  if (sourceLines.empty() || digest.empty()) return {};
  return sourceLines + "copy " + std::to_string(copy.size()) + " " + digest + "\n";
}

// `path` opened for reading when it is a regular file of its folder; -1
// otherwise. A FIFO would hold the open for ever (and with it the print
// waiting for the faces and the program's end), a device or a link could
// hand out anything: nothing but a regular file is opened, and that without
// following a link or waiting.
int OpenRegular(const fs::path& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  // Replaced between the look and the open: not the file looked at.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The whole regular file at `path` when it holds at most `limit` bytes: one
// that is longer by its size is refused before a byte is read, and the bytes
// are counted as they are read besides (a file that grows meanwhile);
// false when it is no regular file, cannot be read or is longer.
bool ReadBounded(const fs::path& path, uint64_t limit, std::string& out) {
  const base::platform::UniqueFd fd(OpenRegular(path));
  if (fd.Get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) return false;
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got > limit) return false;
      out.resize(std::min<uint64_t>(got * 2, limit + 1));
    }
    const ssize_t n = ::read(fd.Get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > limit) return false;
  out.resize(got);
  return true;
}

constexpr char kTemporaryEnding[] = ".part";

// Whether the name `fd` was opened under in `path` still names that file.
bool IsStillNamed(int fd, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The temporary `path` opened for writing and locked, while its name still
// names it; -1 when it cannot be made so.
int CreateLocked(const fs::path& path) {
  // A tidy that took the file between its creation and its lock (a session
  // of another machine over a shared folder) has removed it or is about to:
  // it is made again, a few times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A file of that name is left from an earlier process of the same id;
    // it is no write of this one.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsStillNamed(fd, path)) return fd;
    ::close(fd);
  }
  return -1;
}

bool WriteReplacing(const fs::path& path, const std::string& bytes) {
  // A name of this process's own: two workstations' tests or sessions may
  // keep the same copy at once.
  const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + kTemporaryEnding;
  // Locked while it is written: the tidying of a session started meanwhile
  // leaves a temporary alone as long as its write runs, and removes it once
  // the writer is gone however it ended.
  const int fd = CreateLocked(temporary);
  if (fd < 0) return false;
  bool isKept = base::platform::WriteAll(fd, bytes);
  std::error_code ec;
  if (isKept) fs::rename(temporary, path, ec);
  isKept = isKept && !ec;
  if (!isKept) ::unlink(temporary.c_str());
  ::close(fd);
  return isKept;
}

// The process id a temporary of the cache's own is named after
// (`<name>.otf.<pid>.part`, `<name>.check.<pid>.part`); 0 for any other
// name.
pid_t WriterOf(const std::string& file) {
  if (!file.ends_with(kTemporaryEnding)) return 0;
  const std::string_view stem(file.data(), file.size() - (sizeof(kTemporaryEnding) - 1));
  const size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == stem.size() || stem.size() - dot > 10) return 0;
  const std::string_view digits = stem.substr(dot + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  const std::string_view base = stem.substr(0, dot);
  bool isOwn = false;
  for (const std::string_view ending : {std::string_view(".otf"), std::string_view(".check")})
    isOwn = isOwn || (base.size() > ending.size() && base.ends_with(ending));
  if (!isOwn) return 0;
  const long pid = std::stol(std::string(digits));
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// Whether a process of that id runs on this machine (one of another user's
// included).
bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

fs::path CopyPath(const std::string& dir, const std::string& name) { return fs::path(dir) / (name + ".otf"); }
fs::path CheckPath(const std::string& dir, const std::string& name) { return fs::path(dir) / (name + ".check"); }

}  // namespace

bool KeepFaceCopy(const std::string& dir, const std::string& name, const FaceSource& source, const std::string& copy) {
  if (copy.empty() || copy.size() > kMaxKeptCopyBytes) return false;
  const std::string check = CheckLines(source, copy);
  if (check.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  // The old check goes first: a copy being replaced is never taken for the
  // new face's, nor the new copy for the old.
  fs::remove(CheckPath(dir, name), ec);
  return WriteReplacing(CopyPath(dir, name), copy) && WriteReplacing(CheckPath(dir, name), check);
}

std::string KeptFaceCopy(const std::string& dir, const std::string& name, const FaceSource& source) {
  std::string check;
  if (!ReadBounded(CheckPath(dir, name), kMaxCheckBytes, check)) return {};
  const std::string sourceLines = SourceLines(source);
  if (sourceLines.empty() || check.compare(0, sourceLines.size(), sourceLines) != 0) return {};
  std::string copy;
  if (!ReadBounded(CopyPath(dir, name), kMaxKeptCopyBytes, copy) || copy.empty()) return {};
  const std::string digest = Sha256Hex(copy);
  if (digest.empty() || check != sourceLines + "copy " + std::to_string(copy.size()) + " " + digest + "\n") return {};
  return copy;
}

void TidyFaceCopies(const std::string& dir, const std::vector<std::string>& namesInUse) {
  const std::set<std::string> inUse(namesInUse.begin(), namesInUse.end());
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string file = path.filename().string();
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || S_ISDIR(named.st_mode)) continue;
    if (const pid_t writer = WriterOf(file); writer != 0) {
      // A temporary of a process that still runs may be a write between
      // its creation and its lock; one whose writer still holds its lock is
      // a write that runs (of another machine over a shared folder too);
      // one whose lock cannot be looked at is left as well.
      if (IsRunning(writer)) continue;
      const bool isRegular = S_ISREG(named.st_mode);
      const int fd = isRegular ? OpenRegular(path) : -1;
      if (isRegular && (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      struct stat now {};
      if (::lstat(path.c_str(), &now) == 0 && now.st_dev == named.st_dev && now.st_ino == named.st_ino)
        ::unlink(path.c_str());
      if (fd >= 0) ::close(fd);
      continue;
    }
    if (file.ends_with(kTemporaryEnding)) continue;  // no temporary of the cache's own
    for (const std::string_view ending : {std::string_view(".otf"), std::string_view(".check")}) {
      if (file.size() > ending.size() && file.ends_with(ending) &&
          inUse.count(file.substr(0, file.size() - ending.size())) == 0) {
        ::unlink(path.c_str());
      }
    }
  }
}

}  // namespace desk::print
