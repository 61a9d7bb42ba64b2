// Photographs the filled entry form on a virtual X server, so that its layout
// and Chinese captions can be looked at. Skipped where no X server program is
// installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

bool IsInstalled(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A virtual X server for the test's lifetime; it names its display itself.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    if (got > 0) m_display = ":" + std::string(buffer, static_cast<size_t>(got)).substr(0, std::string(buffer).find('\n'));
  }
  ~VirtualDisplay() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

TEST(FrmServInvZMTYScreenshot, FilledInvoiceUnderXvfb) {
  if (!IsInstalled("Xvfb")) GTEST_SKIP() << "no X server program installed";
  ASSERT_TRUE(IsInstalled("import")) << "ImageMagick's import is needed beside Xvfb";
  VirtualDisplay display;
  ASSERT_FALSE(display.Display().empty());
  k7test::TempDir dir;
  const std::string out = SCREENSHOT_PATH;
  std::filesystem::remove(out);
  const std::string command = "DISPLAY=" + display.Display() + " QT_QPA_PLATFORM=xcb " SCREENSHOT_PROGRAM " " +
                              dir.Path().string() + " " + out;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "the display's fonts cannot draw the Chinese captions";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(std::filesystem::exists(out));
  // A window of the form's size, not an empty grab.
  const std::string identify = "identify -format '%w %h %k' " + out;
  FILE* pipe = ::popen(identify.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int width = 0, height = 0, colours = 0;
  ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &width, &height, &colours), 3);
  ::pclose(pipe);
  EXPECT_GE(width, 800);
  EXPECT_GE(height, 500);
  EXPECT_GT(colours, 16);
}

}  // namespace
