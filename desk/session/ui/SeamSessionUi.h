#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "core/ui/UiSeam.h"
#include "session/SessionUi.h"

// The session routines' boxes and forms through the user-interface seam.
namespace desk::ui {

// Builds the form a session routine shows; the roll, taxpayer and
// verification forms register their own factories when they are built.
using SessionFormFactory = std::function<std::unique_ptr<QDialog>(SessionForm)>;

class SeamSessionUi : public SessionUi {
 public:
  // Without a factory each form is a bare dialog carrying the form's object
  // name and caption, so that the seam and its scripts see the real name.
  explicit SeamSessionUi(SessionFormFactory factory = {});

  void Warn(const std::string& textGbk, const std::string& captionGbk = {}) override;
  void Inform(const std::string& textGbk, const std::string& captionGbk = {}) override;
  bool Confirm(const std::string& textGbk, const std::string& captionGbk) override;
  bool ShowForm(SessionForm form) override;
  void SetBusy(bool isBusy) override;
  void EndProgram() override;

 private:
  SessionFormFactory m_factory;
  BusySwitch m_busy;
};

// The object name of each session form.
const char* SessionFormName(SessionForm form);

}  // namespace desk::ui
