#pragma once

#include <exception>
#include <utility>

#include "core/ui/UiSeam.h"

// Runs a handler's work so that nothing it throws reaches the event loop: a
// thrown error is shown in a warning box and the handler ends.
namespace desk::ui {

template <typename Work>
void RunRecordsGuarded(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
  } catch (const std::exception& e) {
    ShowMessage(e.what(), Buttons::Ok, DefaultCaption(), Icon::Warning);
  } catch (...) {
    ShowMessage("?", Buttons::Ok, DefaultCaption(), Icon::Warning);
  }
}

}  // namespace desk::ui
