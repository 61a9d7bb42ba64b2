#pragma once

#include <QRect>
#include <QScrollArea>

class QApplication;
class QLayout;
class QWidget;

namespace desk::ui {

// Places a top-level window inside `available` (a screen's geometry less
// its task bars): no larger than it and centred on it, or moved in where it
// would stand over an edge. A window whose content is larger than the screen
// keeps its command buttons in view by holding the content in a
// FullScrollArea, which then scrolls.
void FitWindowInto(QWidget& window, const QRect& available);
// The same on the available geometry of the screen the window is on.
void FitWindowToScreen(QWidget& window);

// Every dialog the program opens is fitted to its screen once it is shown.
void InstallScreenFit(QApplication& app);

// A scroll area that asks for its whole content's size: a window opens at its
// paper's size where the screen allows, and scrolls only where it does not.
class FullScrollArea : public QScrollArea {
 public:
  explicit FullScrollArea(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Asks for no more than `room` and keeps at least what it asks for: the
  // whole content where it fits; on a side cut to `room`, the scroll bar
  // then shown is added across the other side, so that it never hides the
  // content's last row or column where there is room for them.
  void ShowWholeWithin(const QSize& room);

 private:
  QSize m_room{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

// A FullScrollArea named `name` holding a widget laid out by `content`.
FullScrollArea* ScrollingHost(QWidget* parent, QLayout* content, const char* name);

}  // namespace desk::ui
