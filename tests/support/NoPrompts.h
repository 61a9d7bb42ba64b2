#pragma once

#include <string>

#include "data/dmMain.h"

namespace k7test {

// Answers every data-module question with Cancel and records nothing: the
// tests that use it raise none.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

}  // namespace k7test
