/*
 * Appends stamped lines to a log file of bounded size. Each write opens the file afresh, measures
 * it, builds the line from that size, empties the file if it has grown too large, then appends. No
 * descriptor or size is kept between calls, and a failure at any step diverts the line through one
 * shared fallback.
 */
#include "log/SendLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Platform.h"
#include "platform/Version.h"

#include "platform/UniqueFd.h"

using base::platform::kProgramVersion;
using base::platform::ProgramDir;
using base::platform::UniqueFd;
using base::platform::WriteAll;

namespace base::log {
namespace {

constexpr char kLogPrefix[] = "sendlog: ";

using Fd = UniqueFd;

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm when{};
  ::localtime_r(&now, &when);
  return when;
}

bool Fallback(const std::string& path, const char* what, const std::string& line) {
  std::fprintf(stderr, "%scannot %s %s: %s; the line follows\n", kLogPrefix, what, path.c_str(), std::strerror(errno));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return false;
}

}  // namespace

std::string FormatSendLogLine(const std::tm& when, uint64_t blocks, std::string_view text) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &when);
  std::string line = stamp;
  line += "-VerNO:";
  line += kProgramVersion;
  // The count follows the version with no separator.
  line += std::to_string(blocks);
  line += ",   ";
  line += text;
  line += "\r\n";
  return line;
}

SendLog::SendLog(std::string dir) {
  // An empty directory stays empty, leaving a path relative to the working directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  m_path = dir + kSendLogFileName;
}

bool SendLog::Write(std::string_view text) const { return Write(text, LocalNow()); }

bool SendLog::Write(std::string_view text, const std::tm& when) const {
  Fd fd(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  // The size is still unknown here, so the count is given as 0.
  if (fd.Get() < 0) return Fallback(m_path, "open", FormatSendLogLine(when, 0, text));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Fallback(m_path, "measure", FormatSendLogLine(when, 0, text));
  uint64_t blocks = static_cast<uint64_t>(st.st_size) / kSendLogBlockBytes;
  std::string line = FormatSendLogLine(when, blocks, text);
  // Emptying starts at 13107200 bytes (102400 blocks). The line already holds the old count, and
  // O_APPEND then places it at offset 0.
  if (blocks > kSendLogMaxBlocks && ::ftruncate(fd.Get(), 0) != 0) return Fallback(m_path, "empty", line);
  if (!WriteAll(fd.Get(), line)) return Fallback(m_path, "append to", line);
  return true;
}

void WriteSendLog(std::string_view Text) { SendLog(ProgramDir()).Write(Text); }

}  // namespace base::log
