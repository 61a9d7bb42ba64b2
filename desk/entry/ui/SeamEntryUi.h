#pragma once

#include <functional>
#include <string>

#include "core/ui/SeamOperatorUi.h"
#include "entry/EntryUi.h"

// The entry flow's questions answered through the user-interface seam: the
// kit's boxes and busy cursor, and what the form shows while the tax server
// is asked for an original.
namespace desk::ui {

class SeamEntryUi : public SeamOperatorUi<EntryUi> {
 public:
  using AskingServer = std::function<void(const std::string& paddedCode, const std::string& numberText)>;
  explicit SeamEntryUi(AskingServer askingServer) : m_askingServer(std::move(askingServer)) {}

  // The entry room's questions carry "温馨提示" when no caption is given.
  bool Ask(const std::string& textGbk, const std::string& captionGbk) override {
    return SeamAsk(textGbk, captionGbk.empty() ? DefaultCaption() : captionGbk);
  }
  void AskingServerFor(const std::string& paddedCode, const std::string& numberText) override {
    if (m_askingServer) m_askingServer(paddedCode, numberText);
  }

 private:
  AskingServer m_askingServer;
};

}  // namespace desk::ui
