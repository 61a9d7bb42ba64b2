/*
 * Gathers what an update needs from the system: whole-file reads and writes, the version
 * description, MD5 digests, version numbers, the folders in use, ini text and the lock file. Small
 * files are read through ReadFileBytes with a size limit, whereas GetFileMD5 goes block by block.
 * Ini text is handled by offsets into the original, so a changed value leaves the rest of the text
 * byte for byte as it was. The lock is an flock on a file in the data root, held for as long as
 * DeskLock keeps its descriptor open.
 */
#include "UpdateKit.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace base::kit {
namespace fs = std::filesystem;

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr int kPollMs = 100;

struct MdFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string HexOf(const unsigned char* bytes, unsigned n) {
  std::string out;
  out.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    // High four bits first, in capitals: the byte 0x3C gives "3C". IsMd5Match depends on this
    // spelling.
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // A first character that is not blank was found, so the search from the end finds one too and
  // the length is at least 1.
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Splits a text into lines the way the description is read: LF ends a line,
// a CR before it is dropped, a last line without LF still counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Steps over the LF; for a last line without one this passes the end of the text and stops the
    // loop. "a\r\n\nb" gives "a", "" and "b".
    from = end + 1;
  }
  return lines;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, uint64_t maxBytes) {
  bytes.clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const uintmax_t size = fs::file_size(path, ec);
  // Checked before the buffer is made, so an oversized file costs no memory.
  if (ec || size > maxBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file that shrank after its size was asked gives fewer bytes and fails; one that grew is read
  // up to the earlier size.
  return static_cast<uintmax_t>(in.gcount()) == size;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, const std::function<void()>& beforeRename) {
  const std::string temp = path + kAtomicTempSuffix;
  // The temporary's name is fixed: a leftover is truncated and used again, and a path must not be
  // written from two places at once.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  bool isOk = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      isOk = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The contents have to be on the disk before the rename; otherwise a power loss could leave the
  // final name on an incomplete file.
  isOk = isOk && ::fsync(fd) == 0;
  isOk = ::close(fd) == 0 && isOk;
  // At this moment the temporary is complete and closed, while `path` still holds the old contents
  // or nothing.
  if (isOk && beforeRename) beforeRename();
  // The folder is not flushed here. A caller whose rename must outlast a power loss does that
  // afterwards, as WriteInstallJournal does.
  if (isOk && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool RemoveAtomicLeftovers(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string prefix = target.filename().string() + kAtomicTempSuffix;
  bool isFound = false;
  std::error_code ec;
  // A bare file name has no parent path, so its leftovers are looked for in the current folder.
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The fixed name, or the fixed name and a process id.
    if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
    std::error_code removeEc;
    // Only a removal that worked counts; a leftover that cannot be removed does not keep the
    // others from being tried.
    if (std::filesystem::remove(entry.path(), removeEc)) isFound = true;
  }
  return isFound;
}

bool LoadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  lines.clear();
  if (!ReadFileBytes(path, text, kMaxVerFileBytes)) return false;
  lines = SplitLines(text);
  return true;
}

std::string ReadVerFileLine(const std::string& path, int index) {
  std::vector<std::string> lines;
  // A description of fewer than six lines counts as none, whichever line is asked for. A negative
  // index is caught before the cast, which would turn it into a huge one. The empty answer can
  // also be a line that is empty.
  if (!LoadLines(path, lines) || lines.size() < 6 || index < 0 || static_cast<size_t>(index) >= lines.size()) {
    return {};
  }
  return lines[static_cast<size_t>(index)];
}

VerFileHead ReadVerFile(const std::string& path) {
  VerFileHead head;
  std::vector<std::string> lines;
  if (!LoadLines(path, lines)) return head;
  std::string* fields[] = {&head.programVersion, &head.firmwareVersion, &head.importance, &head.compulsion};
  // Unlike ReadVerFileLine, this takes what a short file has: with two lines, the two versions are
  // filled and the other fields keep their defaults.
  for (size_t i = 0; i < 4 && i < lines.size(); ++i) *fields[i] = lines[i];
  return head;
}

std::string Md5Hex(const std::string& bytes) {
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  // The EVP calls answer 1 on success. MD5 can be turned off in a restricted OpenSSL setup; the
  // digest is then empty, which IsMd5Match never accepts.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) {
    return {};
  }
  return HexOf(digest, n);
}

