#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace desk::ui {

FullScrollArea::FullScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

QSize FullScrollArea::sizeHint() const {
  const int frame = 2 * frameWidth();
  if (widget() == nullptr) return QScrollArea::sizeHint();
  const QSize whole = widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
  QSize shown = whole.boundedTo(m_room);
  if (shown.width() < whole.width()) shown.rheight() += horizontalScrollBar()->sizeHint().height();
  if (shown.height() < whole.height()) shown.rwidth() += verticalScrollBar()->sizeHint().width();
  return shown.boundedTo(m_room);
}

void FullScrollArea::ShowWholeWithin(const QSize& room) {
  m_room = room;
  setMinimumSize(sizeHint());
  updateGeometry();
}

QSize FullScrollArea::minimumSizeHint() const {
  // Small enough to leave room for the buttons below on any screen: the
  // scroll bars take over from there.
  const int bar = verticalScrollBar()->sizeHint().width();
  return {4 * bar, 4 * bar};
}

FullScrollArea* ScrollingHost(QWidget* parent, QLayout* content, const char* name) {
  auto* scroll = new FullScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(name));
  auto* host = new QWidget(scroll);
  host->setLayout(content);
  scroll->setWidget(host);
  return scroll;
}

void FitWindowInto(QWidget& window, const QRect& available) {
  if (available.isEmpty()) return;
  // The frame the window manager adds, as it stands now (none off screen).
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  const int extraW = std::max(0, frame.width() - inner.width());
  const int extraH = std::max(0, frame.height() - inner.height());
  const QSize room(available.width() - extraW, available.height() - extraH);
  QSize size = window.size().expandedTo(window.sizeHint());
  size = size.boundedTo(room).expandedTo(window.minimumSize());
  if (window.maximumSize().width() < size.width() || window.maximumSize().height() < size.height()) {
    window.setMaximumSize(window.maximumSize().expandedTo(size));
  }
  if (window.minimumSize().width() > room.width() || window.minimumSize().height() > room.height()) {
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    size = size.boundedTo(room);
  }
  window.resize(size);
  const int w = size.width() + extraW;
  const int h = size.height() + extraH;
  // Centred when it is a dialog of the program's own, kept where it is
  // otherwise, and moved in wherever it would stand over an edge.
  QPoint at = frame.topLeft();
  if (qobject_cast<QDialog*>(&window) != nullptr) {
    at = QPoint(available.x() + (available.width() - w) / 2, available.y() + (available.height() - h) / 2);
  }
  at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - w)));
  at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - h)));
  window.move(at);
}

void FitWindowToScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) FitWindowInto(window, screen->availableGeometry());
}

namespace {

class FitOnShow : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow() || dialog->property("k7Fitted").toBool()) return false;
    dialog->setProperty("k7Fitted", true);
    // After the dialog's own show steps, which may size it from the main
    // window or fill its labels.
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
      if (guard) FitWindowToScreen(*guard);
    });
    return false;
  }
};

}  // namespace

void InstallScreenFit(QApplication& app) { app.installEventFilter(new FitOnShow(&app)); }

}  // namespace desk::ui
