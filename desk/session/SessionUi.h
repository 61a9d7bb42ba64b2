#pragma once

#include <string>

#include "data/InvoiceStore.h"

// What the collector session routines and the machine-information backup ask
// of the user interface: boxes, the forms of the roll, taxpayer and
// verification subsystem, the busy cursor and the end of the program. The
// program answers through the user-interface seam (ui/SeamSessionUi); the
// logic itself stays free of Qt.
namespace desk {

enum class SessionForm {
  Invoice,    // roll management (TFrm_Invoice)
  UserInfo,   // taxpayer and user-card data (TFrm_userInfo)
  BKInvInfo,  // verification of the backup invoices (TFrm_BKInvInfo)
};

// Warn (a box with an OK button) comes from the stores' warnings.
class SessionUi : public StoreWarnings {
 public:
  virtual void Inform(const std::string& textGbk, const std::string& captionGbk = {}) = 0;
  // A Yes/No question; true on Yes.
  virtual bool Confirm(const std::string& textGbk, const std::string& captionGbk) = 0;
  // Shows the form modally; true when it closed with OK.
  virtual bool ShowForm(SessionForm form) = 0;
  // The busy cursor on or off.
  virtual void SetBusy(bool isBusy) = 0;
  // Ends the program after an operator's refusal. The caller returns at once.
  virtual void EndProgram() = 0;
};

// The busy cursor for a scope, restored on every way out.
class SessionBusy {
 public:
  explicit SessionBusy(SessionUi& ui) : m_ui(ui) { m_ui.SetBusy(true); }
  ~SessionBusy() { m_ui.SetBusy(false); }
  SessionBusy(const SessionBusy&) = delete;
  SessionBusy& operator=(const SessionBusy&) = delete;

 private:
  SessionUi& m_ui;
};

// A progress or status text control of a form: the backup writes its progress
// and failure texts there when the caller gives one.
class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void SetText(const std::string& textGbk) = 0;
};

}  // namespace desk
