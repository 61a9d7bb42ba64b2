#pragma once

#include <functional>
#include <string>
#include <utility>

// What every room asks of the operator: a box with its icon, a Yes/No
// question, the busy cursor and a gauge; what the data module asks is a part
// of it (DataPrompts). A room's <Area>Ui derives from this
// and adds only its own questions; the forms answer through the seam adaptor
// (core/ui/SeamOperatorUi.h) and the tests script the answers.
namespace desk {

enum class BoxIcon { None, Information, Warning, Error };

// A box with an OK button, as the stores ask for one when a write fails. The
// caption is "温馨提示" unless one is given.
class StoreWarnings {
 public:
  virtual ~StoreWarnings() = default;
  virtual void Warn(const std::string& textGbk, const std::string& captionGbk = {}) = 0;
};

// What the data module's checks put to the operator: the stores' warning
// and an OK/Cancel question. The program answers them through the
// user-interface seam; tests script them.
class DataPrompts : public StoreWarnings {
 public:
  // An OK/Cancel question with the question icon; true on OK.
  virtual bool AskOkCancel(const std::string& textGbk, const std::string& captionGbk) = 0;
};

class OperatorUi : public StoreWarnings {
 public:
  // A modal box with an OK button (None: no icon); an empty caption is "温馨提示".
  virtual void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) = 0;
  // A Yes/No question with the question icon; true on Yes.
  virtual bool Ask(const std::string& textGbk, const std::string& captionGbk = {}) = 0;
  // The same before a step that destroys data, where Enter answers No.
  virtual bool AskToDelete(const std::string& textGbk, const std::string& captionGbk = {}) {
    return Ask(textGbk, captionGbk);
  }
  // The busy cursor on or off; BusyScope holds it for a scope.
  virtual void SetBusy(bool isBusy) = 0;
  // The gauge, 0 to 100; a form without one shows nothing.
  virtual void Progress(int percent) { (void)percent; }

  void Warn(const std::string& textGbk, const std::string& captionGbk = {}) override {
    Box(textGbk, captionGbk, BoxIcon::Warning);
  }
  void Inform(const std::string& textGbk, const std::string& captionGbk = {}) {
    Box(textGbk, captionGbk, BoxIcon::Information);
  }
};

// The busy cursor for a scope, restored on every way out. `onLeave`, when
// given, runs first on the way out: a room's progress text cleared or its
// animation stopped.
class BusyScope {
 public:
  explicit BusyScope(OperatorUi& ui, std::function<void()> onLeave = {}) : m_ui(ui), m_onLeave(std::move(onLeave)) {
    m_ui.SetBusy(true);
  }
  ~BusyScope() {
    if (m_onLeave) m_onLeave();
    m_ui.SetBusy(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  OperatorUi& m_ui;
  std::function<void()> m_onLeave;
};

}  // namespace desk
