#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "core/ui/SeamOperatorUi.h"
#include "session/SessionUi.h"

// The session routines' boxes and forms through the user-interface seam.
namespace desk::ui {

// Builds the form a session routine shows; the roll, taxpayer and
// verification forms register their own factories when they are built.
using SessionFormFactory = std::function<std::unique_ptr<QDialog>(SessionForm)>;

class SeamSessionUi : public SeamOperatorUi<SessionUi> {
 public:
  // Without a factory each form is a bare dialog carrying the form's object
  // name and caption, so that the seam and its scripts see the real name.
  explicit SeamSessionUi(SessionFormFactory factory = {});

  bool ShowForm(SessionForm form) override;
  void EndProgram() override;

 private:
  SessionFormFactory m_factory;
};

// The object name of each session form.
const char* SessionFormName(SessionForm form);

}  // namespace desk::ui
