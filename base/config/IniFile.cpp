/*
 * Reads and writes INI text by loading the whole file for a lookup or a change. ReadLines splits
 * it into lines, SectionName tracks the current section and KeyLine picks out the entries. A write
 * takes the same path, alters or inserts one line, and hands the joined text to ReplaceFile, which
 * swaps in a complete new file. Only the path is kept between calls.
 */
#include "config/IniFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/UniqueFd.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::platform::UniqueFd;

namespace base::config {
namespace {

constexpr char kLogPrefix[] = "settings: ";

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A settings file is a small regular file. A pipe or a device under its name
// would stall the program at its first read (a pipe's opening waits for a
// writer), and such a file is refused before anything is read from it.
constexpr size_t kMaxIniBytes = 1 << 20;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // The type is tested on the open descriptor, so the file checked is the file read. O_NONBLOCK
  // lets the opening of a pipe return at once, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return lines;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s%s is not a regular file and is not read\n", kLogPrefix, path.c_str());
    return lines;
  }
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxIniBytes) {
      std::fprintf(stderr, "%s%s is larger than a settings file can be and is not read\n", kLogPrefix, path.c_str());
      return lines;
    }
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed. WriteString ends each line with CR and LF, so a CR left
    // here would double at the next write.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" gives name; anything else is no section line.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = base::text::TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = base::text::TrimBlanks(std::string_view(t).substr(1, t.size() - 2));
  return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  std::string t = base::text::TrimBlanks(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  // The first equals sign splits the line, so a=b=c gives key a and value b=c. GBK trail bytes
  // start at 0x40, above 0x3D, so the search cannot hit the middle of a character.
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = base::text::TrimBlanks(std::string_view(t).substr(0, eq));
  value = base::text::TrimBlanks(std::string_view(t).substr(eq + 1));
  return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ParseInteger(const std::string& text, int& value) {
  if (text.empty()) return false;
  const char* digits = text.c_str();
  int base = 10;
  bool isNegative = false;
  if (*digits == '-' || *digits == '+') isNegative = *digits++ == '-';
  if (*digits == '$') {
    base = 16;
    ++digits;
  } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits += 2;
  }
  // strtoll accepts a sign or a leading blank itself, which would let --5 or $-5 through. The
  // empty rest covers a lone sign, $ or 0x. The sign precedes the prefix, so -$1F gives -31.
  if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') return false;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(digits, &end, base);
  if (errno != 0 || *end != '\0') return false;
  if (isNegative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  value = static_cast<int>(n);
  return true;
}

// Writes `content` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. The temporary is removed on every failure.
bool ReplaceFile(const std::string& path, const std::string& content) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    std::fprintf(stderr, "%s%s is not a regular file and is not replaced\n", kLogPrefix, path.c_str());
    return false;
  }
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    std::fprintf(stderr, "%scannot create a temporary file for %s: %s\n", kLogPrefix, path.c_str(),
                 std::strerror(errno));
    return false;
  }
  // mkstemp creates the file for its owner alone, so the old file's permission bits are carried
  // over, or 0644 is set for a new file.
  struct stat old {};
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool isOk = base::platform::WriteAll(fd, content);
  // The data is flushed before the rename, so the name is not moved onto content still waiting to
  // be written. close stands first in its expression and so runs even after a failed write.
  isOk = isOk && ::fsync(fd) == 0;
  isOk = (::close(fd) == 0) && isOk;
  isOk = isOk && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!isOk) {
    std::fprintf(stderr, "%scannot write %s: %s\n", kLogPrefix, path.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
  }
  return isOk;
}

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Trail bytes can equal ASCII letters: 0x41 and 0x61 after the same lead byte make two
    // different characters, and folding them would match the wrong name. A lead byte at the very
    // end is compared alone.
    if (IsGbkLead(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      // A double-byte character compares as it is, trail byte included.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

// The first matching entry wins, and sections repeating the name are searched in turn. An entry
// with nothing after the equals sign returns empty text, not the default.
std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  bool isInSection = false;
  for (const std::string& line : ReadLines(m_path)) {
    std::string name, k, v;
    if (SectionName(line, name)) {
      isInSection = SameIniName(name, section);
    } else if (isInSection && KeyLine(line, k, v) && SameIniName(k, key)) {
      return v;
    }
  }
  return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  int value = 0;
  return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || base::text::TrimBlanks(key).empty())
    return false;
  std::vector<std::string> lines = ReadLines(m_path);
  const std::string wanted = base::text::TrimBlanks(section);
  const std::string keyName = base::text::TrimBlanks(key);
  const std::string valueText = base::text::TrimBlanks(value);

  bool isInSection = false;
  bool isDone = false;
  size_t sectionEnd = std::string::npos;  // where a new key of the section goes
  for (size_t i = 0; i < lines.size() && !isDone; ++i) {
    std::string name, k, v;
    if (SectionName(lines[i], name)) {
      // Only the first section of that name is edited. ReadString meets it first as well, so the
      // new entry takes effect even when a later section of the same name holds the key.
      if (isInSection) break;
      isInSection = SameIniName(name, wanted);
      if (isInSection) sectionEnd = i + 1;
    } else if (isInSection && KeyLine(lines[i], k, v)) {
      if (SameIniName(k, keyName)) {
        // The existing spelling stays, so the file does not churn.
        lines[i] = k + "=" + valueText;
        isDone = true;
      } else {
        // Moves the insertion point past the last key line, so blanks and comments below it stay
        // below. With the header at index 0, keys at 1 and 2 and a blank at 3, a new key goes in
        // at 3.
        sectionEnd = i + 1;
      }
    }
  }
  if (!isDone) {
    if (sectionEnd != std::string::npos) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), keyName + "=" + valueText);
    } else {
      if (!lines.empty() && !base::text::TrimBlanks(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + wanted + "]");
      lines.push_back(keyName + "=" + valueText);
    }
  }
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return ReplaceFile(m_path, content);
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

}  // namespace base::config
