#pragma once

#include <string>

#include "core/OperatorUi.h"

// What the entry forms' flow asks of the operator and of the form beside the
// boxes every room has. The forms answer through the user-interface seam
// (ui/SeamEntryUi.h); the tests script the answers.
namespace desk {

class EntryUi : public OperatorUi {
 public:
  // The collector does not hold the original of a red-letter invoice and the
  // tax server is asked for it next: the form unlocks its inputs and names
  // the invoice sought (the code padded to 12 digits, the number as typed).
  virtual void AskingServerFor(const std::string& paddedCode, const std::string& numberText) = 0;
};

}  // namespace desk
