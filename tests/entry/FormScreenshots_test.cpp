// Photographs the filled entry form and its preview on a virtual X server, so
// that their layout and Chinese captions can be looked at. Skipped where no X
// server program is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "VirtualDisplay.h"

namespace {

TEST(FormScreenshots, FilledFormsUnderXvfb) {
  if (!k7test::IsInstalled("Xvfb")) GTEST_SKIP() << "no X server program installed";
  ASSERT_TRUE(k7test::IsInstalled("import")) << "ImageMagick's import is needed beside Xvfb";
  const struct {
    const char* program;
    std::string out;
    int minWidth;
    int minHeight;
    const char* argument;  // a further argument of the program, or empty
  } shots[] = {
      {SCREENSHOT_PROGRAM, SCREENSHOT_PATH, 800, 500, ""},
      {PREVIEW_SCREENSHOT_PROGRAM, PREVIEW_SCREENSHOT_PATH, 600, 500, ""},
      {FAMILY_SCREENSHOT_PROGRAM, FAMILY_SCREENSHOT_DIR "/FrmServPreviewZMHW.png", 500, 300, "4"},
      {FAMILY_SCREENSHOT_PROGRAM, FAMILY_SCREENSHOT_DIR "/FrmServPreviewZMSG.png", 500, 300, "5"},
      {FAMILY_SCREENSHOT_PROGRAM, FAMILY_SCREENSHOT_DIR "/FrmServPreviewZMJDC.png", 500, 300, "6"},
      {FAMILY_SCREENSHOT_PROGRAM, FAMILY_SCREENSHOT_DIR "/FrmServPreviewZMESC.png", 500, 300, "7"},
      {SCREENSHOT_PROGRAM, PURCHASE_SCREENSHOT_PATH, 800, 500, "purchase"},
      {SCREENSHOT_PROGRAM, VEHICLE_SCREENSHOT_PATH, 800, 500, "vehicle"},
      {SCREENSHOT_PROGRAM, EXPORT_SCREENSHOT_PATH, 800, 500, "export"},
      {CATALOGUE_SCREENSHOT_PROGRAM, CATALOGUE_SCREENSHOT_PATH, 600, 400, ""},
      {USEDCAR_SCREENSHOT_PROGRAM, FAMILY_SCREENSHOT_DIR "/FrmServInvZMESC.png", 800, 500, ""},
  };
  k7test::VirtualDisplay display;
  ASSERT_FALSE(display.Display().empty());
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.out);
    k7test::TempDir dir;
    std::filesystem::remove(shot.out);
    const std::string command = "DISPLAY=" + display.Display() + " QT_QPA_PLATFORM=xcb " + shot.program + " " +
                                dir.Path().string() + " " + shot.out + " " + shot.argument;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the display's fonts cannot draw the Chinese captions";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(shot.out));
    // A window of the form's size, not an empty grab.
    const std::string identify = "identify -format '%w %h %k' " + shot.out;
    FILE* pipe = ::popen(identify.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &width, &height, &colours), 3);
    ::pclose(pipe);
    EXPECT_GE(width, shot.minWidth);
    EXPECT_GE(height, shot.minHeight);
    EXPECT_GT(colours, 16);
  }
}

}  // namespace
