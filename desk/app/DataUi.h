#pragma once

#include <exception>
#include <string>
#include <utility>

#include "data/dmMain.h"

// The data module's questions and a form's database failures, shown through
// the user-interface seam.
namespace desk::ui {

class UiDataPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string& textGbk, const std::string& captionGbk) override;
  void Warn(const std::string& textGbk, const std::string& captionGbk) override;
};

// A database failure in a box captioned "温馨提示" with a warning icon.
void ShowDbFailure(const std::string& textGbk);

// Runs one handler's work so that nothing it throws reaches the event loop:
// a thrown error is shown and the handler ends. True when the work finished.
template <typename Work>
bool RunGuarded(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
    return true;
  } catch (const std::exception& e) {
    ShowDbFailure(e.what());
  } catch (...) {
    ShowDbFailure("?");
  }
  return false;
}

}  // namespace desk::ui
