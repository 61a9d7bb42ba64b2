#include "operations/DeskLoginServices.h"

#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "UpdateKit.h"

#include "core/Common.h"
#include "platform/Platform.h"
#include "log/SendLog.h"
#include "core/SessionState.h"
#include "data/PendingIssueTable.h"
#include "config/Settings.h"
#include "session/UBakData.h"

using base::config::Settings;
using base::log::WriteSendLog;
using base::platform::CurrentPlatform;

extern char** environ;

namespace desk {

namespace {

// The backup's progress texts on the login's label.
class ViewStatus : public StatusText {
 public:
  explicit ViewStatus(LoginView& view) : m_view(view) {}
  void SetText(const std::string& textGbk) override { m_view.SetInfo(textGbk); }

 private:
  LoginView& m_view;
};

// The update's texts, gauge and boxes on the login dialog.
class UpdateView : public UpdateUi {
 public:
  explicit UpdateView(LoginView& view) : m_view(view) {}
  void SetInfo(const std::string& textGbk) override { m_view.SetInfo(textGbk); }
  void SetVersionPanel(const std::string& textGbk) override { m_view.SetVersionPanel(textGbk); }
  void ShowGauge(bool isShown) override { m_view.ShowGauge(isShown); }
  void SetGauge(int maximum, int position) override { m_view.SetGauge(maximum, position); }
  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override {
    m_view.Box(textGbk, captionGbk, icon);
  }
  bool Ask(const std::string& textGbk, const std::string& captionGbk) override {
    return m_view.Ask(textGbk, captionGbk);
  }
  void SetBusy(bool isBusy) override { m_view.SetBusy(isBusy); }

 private:
  LoginView& m_view;
};

bool IsLoopbackHost(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

}  // namespace

DeskLoginServices::DeskLoginServices(TDm_Tax& dm, SessionState& state, SessionUi& ui, TaxServerClient& client,
                                     std::function<void()> terminate, std::string dataRoot)
    : m_dm(dm),
      m_state(state),
      m_client(client),
      m_terminate(std::move(terminate)),
      m_dataRoot(std::move(dataRoot)),
      m_launcher(CurrentPlatform().ExecutableDir()),
      m_ui(ui, m_launcher),
      m_store(dm, m_ui),
      m_readBack(m_store, state),
      m_session(dm, state, m_ui, &m_readBack),
      m_backup(dm, m_ui, m_session, m_dataRoot) {}

bool DeskLoginServices::ListSerialPorts(std::vector<std::string>& ports) { return desk::ListSerialPorts(ports); }

void DeskLoginServices::BuildUpdateUrls() {
  SetServerAddr(m_state.server);
  const UpdateUrls urls = m_dm.BuildUpdateUrls(m_state.server.ServerHost, m_state.server.ServerPort);
  m_state.server.UrlVerTxt = urls.UrlVerTxt;
  m_state.server.UrlUsbApp = urls.UrlUsbApp;
  m_state.server.UrlCodeRar = urls.UrlCodeRar;
  m_state.server.UrlInstallRar = urls.UrlInstallRar;
}

bool DeskLoginServices::HasFirmwareUpgrade() { return true; }

UpdateServices DeskLoginServices::MakeUpdateServices() {
  UpdateServices services;
  services.PingHost = [this](const std::string& host) {
    // A server on this very machine answers from one of its own addresses,
    // which the reachability check takes for no answer.
    if (IsLoopbackHost(host)) return true;
    return PingHost(host, std::atoi(m_state.server.ServerPort.c_str()));
  };
  services.DownloadFile = [](const std::string& url, const std::string& path, const DownloadProgress& progress) {
    return DownloadFile(url, path, progress);
  };
  services.ReadTradeType = [this](uint8_t& tradeType) { return m_session.ReadTradeType(tradeType); };
  services.StartRenew = [] { return StartRenewProgram(CurrentPlatform().ExecutableDir()); };
  services.StartWaitScreen = [this] { StartWaitScreen(); };
  services.EndWaitScreen = [this] { EndWaitScreen(); };
  services.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  services.WriteSendLog = [](const std::string& textGbk) { WriteSendLog(textGbk); };
  return services;
}

void DeskLoginServices::StartFirmwareUpgrade(LoginView& view) {
  UpdateView ui(view);
  UpdateFlow(m_state, m_update, Settings(m_dataRoot), ui, MakeUpdateServices(), BackupRootDir(m_dataRoot))
      .StartFirmwareUpgrade();
}

bool DeskLoginServices::CheckForUpdates(LoginView& view) {
  UpdateView ui(view);
  return UpdateFlow(m_state, m_update, Settings(m_dataRoot), ui, MakeUpdateServices(), BackupRootDir(m_dataRoot))
      .CheckForUpdates();
}

bool StartRenewProgram(const std::string& programDir) {
  std::string path = (std::filesystem::path(programDir) / base::kit::kRenewProgramName).string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return false;
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

bool DeskLoginServices::BackupMacInfo(LoginView& view) {
  // The empty backup database ships beside the main database; a workstation
  // set up on a fresh data root makes it from the table definitions, so that
  // its first login can back up at all.
  std::error_code ec;
  const std::string backupTemplate = BackupTemplatePath(m_dataRoot);
  if (!std::filesystem::exists(backupTemplate, ec)) {
    if (m_dm.ConnectBackupDb(backupTemplate) == db::kDbOk) m_dm.CloseBackupDb();
  }
  ViewStatus status(view);
  return m_backup.BackupMacInfo(&status);
}

int DeskLoginServices::IdentityVerify(const std::string& cardNo) { return m_client.IdentityVerify(cardNo); }

void DeskLoginServices::StartWaitScreen() { m_launcher.Start(); }

void DeskLoginServices::EndWaitScreen() {
  std::string name;
  FindLauncherProcess(m_launcher, name);
  KillProcessByName(m_launcher, name);
}

// Its outcome does not change the login: what was not uploaded stays on the
// collector as not reported, and the flow keeps old details pending.
void DeskLoginServices::UploadInvoices() {
  if (m_uploader) m_uploader->UploadInvoices();
}

int DeskLoginServices::ReadTradeType(uint8_t& tradeType) { return m_session.ReadTradeType(tradeType); }

bool DeskLoginServices::SaveInvoices(const TInvDatas& invoices) {
  if (m_pendingEnding && IssueInDoubt(m_dm.ADOConnect())) {
    // Its box is for the clerk to read, not hidden by the wait screen.
    EndWaitScreen();
    m_pendingEnding();
  }
  TInvDatas list = invoices;
  const InvoiceIssuer issuer = SessionIssuer(m_state);
  // Each store shows its own failure, the backup's with the invoice named.
  const int main = m_store.SaveFromInvData(list, issuer);
  const int backup = m_store.SaveBackupShown(list, issuer);
  return main == 0 && backup == 0;
}

void DeskLoginServices::TerminateProgram() {
  if (m_terminate) m_terminate();
}

}  // namespace desk
