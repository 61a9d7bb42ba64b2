#pragma once

#include <functional>
#include <string>

#include "core/ui/UiSeam.h"
#include "entry/EntryUi.h"

// The entry flow's questions answered through the user-interface seam: the
// boxes, the busy cursor and what the form shows while the tax server is
// asked for an original.
namespace desk::ui {

class SeamEntryUi : public EntryUi {
 public:
  using AskingServer = std::function<void(const std::string& paddedCode, const std::string& numberText)>;
  explicit SeamEntryUi(AskingServer askingServer) : m_askingServer(std::move(askingServer)) {}

  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override;
  bool Ask(const std::string& textGbk, const std::string& captionGbk) override;
  void SetBusy(bool isBusy) override { m_busy.SetBusy(isBusy); }
  void AskingServerFor(const std::string& paddedCode, const std::string& numberText) override;

 private:
  AskingServer m_askingServer;
  BusySwitch m_busy;
};

}  // namespace desk::ui
