#pragma once

#include <string>
#include <vector>

#include "taxserver/ServerUi.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"

// What the tests that reach the tax-server simulator give the client in
// place of the program's user interface and waits.
namespace k7test {

// The simulator answers at once, but a test process under the sanitizers on
// a busy machine may not read it for a while: an exchange gives up after
// three seconds of silence.
inline constexpr desk::ExchangeTiming kQuickExchange{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 3000, .retryPauseMs = 5, .maxRetries = 10};

// Shows nothing and declines every question.
class SilentServerUi : public desk::ServerUi {
 public:
  void Box(const std::string&, const std::string&, desk::BoxIcon) override {}
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
};

// Keeps the text of every box, in UTF-8, and declines every question.
class RecordingServerUi : public SilentServerUi {
 public:
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override {
    boxes.push_back(base::text::GbkToUtf8(textGbk));
  }
  std::vector<std::string> boxes;
};

}  // namespace k7test
