/*
 * Turns the operator kit's boxes and questions into ShowMessage calls. A question is true only on
 * Yes, so one that is dismissed counts as No.
 */
#include "core/ui/SeamOperatorUi.h"

namespace desk::ui {

Icon SeamIconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::None:
      return Icon::None;
    case BoxIcon::Information:
      return Icon::Information;
    case BoxIcon::Warning:
      return Icon::Warning;
    case BoxIcon::Error:
      return Icon::Error;
  }
  return Icon::Information;
}

void SeamBox(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) {
  // The icon may still change: ShowMessage picks between Information and Warning by the text's
  // wording.
  ShowMessage(textGbk, Buttons::Ok, captionGbk.empty() ? DefaultCaption() : captionGbk, SeamIconOf(icon));
}

bool SeamAsk(const std::string& textGbk, const std::string& captionGbk) {
  return ShowMessage(textGbk, Buttons::YesNo, captionGbk, Icon::Question) == Answer::Yes;
}

bool SeamAskToDelete(const std::string& textGbk, const std::string& captionGbk) {
  MessageRequest request{textGbk, captionGbk.empty() ? DefaultCaption() : captionGbk, Buttons::YesNo, Icon::Question};
  // Enter on the newly opened box then keeps the data.
  request.isNoDefault = true;
  return ShowMessage(request) == Answer::Yes;
}

}  // namespace desk::ui
