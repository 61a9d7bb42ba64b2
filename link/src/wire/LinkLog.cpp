/*
 * Appends time-stamped lines to one log file and starts the file afresh once it grows too large.
 * WriteLinkLogUtf8 converts its label to GBK and passes the text to WriteLinkLog, which works out
 * the path and size anew for each line. Nothing is held open between lines, and a file that cannot
 * be opened drops the line without telling the caller.
 */
#include "wire/LinkLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>

#include "text/Gbk.h"
#include "text/HexText.h"

namespace k7wire {
namespace {

constexpr long long kBlockBytes = 128;
constexpr long long kMaxBlocks = 102399;

std::string ModuleDirectory() {
  Dl_info info{};
  // Looks up the address of this very function, which yields the file of the module that contains
  // it.
  if (::dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 || !info.dli_fname) return {};
  std::string full = info.dli_fname;
  size_t slash = full.rfind('/');
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  // Only the link library keeps its log beside itself; a program that
  // carries the link layer logs into its working directory.
  if (base::text::ToUpperAscii(name).find("K7K8LINK") == std::string::npos) return {};
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

}  // namespace

std::string LinkLogPath() {
  if (const char* root = std::getenv("K7_DATA_ROOT"); root && *root) {
    std::string dir = root;
    if (dir.back() != '/') dir += '/';
    return dir + "W730Log.Txt";
  }
  return ModuleDirectory() + "W730Log.Txt";
}

std::string LogDateTimeText() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  // The time is left out only at exactly midnight, to the millisecond.
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && ms == 0) {
    std::strftime(buf, sizeof buf, "%Y/%m/%d", &tm);
  } else {
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  }
  return buf;
}

void WriteLinkLog(std::string_view textGbk) {
  std::string path = LinkLogPath();
  struct stat st {};
  // Whole blocks in the file before this line: 1000 bytes count as 7, a missing file as 0.
  long long blocks = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) / kBlockBytes : 0;
  // Truncates from 102400 blocks on, which is 13107200 bytes. The first line of the fresh file
  // still shows the old count.
  std::FILE* f = std::fopen(path.c_str(), blocks > kMaxBlocks ? "wb" : "ab");
  if (!f) return;
  std::string line = LogDateTimeText() + "-" + std::to_string(blocks) + ",   ";
  line.append(textGbk);
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void WriteLinkLogUtf8(std::string_view labelUtf8, std::string_view tail) {
  std::string text = base::text::Utf8ToGbk(labelUtf8);
  // The tail is appended unconverted, so it should be plain ASCII, such as hex digits.
  text.append(tail);
  WriteLinkLog(text);
}

}  // namespace k7wire
