/*
 * Turns the entry flow's messages and questions into seam boxes, using the default caption where
 * the flow gives none.
 */
#include "entry/ui/SeamEntryUi.h"

namespace desk::ui {

namespace {

Icon IconOf(BoxIcon icon) {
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
  // Reached only by a value outside the cases above; the box then shows no icon.
  return Icon::None;
}

std::string CaptionOr(const std::string& captionGbk) { return captionGbk.empty() ? DefaultCaption() : captionGbk; }

}  // namespace

void SeamEntryUi::Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) {
  ShowMessage(textGbk, Buttons::Ok, CaptionOr(captionGbk), IconOf(icon));
}

bool SeamEntryUi::Ask(const std::string& textGbk, const std::string& captionGbk) {
  return ShowMessage(textGbk, Buttons::YesNo, CaptionOr(captionGbk), Icon::Question) == Answer::Yes;
}

void SeamEntryUi::AskingServerFor(const std::string& paddedCode, const std::string& numberText) {
  // An empty callback is allowed: TFrm_FindUser passes nullptr.
  if (m_askingServer) m_askingServer(paddedCode, numberText);
}

}  // namespace desk::ui
