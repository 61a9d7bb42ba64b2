#pragma once

#include <string>

#include "core/ui/RunGuarded.h"
#include "data/dmMain.h"

// The data module's questions, shown through the user-interface seam.
namespace desk::ui {

class UiDataPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string& textGbk, const std::string& captionGbk) override;
  void Warn(const std::string& textGbk, const std::string& captionGbk) override;
};

}  // namespace desk::ui
