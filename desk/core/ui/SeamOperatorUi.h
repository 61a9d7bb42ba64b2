#pragma once

#include <string>

#include "core/OperatorUi.h"
#include "core/ui/UiSeam.h"

// The operator kit answered through the user-interface seam: a room's
// Seam<Area>Ui derives from SeamOperatorUi<<Area>Ui> and adds only its own
// questions.
namespace desk::ui {

// The seam's icon for a box's icon.
Icon SeamIconOf(BoxIcon icon);
// A box with an OK button; an empty caption is "温馨提示".
void SeamBox(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon);
// A Yes/No question with the question icon, the caption as given; true on Yes.
bool SeamAsk(const std::string& textGbk, const std::string& captionGbk);
// The same before a step that destroys data: No is the default button.
bool SeamAskToDelete(const std::string& textGbk, const std::string& captionGbk);

template <typename RoomUi = OperatorUi>
class SeamOperatorUi : public RoomUi {
 public:
  using RoomUi::RoomUi;

  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override {
    SeamBox(textGbk, captionGbk, icon);
  }
  bool Ask(const std::string& textGbk, const std::string& captionGbk = {}) override {
    return SeamAsk(textGbk, captionGbk);
  }
  bool AskToDelete(const std::string& textGbk, const std::string& captionGbk = {}) override {
    return SeamAskToDelete(textGbk, captionGbk);
  }
  void SetBusy(bool isBusy) override { m_busy.SetBusy(isBusy); }

 private:
  BusySwitch m_busy;
};

}  // namespace desk::ui
