#pragma once

#include <QObject>

#include <memory>

#include "ScriptedRun.h"
#include "core/ui/UiSeam.h"

class QApplication;
class QTimer;

// The workstation run from a script file (see ScriptedRun.h): its boxes and
// forms are answered by the script's lines and noted in the record; a
// "quit" line ends the program. Installed by the program block only when
// the script folder is given.
namespace desk {

class ScriptedSession : public ui::UiScript {
 public:
  ScriptedSession(base::kit::ScriptedRun run, QApplication& app);
  ~ScriptedSession() override;
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  ui::Answer AnswerMessage(const ui::MessageRequest& request) override;
  int RunForm(QDialog& form) override;
  void Record(const std::string& line) { m_run.Record(line); }

 private:
  void Poll();

  base::kit::ScriptedRun m_run;
  QApplication& m_app;
  ui::UiScript* m_previous;
  QTimer* m_poll;
  int m_depth = 0;  // boxes and forms being answered
  bool m_isQuitting = false;
};

}  // namespace desk
