#pragma once

#include <functional>
#include <string>

#include "data/dmMain.h"
#include "operations/LoginFlow.h"
#include "session/CommonSession.h"
#include "data/InvoiceStore.h"
#include "session/Launcher.h"
#include "session/SessionUi.h"
#include "session/UBakData.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxServerClient.h"
#include "update/UpdateFlow.h"

// The program's own answers to what the login needs of its neighbours: the
// session wrappers, the machine-information backup, the invoice store and
// the wait screen, the detail upload, the program and firmware update.
namespace desk {

class DeskLoginServices : public LoginServices {
 public:
  // `ui` shows the wrappers' boxes; `terminate` ends the program;
  // `dataRoot` holds the settings and the backup template.
  DeskLoginServices(TDm_Tax& dm, SessionState& state, SessionUi& ui, TaxServerClient& client,
                    std::function<void()> terminate, std::string dataRoot);

  bool ListSerialPorts(std::vector<std::string>& ports) override;
  void BuildUpdateUrls() override;
  bool HasFirmwareUpgrade() override;
  void StartFirmwareUpgrade(LoginView& view) override;
  bool CheckForUpdates(LoginView& view) override;
  bool BackupMacInfo(LoginView& view) override;
  int IdentityVerify(const std::string& cardNo) override;
  void StartWaitScreen() override;
  void EndWaitScreen() override;
  void UploadInvoices() override;
  int ReadTradeType(uint8_t& tradeType) override;
  bool SaveInvoices(const TInvDatas& invoices) override;
  void TerminateProgram() override;

  // The upload flows the login's connect sequence runs; none uploads nothing.
  void SetUploader(InvoiceUploader* uploader) { m_uploader = uploader; }
  // The ending of an invoice a press left in doubt (its box, its storing and
  // its print), run before the login stores the collector's invoices, as the
  // detail upload hands it over: stored from the collector alone it would
  // lack what the counter typed.
  void SetPendingEnding(std::function<void()> ending) { m_pendingEnding = std::move(ending); }

  CollectorSession& Session() { return m_session; }
  InvoiceStore& Store() { return m_store; }
  SessionUi& Boxes() { return m_ui; }
  UBakData& Backup() { return m_backup; }
  CompanionLauncher& Launcher() { return m_launcher; }
  UpdateState& Update() { return m_update; }
  // What the update and the upgrade dialog need of the program: downloads,
  // the trade type, the wait screen and the updater.
  UpdateServices MakeUpdateServices();

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  TaxServerClient& m_client;
  std::function<void()> m_terminate;
  std::string m_dataRoot;
  CompanionLauncher m_launcher;
  LauncherAwareUi m_ui;
  // The store comes before the session: the session stores the originals it
  // reads back through it.
  InvoiceStore m_store;
  SessionReadBack m_readBack;
  CollectorSession m_session;
  UBakData m_backup;
  InvoiceUploader* m_uploader = nullptr;
  std::function<void()> m_pendingEnding;
  UpdateState m_update;
};

// Starts the updater K7Renew from `programDir` in a session of its own, so
// that it outlives the workstation it replaces. False when it is not there
// or cannot be started.
bool StartRenewProgram(const std::string& programDir);

}  // namespace desk
