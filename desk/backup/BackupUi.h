#pragma once

#include "core/OperatorUi.h"

// What backup, restore and data maintenance ask of the operator beyond the
// kit's boxes, questions, busy cursor and gauge. The form answers through the
// user-interface seam; tests script the answers.
namespace desk {

class BackupUi : public OperatorUi {
 public:
  // Ends the program (after a restore). The caller returns at once.
  virtual void EndProgram() = 0;
};

}  // namespace desk
