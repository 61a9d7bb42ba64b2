#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace base::log {

constexpr char kSendLogFileName[] = "SendLog.Txt";
// The log's size is counted in blocks of this many bytes ...
constexpr uint64_t kSendLogBlockBytes = 128;
// ... and the file is emptied before a line when it holds more blocks than this.
constexpr uint64_t kSendLogMaxBlocks = 102399;

// One line: "yyyy/mm/dd hh:mm:ss-VerNO:" version, the file's size in blocks
// before the line, ",   ", the text (GBK, may hold CR), CR LF.
std::string FormatSendLogLine(const std::tm& when, uint64_t blocks, std::string_view text);

// The send log of one data root.
class SendLog {
 public:
  explicit SendLog(std::string dir);

  const std::string& Path() const { return m_path; }

  // Appends one line stamped with the local time. A log that cannot be
  // written must never stop the work being logged: the line then goes to
  // standard error and the answer is false.
  bool Write(std::string_view text) const;
  bool Write(std::string_view text, const std::tm& when) const;

 private:
  std::string m_path;
};

// Appends one line to the send log in the program directory.
void WriteSendLog(std::string_view Text);

}  // namespace base::log
