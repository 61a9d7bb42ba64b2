#pragma once

#include <functional>
#include <string>

#include "data/dmMain.h"
#include "operations/LoginFlow.h"
#include "taxserver/TaxServerClient.h"

// The program's own answers to what the login needs of its neighbours.
// Where the neighbour is not part of this build yet, the answer is the one
// the login takes when there is nothing for it to do; each such place says
// what it will become.
namespace desk {

// The wait screen started during the server work, beside the executable.
constexpr char kLauncherProgram[] = "K7Start";

class DeskLoginServices : public LoginServices {
 public:
  // `terminate` ends the program; `showBox` shows a box of the services' own.
  DeskLoginServices(TDm_Tax& dm, TaxServerClient& client, std::function<void()> terminate,
                    std::function<void(const std::string& textGbk)> showBox);

  bool ListSerialPorts(std::vector<std::string>& ports) override;
  void BuildUpdateUrls() override;
  void StartFirmwareUpgrade() override;
  bool CheckForUpdates() override;
  bool BackupMacInfo(LoginView& view) override;
  int IdentityVerify(const std::string& cardNo) override;
  void StartWaitScreen() override;
  void EndWaitScreen() override;
  void UploadInvoices() override;
  int ReadTradeType(uint8_t& tradeType) override;
  bool SaveInvoices(const TInvDatas& invoices) override;
  void TerminateProgram() override;

  const UpdateUrls& Urls() const { return m_urls; }

 private:
  TDm_Tax& m_dm;
  TaxServerClient& m_client;
  std::function<void()> m_terminate;
  std::function<void(const std::string&)> m_showBox;
  UpdateUrls m_urls;
  int m_launcherPid = -1;
};

}  // namespace desk
