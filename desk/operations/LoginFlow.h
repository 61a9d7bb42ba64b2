#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/OperatorUi.h"
#include "data/dmMain.h"

// The login: the operator's name and password, and the connect sequence that
// finds the collector, hand-shakes with it, reads its data, verifies the
// workstation with the tax server and takes in the undeclared invoices.
// Plain logic: the dialog hands in what was typed and shows what the view
// receives.
namespace desk {

// What the sequence shows: the progress label, and the dialog's boxes and
// busy cursor as the kit's.
class LoginView : public OperatorUi {
 public:
  // The progress and error label (GBK), repainted at once.
  virtual void SetInfo(const std::string& textGbk) = 0;
  // Status panel 1: the collector's firmware version.
  virtual void SetVersionPanel(const std::string& textGbk) = 0;
  // The download gauge of the update check.
  virtual void ShowGauge(bool) {}
  virtual void SetGauge(int /*maximum*/, int /*position*/) {}
  // A Yes/No question of the update check; a view without one answers No.
  bool Ask(const std::string& /*textGbk*/, const std::string& /*captionGbk*/ = {}) override { return false; }
};

// What the sequence needs of the program's other parts. The program gives
// the real ones; tests replace the ones that reach beyond the workstation.
class LoginServices {
 public:
  virtual ~LoginServices() = default;
  virtual bool ListSerialPorts(std::vector<std::string>& ports) = 0;
  // The update addresses and the tax-server endpoint.
  virtual void BuildUpdateUrls() = 0;
  // Whether this build can upgrade the collector's firmware at all.
  virtual bool HasFirmwareUpgrade() = 0;
  // Repeats a firmware upgrade that did not finish.
  virtual void StartFirmwareUpgrade(LoginView& view) = 0;
  // The program and firmware update check. True when a program update was
  // handed to the updater and the program therefore ends.
  virtual bool CheckForUpdates(LoginView& view) = 0;
  // Backs up the machine information and connects the card's backup
  // database; false stops the login (the reason is on the label).
  virtual bool BackupMacInfo(LoginView& view) = 0;
  // 0 when the tax server verified the workstation.
  virtual int IdentityVerify(const std::string& cardNo) = 0;
  virtual void StartWaitScreen() = 0;
  virtual void EndWaitScreen() = 0;
  // Uploads the undeclared invoice details; its outcome does not change the login.
  virtual void UploadInvoices() = 0;
  // Reads the trade type into `tradeType` (a box has been shown on failure).
  virtual int ReadTradeType(uint8_t& tradeType) = 0;
  // Writes collector invoices into the main and the backup database.
  virtual bool SaveInvoices(const TInvDatas& invoices) = 0;
  // Ends the program: nothing of the login runs after it.
  virtual void TerminateProgram() = 0;
};

// How the connect sequence ended.
enum class ConnectResult { Connected, Failed, ProgramEnds };

// Firmware versions up to this one cannot issue with this program.
constexpr int kLowestRefusedFirmware = 1052;
// Undeclared invoices this old (days, collector clock) wait for an upload.
constexpr double kPendingAgeDays = 2.0;
constexpr int kShortTimeoutMs = 5000;
constexpr int kLongTimeoutMs = 130000;

// "xx.yy" of the first four characters of a firmware version.
std::string FirmwareDotted(const std::string& version);
// True when the undeclared invoice issued at `issued` is old enough to wait
// for an upload, by the collector clock `clock`.
bool IsDetailPending(TDateTime clock, TDateTime issued);

class LoginFlow {
 public:
  LoginFlow(TDm_Tax& dm, SessionState& state, base::config::Settings& settings, LoginServices& services,
            LoginView& view);

  // The dialog's preparation: the built-in operator in an empty table, the
  // cached settings and the collector's link kind. `names` receives every
  // operator name, `lastOperator` the one who logged in last.
  void FormShow(std::vector<std::string>& names, std::string& lastOperator);

  // Finds the collector on HID first, then on the configured serial port.
  void DetectCollectorCommType();

  ConnectResult ConnectCollector();

  // Whether the page-by-page check of the main database has ended, waited
  // for up to `waitMs` milliseconds; the OK button waits for it.
  bool WaitForStoreCheck(int waitMs);

  // The OK button: checks name and password, connects, reads the trade type.
  // A main database whose check has not passed ends the program first.
  enum class OkResult { WrongOperator, WrongPassword, ConnectFailed, LoggedIn, ProgramEnds };
  OkResult BtnOKClick(const std::string& operatorName, const std::string& password, bool isTestInvoice);

 private:
  void RepairSerialPort();
  void CollectUndeclaredInvoices(bool& isStopped);

  TDm_Tax& m_dm;
  SessionState& m_state;
  base::config::Settings& m_settings;
  LoginServices& m_services;
  LoginView& m_view;
};

}  // namespace desk