std::string GetFileMD5(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  char block[64 * 1024];
  // The last read is usually short and sets the stream's fail state, yet gcount still tells how
  // many bytes came, so they are hashed before the loop ends.
  while (in) {
    in.read(block, sizeof block);
    const std::streamsize got = in.gcount();
    if (got > 0 && EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(got)) != 1) return {};
  }
  // Tells a read error from the plain end of the file, so that the digest of half a file is never
  // returned.
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) return {};
  return HexOf(digest, n);
}

bool IsMd5Match(const std::string& expected, const std::string& actual) {
  // Empty is how the digest functions report failure, so two empty strings are no match. The
  // comparison is exact: an expected digest in small letters differs from the capitals HexOf
  // writes.
  return !expected.empty() && !actual.empty() && expected == actual;
}

std::optional<int> VersionHundredths(const std::string& text) {
  const std::string t = Trim(text);
  const size_t dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  const std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  const auto isDigits = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  // Digits are required before the dot and, if there is a dot, after it. Six digits keep the
  // result well within int: 999999 becomes 99999900, to which the fraction adds at most 100.
  if (!isDigits(whole) || (dot != std::string::npos && !isDigits(frac)) || whole.size() > 6) return std::nullopt;
  int value = std::atoi(whole.c_str()) * 100;
  if (!frac.empty()) value += (frac[0] - '0') * 10;
  if (frac.size() > 1) value += frac[1] - '0';
  // The third decimal rounds and later ones are ignored: "1.2" gives 120, "1.256" gives 126,
  // "1.2549" gives 125, and "1.999" carries over to 200.
  if (frac.size() > 2 && frac[2] >= '5') value += 1;
  return value;
}

std::string ExecutableDir() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  // readlink adds no closing NUL, so the length has to come from its result.
  const std::string exe(path, static_cast<size_t>(n));
  // The slash is kept: "/opt/k7/K7Desk" gives "/opt/k7/", to which a file name can be appended
  // directly.
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string DataRoot() {
  const char* root = std::getenv(kDataRootVariable);
  // A variable that is set but empty counts as unset.
  return WithSlash((root && *root) ? std::string(root) : ExecutableDir());
}

// The first that applies wins: the configured folder, a backup folder already in the data root,
// the user's data folder from XDG_DATA_HOME, the one below HOME, and last the data root even
// though the folder is not there yet. Nothing is created here.
std::string BackupRootFor(const std::string& configured, const std::string& dataRoot) {
  const std::string chosen = Trim(configured);
  if (!chosen.empty()) return chosen;
  const std::string inDataRoot = WithSlash(dataRoot) + kBackupDirName;
  std::error_code ec;
  if (fs::is_directory(inDataRoot, ec)) return inDataRoot;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative path would depend on the current folder, so it is passed over, and likewise for
  // HOME.
  if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / kBackupDirName).string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return (fs::path(home) / ".local" / "share" / kBackupDirName).string();
  return inDataRoot;
}

std::string BackupRootDir(const std::string& dataRoot) {
  std::string text;
  // A user file that is missing or larger than 1 MiB leaves the text empty; no value is then found
  // and the default order applies.
  ReadFileBytes(WithSlash(dataRoot) + kUserFileName, text, 1 << 20);
  return BackupRootFor(IniValue(text, "BackUp", "BackupDir").value_or(""), dataRoot);
}

namespace {

// Offsets into the text instead of copies, so that WithIniValue can cut and insert in place. In
// "a=1\r\nb=2" the first line has begin 0, end 3 and next 5.
struct IniLine {
  size_t begin;
  size_t end;  // the line's text ends here (before CR LF)
  size_t next;
};

std::vector<IniLine> IniLines(const std::string& text) {
  std::vector<IniLine> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    const size_t next = nl == std::string::npos ? text.size() : nl + 1;
    if (nl == std::string::npos) nl = text.size();
    size_t end = nl;
    if (end > from && text[end - 1] == '\r') --end;
    lines.push_back({from, end, next});
    from = next;
  }
  return lines;
}

bool SectionOf(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  // Only the first "=" divides, so "a=b=c" has the key "a" and the value "b=c".
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

}  // namespace

