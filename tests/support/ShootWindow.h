#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace shoot_window_detail {

// Runs the event loop for at least the given time. processEvents() with a
// time limit returns at once when nothing is queued, so a loop of calls is no
// wait at all on a busy machine whose X server answers late.
inline void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  } while (timer.elapsed() < ms);
}

// A grab of a window the server has not drawn yet is one flat colour, or a
// few; a drawn form has its captions' antialiased edges.
inline bool LooksDrawn(const QString& path) {
  QImage image(path);
  if (image.isNull() || image.width() < 50 || image.height() < 50) return false;
  QSet<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() <= 16; y += 3) {
    for (int x = 0; x < image.width() && colours.size() <= 16; x += 3) colours.insert(image.pixel(x, y));
  }
  return colours.size() > 16;
}

}  // namespace shoot_window_detail

// The screenshot programs' last step: once the X server has drawn the shown
// window, ImageMagick's import saves it. 0 when saved, 2 when the window's
// font has no Chinese glyphs (the captions would be boxes), 1 otherwise.
// The waits are deadlines, not counts: under a parallel test run on two cores
// the server may map and draw the window seconds late.
inline int ShootWindow(QWidget& window, const QString& outPath) {
  using namespace shoot_window_detail;
  const QFontMetrics metrics(window.font());
  for (const char32_t ch : {U'发', U'票', U'金', U'额', U'壹'}) {
    if (!metrics.inFontUcs4(ch)) return 2;
  }
  QElapsedTimer timer;
  timer.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
    if (timer.elapsed() > 60000) {
      std::fprintf(stderr, "the window was not exposed within a minute\n");
      return 1;
    }
    Pump(20);
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    Pump(200 + attempt * 300);
    // Paint now and wait until the server has taken every request of ours,
    // so that import, another client, reads what was drawn.
    window.repaint();
    QGuiApplication::sync();
    if (QProcess::execute("import", {"-window", QString::number(window.winId()), outPath}) == 0 &&
        LooksDrawn(outPath)) {
      return 0;
    }
  }
  std::fprintf(stderr, "no drawn picture of the window could be taken\n");
  return 1;
}
