/*
 * Lets a script file answer in place of a person. Construction claims one script by renaming it,
 * splits its lines into steps and opens a record for appending. After that Peek shows the current
 * step and Take moves past it, while "wait" steps are carried out inside Peek, which therefore may
 * block. Record works from the constructor on and does nothing when the record could not be
 * opened.
 */
#include "ScriptedRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace base::kit {
namespace fs = std::filesystem;

namespace {

constexpr auto kWaitPoll = std::chrono::milliseconds(50);

// The number of a script "<n>-<program>.txt"; none for other names.
std::optional<long> ScriptNumber(const std::string& name, const std::string& program) {
  const std::string tail = "-" + program + ".txt";
  // At least one character must be left for the number: for the program K7Desk, "12-K7Desk.txt"
  // gives 12 and "-K7Desk.txt" nothing.
  if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
    return std::nullopt;
  }
  const std::string number = name.substr(0, name.size() - tail.size());
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::strtol(number.c_str(), nullptr, 10);
}

// Claims the lowest-numbered script of `program` by renaming it; its lines,
// or none when no script is left.
std::vector<std::string> ClaimScript(const std::string& dir, const std::string& program) {
  for (;;) {
    std::error_code ec;
    std::optional<std::pair<long, fs::path>> lowest;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::optional<long> n = ScriptNumber(e.path().filename().string(), program);
      // Compared as numbers, 2 comes before 10; as names they would sort the other way round.
      if (n && (!lowest || *n < lowest->first)) lowest = std::make_pair(*n, e.path());
    }
    if (!lowest) return {};
    fs::path taken = lowest->second;
    // The new name no longer ends in ".txt", so later starts pass over it. Of two programs
    // renaming the same script only one succeeds, which makes the rename the claim.
    taken += "." + std::to_string(::getpid()) + ".taken";
    // Another start of the same program may have been quicker: try the next.
    if (::rename(lowest->second.c_str(), taken.c_str()) != 0) continue;
    std::ifstream in(taken);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
}

}  // namespace

std::vector<std::string> ScriptWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::optional<ScriptedRun> ScriptedRun::FromEnvironment(const std::string& program) {
  const char* dir = std::getenv(kUiScriptVariable);
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return std::optional<ScriptedRun>(std::in_place, dir, program);
}

ScriptedRun::ScriptedRun(std::string dir, const std::string& program) : m_dir(std::move(dir)) {
  for (const std::string& line : ClaimScript(m_dir, program)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words = ScriptWords(line);
    // A line of blanks has no words and is dropped here, so each stored step has a first word for
    // Peek to look at.
    if (!words.empty()) m_steps.push_back(std::move(words));
  }
  const std::string record = (fs::path(m_dir) / (program + "." + std::to_string(::getpid()) + ".record")).string();
  m_recordFd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  Record("pid " + std::to_string(::getpid()) + " parent " + std::to_string(::getppid()));
}

ScriptedRun::ScriptedRun(ScriptedRun&& other) noexcept
    : m_dir(std::move(other.m_dir)),
      m_steps(std::move(other.m_steps)),
      m_next(other.m_next),
      m_recordFd(other.m_recordFd) {
  // The moved-from object must not close the descriptor that now belongs to this one.
  other.m_recordFd = -1;
}

ScriptedRun::~ScriptedRun() {
  if (m_recordFd >= 0) ::close(m_recordFd);
}

std::vector<std::string> ScriptedRun::Peek() {
  while (m_next < m_steps.size() && m_steps[m_next][0] == "wait") {
    const std::vector<std::string>& step = m_steps[m_next];
    // A "wait" without a file name looks for the script folder itself and so ends at once while
    // that exists.
    const fs::path file = fs::path(m_dir) / (step.size() > 1 ? step[1] : std::string());
    Record("wait " + file.filename().string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScriptWaitMs);
    std::error_code ec;
    while (!fs::exists(file, ec) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kWaitPoll);
    // The step is passed whether the file appeared or the time ran out, so a file that never comes
    // delays the run but does not stop it. Several waits in a row each get the full time.
    ++m_next;
  }
  return m_next < m_steps.size() ? m_steps[m_next] : std::vector<std::string>();
}

void ScriptedRun::Take() {
  if (m_next < m_steps.size()) ++m_next;
}

void ScriptedRun::Record(const std::string& line) {
  if (m_recordFd < 0) return;
  std::string text;
  // Line breaks are written out as text so that one event stays one line of the record.
  for (char c : line) {
    if (c == '\n') {
      text += "\\n";
    } else if (c != '\r') {
      text += c;
    } else {
      text += "\\r";
    }
  }
  text += '\n';
  // One write per line: the line lands whole even while others append.
  const ssize_t written = ::write(m_recordFd, text.data(), text.size());
  (void)written;
}

}  // namespace base::kit
