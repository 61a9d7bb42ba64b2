#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace k7start {

// The bar's next position: one step on, back to 0 at 100.
int NextProgress(int position);

// The wait window "信息": always on top, no taskbar button, no way to close
// it. It ends the program once the workstation of its data root no longer
// holds its lock, looked at once a second.
class TK7DeskK7Start : public QWidget {
  Q_OBJECT

 public:
  explicit TK7DeskK7Start(std::string dataRoot, QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* lbinfo;
  QProgressBar* pb1;
  QTimer* Timer1;
  QTimer* Timer2;

  // Asks whether the workstation still runs; tests put their own in place.
  std::function<bool()> FindWorkstationProcess;
  std::function<void()> Terminate;

  void Timer1Timer();
  void Timer2Timer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string m_dataRoot;
};

}  // namespace k7start
