#include "app/DeskServices.h"

#include <QDialog>
#include <QPrinterInfo>

#include "K7K8Link.h"
#include "core/Common.h"
#include "core/ui/QtGbk.h"

#include "config/Settings.h"
#include "data/SystemValues.h"
#include "declare/DeclareCollector.h"
#include "declare/DeclareFlow.h"
#include "entry/ui/FormIssueEnv.h"
#include "data/WindowTables.h"
#include "data/dmMain.h"
#include "operations/DeskLoginServices.h"
#include "operations/InvoiceUploadFlow.h"
#include "operations/PostLoginNotice.h"
#include "session/ui/SeamSessionUi.h"
#include "taxserver/BusinessMessages.h"
#include "taxserver/CollectionServer.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/NoTaxServer.h"
#include "taxserver/Signer.h"
#include "taxserver/TaxServerClient.h"
#include "taxserver/TcpClient.h"
#include "taxserver/ui/SeamServerUi.h"
#include "text/TextRules.h"

using base::config::Settings;

namespace desk {

DeskServices::DeskServices(TDm_Tax& dm, SessionState& state, std::string dataRoot)
    : m_dm(dm), m_state(state), m_dataRoot(std::move(dataRoot)) {
  m_tcp = std::make_unique<TcpClient>();
  m_signer = std::make_unique<CollectorSigner>();
  // The boxes of the tax-server client and of the uploads end the login's
  // wait screen first, through the login's own end-of-wait step.
  m_serverUi = std::make_unique<SeamServerUi>(
      [this] {
        // m_own is still null while this hook is being made, so it is tested on each call instead
        // of being captured.
        if (m_own) m_own->EndWaitScreen();
      },
      [this](bool isEnabled) {
        if (m_identityTimer) m_identityTimer(isEnabled);
      });
  m_client = std::make_unique<TaxServerClient>(m_state.server, *m_tcp, *m_signer, *m_serverUi);
  m_business = std::make_unique<TaxBusinessClient>(*m_client, m_state.server);
  // The fields are read from the session state each time the client asks, so a taxpayer set after
  // construction is picked up.
  m_client->SetTaxpayerSource([this] {
    return TaxpayerLogFields{m_state.taxpayer.CurrUserMacTime.TaxNo, m_state.taxpayer.CurrUserMacTime.CompName,
                             m_state.taxpayer.CurrUserMacTime.MacNo};
  });
  m_sessionUi = std::make_unique<ui::SeamSessionUi>(
      [this](SessionForm form) -> std::unique_ptr<QDialog> { return m_sessionForms ? m_sessionForms(form) : nullptr; });
  m_own = std::make_unique<DeskLoginServices>(
      m_dm, m_state, *m_sessionUi, *m_client,
      [this] {
        if (m_terminate) m_terminate();
      },
      m_dataRoot);
  m_login = m_own.get();
  // Kept under its concrete type until SetPendingEnding has been called on it; m_uploader holds it
  // only as an InvoiceUploader.
  auto upload =
      std::make_unique<InvoiceUploadFlow>(m_state, m_dm, *m_business, m_own->Store(), *m_serverUi,
                                          [this](uint8_t& tradeType) { return m_own->ReadTradeType(tradeType); });
  // The login's upload, and its read-back into an empty main database,
  // store the collector's invoices: one the program stopped on gets its own
  // ending first, as the settling after the login would give it.
  const auto ending = [this] {
    // Set before the settling starts, and left set until TakeSettledDuringLogin clears it.
    m_settledDuringLogin = true;
    SettlePendingIssueAtLogin(m_dm, m_own->Session(), m_own->Store(), m_own->Boxes(), m_dataRoot, *m_uploader);
  };
  // The ending dereferences m_uploader, which is filled only below, so it must not run before this
  // constructor has got that far.
  upload->SetPendingEnding(ending);
  m_own->SetPendingEnding(ending);
  m_uploader = std::move(upload);
  m_own->SetUploader(m_uploader.get());
  m_updateCalls = m_own->MakeUpdateServices();
  MakeDeclareServices();
}

// `login` is borrowed, not owned, and must outlive this object. m_own, m_client and m_business
// stay null here.
DeskServices::DeskServices(TDm_Tax& dm, SessionState& state, std::string dataRoot, LoginServices& login)
    : m_dm(dm), m_state(state), m_dataRoot(std::move(dataRoot)) {
  m_noServer = std::make_unique<NoTaxServer>();
  m_uploader = std::make_unique<InvoiceUploader>();
  m_login = &login;
  MakeDeclareServices();
}

void DeskServices::MakeDeclareServices() {
  m_declareLink = std::make_unique<DeclareCollector>();
  m_settings = std::make_unique<Settings>(m_dataRoot);
  m_collectionTcp = std::make_unique<TcpClient>();
  // Empty hooks: boxes of the collection server neither end the login's wait screen nor switch the
  // identity timer.
  m_collectionUi = std::make_unique<SeamServerUi>(std::function<void()>{}, std::function<void(bool)>{});
  m_collectionServer =
      std::make_unique<CollectionServerClient>(m_state.server, *m_collectionTcp, *m_collectionUi, *m_settings);
  m_collectionServer->SetItemNames(TaxItemNames(m_dm));
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them. Members go in reverse order of declaration, so the uploader is
// destroyed before the login services, and those before the client and its connection; keep that
// order when adding members.
DeskServices::~DeskServices() = default;

CollectorSession* DeskServices::Session() const { return m_own ? &m_own->Session() : nullptr; }

TaxBusiness& DeskServices::Business() const { return m_business ? *m_business : *m_noServer; }

UpdateState& DeskServices::Update() { return m_own ? m_own->Update() : m_standInUpdate; }

bool DeskServices::FindSystemParam(const std::string& name, std::string& value) {
  return SystemValues(m_dm).FindParam(name, value);
}

// The desk:: prefix is needed: without it the name would find this member, which takes no
// argument.
void DeskServices::OpenWindowTables() { desk::OpenWindowTables(m_dm); }

void DeskServices::CloseWindowTables() { desk::CloseWindowTables(m_dm); }

void DeskServices::CloseDatabase() { m_dm.ADOConnect().Close(); }

// The returned functions capture this object and must not be called after it is gone.
NoticeServices DeskServices::MakeNoticeServices() {
  NoticeServices services;
  services.ReadTradeType = [this](uint8_t& tradeType) { return m_login->ReadTradeType(tradeType); };
  if (m_own) {
    // Set only with a collector session; otherwise SyncInvoiceRolls stays as NoticeServices leaves
    // it.
    services.SyncInvoiceRolls = [this] { return m_own->Session().SyncInvoiceRolls(); };
    services.GetCurInvNo12 = [this](std::string& no, std::string& code) {
      return m_own->Session().GetCurInvNo12(no, code);
    };
  } else {
    services.GetCurInvNo12 = [](std::string& no, std::string& code) {
      const int s = GetCurrInvNO(no, code);
      // The code is shortened only when the call returned 0; any other status is passed on with
      // the code untouched.
      if (s == 0) code = base::text::LastTwelve(code);
      return s;
    };
  }
  services.PingHost = [](const std::string& host) { return PingHost(host); };
  services.DefaultPrinterName = [] { return ui::QStringToGbk(QPrinterInfo::defaultPrinterName()); };
  services.TerminateProgram = [this] { m_login->TerminateProgram(); };
  return services;
}

}  // namespace desk
