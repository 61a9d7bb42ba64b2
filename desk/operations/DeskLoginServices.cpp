#include "operations/DeskLoginServices.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/Common.h"
#include "core/ErrMsg.h"
#include "core/Platform.h"
#include "core/SessionState.h"

extern char** environ;

namespace desk {

DeskLoginServices::DeskLoginServices(TDm_Tax& dm, TaxServerClient& client, std::function<void()> terminate,
                                     std::function<void(const std::string&)> showBox)
    : m_dm(dm), m_client(client), m_terminate(std::move(terminate)), m_showBox(std::move(showBox)) {}

bool DeskLoginServices::ListSerialPorts(std::vector<std::string>& ports) { return desk::ListSerialPorts(ports); }

void DeskLoginServices::BuildUpdateUrls() {
  SetServerAddr();
  m_urls = m_dm.BuildUpdateUrls(ServerHost, ServerPort);
}

// The firmware upgrade comes with the update forms; until then a failed
// upgrade is not repeated and the login goes on with the firmware in place.
void DeskLoginServices::StartFirmwareUpgrade() {}

// The program update check comes with the update forms; until then there is
// never anything to install.
bool DeskLoginServices::CheckForUpdates() { return false; }

// The machine-information backup comes with the backup database's workflow;
// until then the login goes on without it (no backup database is connected).
bool DeskLoginServices::BackupMacInfo(LoginView&) { return true; }

int DeskLoginServices::IdentityVerify(const std::string& cardNo) { return m_client.IdentityVerify(cardNo); }

void DeskLoginServices::StartWaitScreen() {
  const std::string path = CurrentPlatform().ExecutableDir() + kLauncherProgram;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0) m_launcherPid = pid;
}

// Ends the wait screen this login started, by its process id: no other
// program of the same name is touched.
void DeskLoginServices::EndWaitScreen() {
  if (m_launcherPid <= 0) return;
  ::kill(m_launcherPid, SIGTERM);
  ::waitpid(m_launcherPid, nullptr, 0);
  m_launcherPid = -1;
}

// The upload of undeclared details comes with the upload flows; until then
// nothing is sent and the details stay on the collector.
void DeskLoginServices::UploadInvoices() {}

// Reads the trade type as the session wrapper does: the low six bits of the
// collector's byte, a box with the error text on failure.
int DeskLoginServices::ReadTradeType(uint8_t& tradeType) {
  SetTimeOut(kShortTimeoutMs);
  uint8_t byte = 0;
  const int s = GetTradeType(byte);
  SetTimeOut(kLongTimeoutMs);
  if (s != 0) {
    std::string text;
    GetErrMsg(s, text);
    if (m_showBox) m_showBox(text);
    return s;
  }
  tradeType = byte & 0x3F;
  SetTimeOut(kShortTimeoutMs);
  return 0;
}

// Writing collector invoices into the two databases comes with the invoice
// store; until then they stay on the collector only, and the login says so by
// answering false (it goes on either way).
bool DeskLoginServices::SaveInvoices(const TInvDatas&) { return false; }

void DeskLoginServices::TerminateProgram() {
  if (m_terminate) m_terminate();
}

}  // namespace desk
