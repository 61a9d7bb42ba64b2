// The backup form offscreen: what the operator reads on it.

#include "backup/ui/FrmBackUp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <string>

#include "TempDir.h"
#include "TestPicture.h"
#include "core/ui/ScreenFit.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "data/dmMain.h"

namespace {

// Declines each question and drops warnings, so no dialog can stall the test.
class QuietPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: the sRGB channels are
// made linear, then weighted by how bright the eye sees them.
double Luminance(QColor c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// WCAG contrast ratio, the same in either order of the colours: 1 for equal ones, (1 + 0.05) / (0
// + 0.05) = 21 for black and white.
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "100%" stood black on the navy gauge and could not be read: some pixel of
// the text must stand out from the full gauge's colour on every page.
TEST(FrmBackUpTest, PercentageIsReadableOnTheFullGaugeOfEachPage) {
  k7test::TempDir dir;
  QuietPrompts prompts;
  desk::TDm_Tax dm(dir.Path().string() + "/", prompts);
  ASSERT_EQ(dm.DataModuleCreate(), desk::db::kDbOk) << dm.ErrorText();
  desk::SessionState state;
  desk::FormServices services;
  services.Dm = &dm;
  services.State = &state;
  desk::TFrm_BackUp form(services);
  form.show();
  QApplication::processEvents();
  for (int page = 0; page < form.MainPage->count(); ++page) {
    SCOPED_TRACE(page);
    form.MainPage->setCurrentIndex(page);
    form.Pbar1->setValue(100);
    // Lets the page change and the new value take effect before the gauge is grabbed.
    QApplication::processEvents();
    const QImage picture = form.Pbar1->grab().toImage();
    const QColor gauge = desk::TFrm_BackUp::PageColour(page);
    double best = 1;
    // Only the middle half of the rows counts, so the gauge's top and bottom edges cannot pass for
    // text: at height 20, rows 5 to 14.
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y) {
      for (int x = 0; x < picture.width(); ++x) best = std::max(best, Contrast(picture.pixelColor(x, y), gauge));
    }
    // 4.5 is the WCAG AA minimum for normal text. One pixel reaching it is enough, since smoothed
    // glyph edges blend into the gauge.
    EXPECT_GE(best, 4.5) << "the text's best contrast on the gauge";
  }
  form.MainPage->setCurrentIndex(0);
  form.Pbar1->setValue(100);
  desk::ui::FitWindowInto(form, QRect(0, 0, 1024, 768));
  QApplication::processEvents();
  k7test::LeavePicture(form, "FrmBackUpFullGauge.png");
}

}  // namespace
