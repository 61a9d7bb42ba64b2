#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/SessionState.h"
#include "core/SystemClock.h"
#include "session/SessionUi.h"
#include "taxserver/InvoiceUploader.h"
#include "update/UpdateFlow.h"

namespace base::config {
class Settings;
}  // namespace base::config

class QDialog;

namespace desk {

class TDm_Tax;
class LoginServices;
class DeskLoginServices;
class CollectorSession;
class InvoiceStore;
class UBakData;
class TaxBusiness;
class TaxServerClient;
class TcpClient;
class CollectorSigner;
class ServerUi;
class InvoiceUploader;
struct NoticeServices;
class DeclareCollector;
class CollectionServerClient;

// What the workstation's forms work with, built once where the program
// starts: the data root, the data module and the session values, the
// collector session with its invoice store and boxes, the tax-server client
// over TCP with the collector's signer, the business commands over it, the
// upload flows and the login's services. The main window receives it, keeps
// the menus, timers and forms, and hands these to the forms it opens.
class DeskServices {
 public:
  // The program's own services over `dm` and `state`, which outlive them;
  // `dataRoot` is where the settings, the database and the logs live.
  DeskServices(TDm_Tax& dm, SessionState& state, std::string dataRoot);
  // The login services a test gives: no collector session, no tax server
  // (its business commands all fail) and no uploads.
  DeskServices(TDm_Tax& dm, SessionState& state, std::string dataRoot, LoginServices& login);
  ~DeskServices();
  DeskServices(const DeskServices&) = delete;
  DeskServices& operator=(const DeskServices&) = delete;

  TDm_Tax& Dm() const { return m_dm; }
  SessionState& State() const { return m_state; }
  const std::string& DataRoot() const { return m_dataRoot; }
  LoginServices& Login() const { return *m_login; }
  // The program's own login services with the collector session, the store,
  // the boxes, the backup and the launcher; null when a test gave its own.
  DeskLoginServices* Own() const { return m_own.get(); }
  // The collector session of Own(); null without it.
  CollectorSession* Session() const;
  // The business commands: the tax-server client's, or none that answer.
  TaxBusiness& Business() const;
  // True where the business commands go to a tax server.
  bool HasTaxServer() const { return m_business != nullptr; }
  InvoiceUploader& Uploader() const { return *m_uploader; }
  // Whether the login's own storing or upload settled the invoice in doubt
  // (and told what became of it) since the last call; cleared by the call.
  bool TakeSettledDuringLogin() { return std::exchange(m_settledDuringLogin, false); }
  // The declarations' collector commands over the link library.
  DeclareCollector& DeclareLink() const { return *m_declareLink; }
  // The collection server on the local network, at the address of the
  // settings as they are when it is asked, over its own connection.
  CollectionServerClient& CollectionServer() const { return *m_collectionServer; }
  // The update's session values: Own()'s, or a stand-in's.
  UpdateState& Update();
  // The update's downloads, wait screen and updater; null without Own().
  const UpdateServices* UpdateCalls() const { return m_own ? &m_updateCalls : nullptr; }
  // The computer's clock as the program reads it: the host's, or the one a
  // test gives in its place before it builds the main window (which hands
  // it to the forms), so that the test and the program read one clock.
  SystemClock& Clock() { return *m_clock; }
  void SetClock(SystemClock& clock) { m_clock = &clock; }
  // A parameter of the system values; false when it is not there.
  bool FindSystemParam(const std::string& name, std::string& value);
  // The tables the main window keeps open while it shows, and closes when
  // it closes; the main database's connection at the program's end.
  void OpenWindowTables();
  void CloseWindowTables();
  void CloseDatabase();

  // What the notice after a formal login asks of the collector, the network,
  // the printers and the program.
  NoticeServices MakeNoticeServices();

  // What the services reach back to in the main window, set while the
  // window exists: the forms the collector session opens, the identity
  // timer the tax-server client switches and the end of the program the
  // login asks for. Each may be empty.
  using SessionForms = std::function<std::unique_ptr<QDialog>(SessionForm)>;
  void SetSessionForms(SessionForms forms) { m_sessionForms = std::move(forms); }
  void SetIdentityTimer(std::function<void(bool)> setEnabled) { m_identityTimer = std::move(setEnabled); }
  void SetTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

 private:
  // The declarations' collector and the collection server, both ways.
  void MakeDeclareServices();

  TDm_Tax& m_dm;
  SessionState& m_state;
  std::string m_dataRoot;
  SessionForms m_sessionForms;
  std::function<void(bool)> m_identityTimer;
  std::function<void()> m_terminate;
  HostClock m_hostClock;
  SystemClock* m_clock = &m_hostClock;
  std::unique_ptr<TcpClient> m_tcp;
  std::unique_ptr<CollectorSigner> m_signer;
  std::unique_ptr<ServerUi> m_serverUi;
  std::unique_ptr<TaxServerClient> m_client;
  // The business commands over m_client; null without a tax server.
  std::unique_ptr<TaxBusiness> m_business;
  // Stands in for m_business without a tax server.
  std::unique_ptr<TaxBusiness> m_noServer;
  std::unique_ptr<SessionUi> m_sessionUi;
  std::unique_ptr<DeskLoginServices> m_own;
  // The update's session values without services of the program's own.
  UpdateState m_standInUpdate;
  UpdateServices m_updateCalls;
  std::unique_ptr<InvoiceUploader> m_uploader;
  bool m_settledDuringLogin = false;
  LoginServices* m_login = nullptr;
  std::unique_ptr<DeclareCollector> m_declareLink;
  std::unique_ptr<base::config::Settings> m_settings;
  std::unique_ptr<TcpClient> m_collectionTcp;
  std::unique_ptr<ServerUi> m_collectionUi;
  std::unique_ptr<CollectionServerClient> m_collectionServer;
};

}  // namespace desk
