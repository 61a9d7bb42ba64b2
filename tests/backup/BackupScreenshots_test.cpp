// Photographs the backup form, the link settings dialog and the about box on
// a virtual X server, so that their layout and captions can be looked at.
// Skipped where no X server program is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "VirtualDisplay.h"

namespace {

TEST(BackupScreenshots, BackupCommSetAndAboutUnderXvfb) {
  if (!k7test::IsInstalled("Xvfb")) GTEST_SKIP() << "no X server program installed";
  ASSERT_TRUE(k7test::IsInstalled("import")) << "ImageMagick's import is needed beside Xvfb";
  k7test::VirtualDisplay display;
  ASSERT_FALSE(display.Display().empty());
  k7test::TempDir dir;
  const char* outs[] = {BACKUP_SCREENSHOT_PATH, COMMSET_SCREENSHOT_PATH, ABOUT_SCREENSHOT_PATH};
  for (const char* out : outs) std::filesystem::remove(out);
  const std::string command = "DISPLAY=" + display.Display() + " QT_QPA_PLATFORM=xcb " + BACKUP_SCREENSHOT_PROGRAM +
                              " " + dir.Path().string() + " " + outs[0] + " " + outs[1] + " " + outs[2];
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "the display's fonts cannot draw the Chinese captions";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  for (const char* out : outs) {
    SCOPED_TRACE(out);
    ASSERT_TRUE(std::filesystem::exists(out));
    const std::string identify = std::string("identify -format '%w %h %k' ") + out;
    FILE* pipe = ::popen(identify.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &width, &height, &colours), 3);
    ::pclose(pipe);
    EXPECT_GE(width, 250);
    EXPECT_GE(height, 150);
    EXPECT_GT(colours, 16);
  }
}

}  // namespace
