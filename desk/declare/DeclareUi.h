#pragma once

#include <string>

#include "core/OperatorUi.h"

// What the declaration flows ask of the operator and of the forms around
// them beyond the kit's boxes, questions and busy cursor; the forms answer
// with message boxes, tests record.
namespace desk {

enum class YesNoCancel { Yes, No, Cancel };

class DeclareUi : public OperatorUi {
 public:
  // Caption "确认", question icon, Yes, No and Cancel.
  virtual YesNoCancel AskYesNoCancel(const std::string& textGbk) = 0;
  // Opens another form modally by its class name (the main window's
  // registry); false when this build has none.
  virtual bool OpenForm(const std::string& className) = 0;
  // The copy animation and the taller form while a long step runs; a flow
  // switches it off with its busy scope.
  virtual void SetWorking(bool isWorking) = 0;
};

}  // namespace desk
