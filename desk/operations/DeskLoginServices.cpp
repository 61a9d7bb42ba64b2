#include "operations/DeskLoginServices.h"

#include <filesystem>

#include "core/Common.h"
#include "core/Platform.h"
#include "core/SessionState.h"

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

}  // namespace

DeskLoginServices::DeskLoginServices(TDm_Tax& dm, SessionState& state, SessionUi& ui, TaxServerClient& client,
                                     std::function<void()> terminate)
    : m_dm(dm),
      m_state(state),
      m_client(client),
      m_terminate(std::move(terminate)),
      m_launcher(CurrentPlatform().ExecutableDir()),
      m_ui(ui, m_launcher),
      m_store(dm, m_ui),
      m_readBack(m_store, state),
      m_session(dm, state, m_ui, &m_readBack),
      m_backup(dm, m_ui, m_session) {}

bool DeskLoginServices::ListSerialPorts(std::vector<std::string>& ports) { return desk::ListSerialPorts(ports); }

void DeskLoginServices::BuildUpdateUrls() {
  SetServerAddr(m_state.server);
  const UpdateUrls urls = m_dm.BuildUpdateUrls(m_state.server.ServerHost, m_state.server.ServerPort);
  m_state.server.UrlVerTxt = urls.UrlVerTxt;
  m_state.server.UrlUsbApp = urls.UrlUsbApp;
  m_state.server.UrlCodeRar = urls.UrlCodeRar;
  m_state.server.UrlInstallRar = urls.UrlInstallRar;
}

// The firmware upgrade comes with the update forms; until then a failed
// upgrade is not repeated and the login goes on with the firmware in place.
bool DeskLoginServices::HasFirmwareUpgrade() { return false; }
void DeskLoginServices::StartFirmwareUpgrade() {}

// The program update check comes with the update forms; until then there is
// never anything to install.
bool DeskLoginServices::CheckForUpdates() { return false; }

bool DeskLoginServices::BackupMacInfo(LoginView& view) {
  // The empty backup database ships beside the main database; a workstation
  // set up on a fresh data root makes it from the table definitions, so that
  // its first login can back up at all.
  std::error_code ec;
  if (!std::filesystem::exists(BackupTemplatePath(), ec)) {
    if (m_dm.ConnectBackupDb(BackupTemplatePath()) == db::kDbOk) m_dm.CloseBackupDb();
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
