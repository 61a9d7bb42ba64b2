#pragma once

#include <string>

// What backup, restore and data maintenance ask of the operator. The form
// answers through the user-interface seam; tests script the answers.
namespace desk {

class BackupUi {
 public:
  virtual ~BackupUi() = default;
  // A box with an information icon and an OK button.
  virtual void Inform(const std::string& textGbk, const std::string& captionGbk) = 0;
  // A box with a warning icon and an OK button.
  virtual void Warn(const std::string& textGbk, const std::string& captionGbk) = 0;
  // A Yes/No question; true on Yes.
  virtual bool Confirm(const std::string& textGbk, const std::string& captionGbk) = 0;
  // The gauge, 0 to 100.
  virtual void Progress(int percent) = 0;
  virtual void SetBusy(bool isBusy) = 0;
  // Ends the program (after a restore). The caller returns at once.
  virtual void EndProgram() = 0;
};

}  // namespace desk
