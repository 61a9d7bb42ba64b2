// The titles the window system shows for the program's windows, read back
// from a virtual X server while the program runs there.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "VirtualDisplay.h"

extern char** environ;

namespace {

// The names `xwininfo -root -tree` lists on `display`, one a line.
std::string TitlesOnDisplay(const std::string& display) {
  const std::string command = "DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The window system showed "温馨提示 — 网络发票开票系统" on every box and
// form, since the program named itself to Qt as its display name: a caption
// of the program's own was cut on a small screen.
TEST(K7DeskTitles, BoxTitleIsItsCaptionWithoutTheProgramsName) {
  if (!HasProgram("Xvfb") || !HasProgram("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo";
  k7test::VirtualDisplay display;
  ASSERT_FALSE(display.Display().empty());
  k7test::TempDir root;
  // A settings file that is no regular file: the start tells it in a box
  // captioned "温馨提示" and waits for the operator.
  ASSERT_EQ(::mkfifo((root.Path() / "UserFile.ini").c_str(), 0644), 0);
  std::vector<std::string> env = {"K7_DATA_ROOT=" + root.Path().string() + "/", "QT_QPA_PLATFORM=xcb",
                                  "DISPLAY=" + display.Display(), "XDG_DATA_HOME=" + (root.Path() / "xdg").string()};
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    bool isOwn = false;
    for (const char* own : {"K7_DATA_ROOT=", "QT_QPA_PLATFORM=", "DISPLAY=", "XDG_DATA_HOME=", "K7DESK_QUIT"}) {
      isOwn = isOwn || v.rfind(own, 0) == 0;
    }
    if (!isOwn) env.push_back(v);
  }
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = K7DESK_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  // The box stays until the program is ended; look until it is there.
  std::string titles;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (titles.find("温馨提示") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    titles = TitlesOnDisplay(display.Display());
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_NE(titles.find("\"温馨提示\""), std::string::npos) << titles;
  EXPECT_EQ(titles.find("— 网络发票开票系统"), std::string::npos) << titles;
}

}  // namespace
