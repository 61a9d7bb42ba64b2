#include "print/ui/FrmInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The timers' slots are driven by hand: the box's answer does not depend on
// how fast the machine runs the test.
TEST(FrmInfo, LeftAloneItAnswersOkWithItsBarFull) {
  desk::TFrm_Info box;
  box.FormShow();
  for (int second = 0; second < 10; ++second) box.Timer2Timer();
  box.Timer1Timer();
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(box.Pb1()->value(), box.Pb1()->maximum());
  EXPECT_EQ(box.Pb1()->maximum(), 10);
}

TEST(FrmInfo, CancelAtAnyTimeAnswersCancel) {
  for (int seconds : {0, 4, 9}) {
    SCOPED_TRACE(seconds);
    desk::TFrm_Info box;
    box.FormShow();
    for (int s = 0; s < seconds; ++s) box.Timer2Timer();
    box.BitBtn1()->click();
    EXPECT_EQ(box.result(), QDialog::Rejected);
  }
}

}  // namespace
