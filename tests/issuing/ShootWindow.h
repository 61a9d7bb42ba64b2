#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QProcess>
#include <QWidget>
#include <QWindow>

// The screenshot programs' last step: once the X server has drawn the shown
// window, ImageMagick's import saves it. 0 when saved, 2 when the window's
// font has no Chinese glyphs (the captions would be boxes), 1 otherwise.
inline int ShootWindow(QWidget& window, const QString& outPath) {
  const QFontMetrics metrics(window.font());
  for (const char32_t ch : {U'发', U'票', U'金', U'额', U'壹'}) {
    if (!metrics.inFontUcs4(ch)) return 2;
  }
  for (int i = 0; i < 200 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 25);
  return QProcess::execute("import", {"-window", QString::number(window.winId()), outPath}) == 0 ? 0 : 1;
}
