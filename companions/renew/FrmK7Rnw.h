#pragma once

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "RenewFlow.h"

namespace k7renew {

// The updater's window "开票软件自动升级": one button that runs the update,
// and a tray icon with its menu. Where the desktop has no tray the window
// itself shows, so that the messages have an owner the operator sees.
class TK7RnwForm : public QWidget {
  Q_OBJECT

 public:
  // `isAutomatic`: the update runs as soon as the event loop starts.
  TK7RnwForm(RenewPaths paths, bool isAutomatic, QWidget* parent = nullptr);

  QPushButton* Btn1;
  QSystemTrayIcon* TrayIcon1;
  QMenu* PopupMenu1;
  QAction* ShowWindow1;
  QAction* HideWindow1;
  QAction* BalloonHint1;
  QAction* Exit1;

  // Boxes and the shell; tests put their own in place.
  std::function<void(const QString& text)> ShowMessage;
  std::function<void(const QString& path)> OpenPackage;
  std::function<bool(const QString& program)> StartDesk;
  std::function<void()> Terminate;
  RenewHooks Hooks;

  void Btn1Click();

 private:
  void RunUpdate();

  RenewPaths m_paths;
  QTimer* m_animation;
  int m_frame = 0;
};

}  // namespace k7renew
