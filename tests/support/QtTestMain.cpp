#include <gtest/gtest.h>

#include <QApplication>

// The main of every test program that needs a Qt application. The offscreen
// platform is the default, since test discovery runs these programs before
// ctest sets any environment; a platform set by the caller stays. The
// workstation under test (and every program a test starts) never sets the
// machine's clock.
int main(int argc, char** argv) {
  qputenv("K7_HOST_CLOCK_FIXED", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
