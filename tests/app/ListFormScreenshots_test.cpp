// Photographs the currency list and the common information lists on a
// virtual X server, so that their layout and Chinese captions can be looked
// at. Skipped where no X server program is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "VirtualDisplay.h"

namespace {

TEST(ListFormScreenshots, CurrencyAndCommonListsUnderXvfb) {
  if (!k7test::IsInstalled("Xvfb")) GTEST_SKIP() << "no X server program installed";
  ASSERT_TRUE(k7test::IsInstalled("import")) << "ImageMagick's import is needed beside Xvfb";
  k7test::VirtualDisplay display;
  ASSERT_FALSE(display.Display().empty());
  k7test::TempDir dir;
  for (const char* out : {CURRENCY_SCREENSHOT_PATH, COMMON_SCREENSHOT_PATH}) std::filesystem::remove(out);
  const std::string command = "DISPLAY=" + display.Display() + " QT_QPA_PLATFORM=xcb " + SCREENSHOT_PROGRAM + " " +
                              dir.Path().string() + " " + CURRENCY_SCREENSHOT_PATH + " " + COMMON_SCREENSHOT_PATH;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "the display's fonts cannot draw the Chinese captions";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  for (const char* out : {CURRENCY_SCREENSHOT_PATH, COMMON_SCREENSHOT_PATH}) {
    SCOPED_TRACE(out);
    ASSERT_TRUE(std::filesystem::exists(out));
    const std::string identify = std::string("identify -format '%w %h %k' ") + out;
    FILE* pipe = ::popen(identify.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &width, &height, &colours), 3);
    ::pclose(pipe);
    EXPECT_GE(width, 400);
    EXPECT_GE(height, 300);
    EXPECT_GT(colours, 16);
  }
}

}  // namespace
