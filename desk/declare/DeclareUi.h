#pragma once

#include <string>

// What the declaration flows ask of the operator and of the forms around
// them; the forms answer with message boxes, tests record.
namespace desk {

enum class YesNoCancel { Yes, No, Cancel };

class DeclareUi {
 public:
  virtual ~DeclareUi() = default;
  // Caption "温馨提示", warning icon.
  virtual void Warn(const std::string& textGbk) = 0;
  // Caption "温馨提示", information icon.
  virtual void Inform(const std::string& textGbk) = 0;
  // Caption "警告框", warning icon.
  virtual void WarnBox(const std::string& textGbk) = 0;
  // Caption "确认", question icon, Yes and No.
  virtual bool Confirm(const std::string& textGbk) = 0;
  virtual YesNoCancel AskYesNoCancel(const std::string& textGbk) = 0;
  // Opens another form modally by its class name (the main window's
  // registry); false when this build has none.
  virtual bool OpenForm(const std::string& className) = 0;
  virtual void SetBusy(bool isBusy) = 0;
  // The copy animation and the taller form while a long step runs.
  virtual void SetWorking(bool isWorking) = 0;
};

class DeclareBusy {
 public:
  explicit DeclareBusy(DeclareUi& ui, bool isWorking = false) : m_ui(ui), m_isWorking(isWorking) {
    m_ui.SetBusy(true);
    if (m_isWorking) m_ui.SetWorking(true);
  }
  ~DeclareBusy() {
    if (m_isWorking) m_ui.SetWorking(false);
    m_ui.SetBusy(false);
  }
  DeclareBusy(const DeclareBusy&) = delete;
  DeclareBusy& operator=(const DeclareBusy&) = delete;

 private:
  DeclareUi& m_ui;
  bool m_isWorking;
};

}  // namespace desk