std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
  bool isInSection = false;
  for (const IniLine& l : IniLines(text)) {
    const std::string line = text.substr(l.begin, l.end - l.begin);
    std::string name;
    std::string value;
    // The section test comes first, so a line such as "[a=b]" is a section and not a key. A
    // section that appears twice is searched in both places, and the first matching key wins.
    if (SectionOf(line, name)) {
      isInSection = SameAscii(name, section);
    } else if (isInSection && KeyOf(line, name, value) && SameAscii(name, key)) {
      return value;
    }
  }
  return std::nullopt;
}

std::string WithIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value) {
  const std::vector<IniLine> lines = IniLines(text);
  // The file's own line ending is kept for what is added.
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  bool isInSection = false;
  std::optional<size_t> sectionEnd;  // where a new key of the section goes
  for (const IniLine& l : lines) {
    const std::string line = text.substr(l.begin, l.end - l.begin);
    std::string name;
    std::string old;
    if (SectionOf(line, name)) {
      // The next section line ends the search, so only the first section of this name is looked at
      // or added to.
      if (isInSection) break;
      isInSection = SameAscii(name, section);
      if (isInSection) sectionEnd = l.next;
      continue;
    }
    if (!isInSection) continue;
    if (KeyOf(line, name, old) && SameAscii(name, key)) {
      // KeyOf has found a "=" in this line, so the search stays within it. Key and line ending are
      // kept, while blanks around the old value go with it.
      const size_t eq = text.find('=', l.begin);
      return text.substr(0, eq + 1) + value + text.substr(l.end);
    }
    // Only lines with content move the place on, so a new key lands before the blank lines that
    // set off the next section: adding y=2 to "[A]\nx=1\n\n[B]\n" gives "[A]\nx=1\ny=2\n\n[B]\n".
    if (!Trim(line).empty()) sectionEnd = l.next;
  }
  std::string out = text;
  if (sectionEnd) {
    std::string insert = key + "=" + value + eol;
    size_t at = *sectionEnd;
    // The section's last line may end the text without a line break; the new key would otherwise
    // be glued to it.
    if (at > 0 && out[at - 1] != '\n') {
      insert = eol + insert;
    }
    return out.insert(at, insert);
  }
  if (!out.empty() && out.back() != '\n') out += eol;
  return out + "[" + section + "]" + eol + key + "=" + value + eol;
}

DeskLock::~DeskLock() { Release(); }

bool DeskLock::Acquire(const std::string& dataRoot) {
  // flock treats a second open of the same file as another holder, so a lock this object still has
  // would refuse its own new request.
  Release();
  const std::string path = WithSlash(dataRoot) + kDeskLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Written only under the lock, so a start that loses the race cannot overwrite the holder's
  // number. Truncating first keeps digits of a longer old number from staying behind.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void DeskLock::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);  // closing drops the lock; the file stays for the next holder
  m_fd = -1;
}

bool IsDeskLockHeld(const std::string& dataRoot, pid_t* holder) {
  if (holder) *holder = 0;
  const std::string path = WithSlash(dataRoot) + kDeskLockFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // no file: nobody ever held it here
  // A shared request is refused only while someone holds the exclusive lock, so several programs
  // may ask at once without taking each other for the holder.
  const bool isHeld = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // Given back at once, because an Acquire elsewhere is refused while this shared lock lasts.
  if (!isHeld) ::flock(fd, LOCK_UN);
  if (isHeld && holder) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    // The holder stays 0 when the file is still empty, as between a new holder's flock and its
    // write. The zeroed last byte of the buffer ends the text for strtol.
    if (n > 0) *holder = static_cast<pid_t>(std::strtol(text, nullptr, 10));
  }
  ::close(fd);
  return isHeld;
}

bool WaitForDeskLockRelease(const std::string& dataRoot, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!IsDeskLockHeld(dataRoot)) return true;
    // Checked after the lock, so a timeout of 0 still looks once. True only says that the lock was
    // free at that moment; whoever needs it must still call Acquire.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool IsDeskProcessOf(pid_t pid, const std::string& programDir) {
  if (pid <= 0) return false;
  char exe[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::error_code ec;
  // The kernel's link holds the path with links resolved, so the expected path is resolved as well
  // before the two are compared. Checking the program guards against a process id that has since
  // gone to another process.
  const fs::path expected = fs::weakly_canonical(fs::path(WithSlash(programDir) + kDeskProgramName), ec);
  return std::string(exe, static_cast<size_t>(n)) == expected.string();
}

}  // namespace base::kit
