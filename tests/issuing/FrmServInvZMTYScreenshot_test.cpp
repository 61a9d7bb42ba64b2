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
#include "VirtualDisplay.h"

namespace {

using k7test::IsInstalled;
using k7test::VirtualDisplay;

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
