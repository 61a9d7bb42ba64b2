#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QDialog;

namespace desk {

class TDm_Tax;
struct SessionState;
class CollectorSession;
class InvoiceStore;
class SessionUi;
class UBakData;
class TaxBusiness;
class InvoiceUploader;
class SystemClock;
struct UpdateState;
struct UpdateServices;
class DeclareCollector;
class CollectionServerClient;

// What the main window hands every room when the room registers its forms:
// the program's services and the window's own hooks. A room
// takes what its forms work with; a null member is one this program (or
// test) does not have, and the room then leaves out or limits the forms
// that need it.
struct FormServices {
  TDm_Tax* Dm = nullptr;
  SessionState* State = nullptr;
  // Where the settings, the database and the logs live; where backups go.
  std::string DataRoot;
  std::string BackupRoot;
  // The collector session with its invoice store and the boxes its
  // wrappers show.
  CollectorSession* Session = nullptr;
  InvoiceStore* Store = nullptr;
  SessionUi* SessionBoxes = nullptr;
  UBakData* Backup = nullptr;
  // The tax server's business commands; never null (they fail without one).
  TaxBusiness* Business = nullptr;
  InvoiceUploader* Uploader = nullptr;
  SystemClock* Clock = nullptr;
  UpdateState* Update = nullptr;
  // The downloads, the wait screen and the updater of the update.
  const UpdateServices* UpdateCalls = nullptr;
  // The declarations' collector commands over the link library, and the
  // collection server on the local network with its own connection.
  DeclareCollector* DeclareLink = nullptr;
  CollectionServerClient* CollectionServer = nullptr;
  // The session's ReadTradeType and LoadUserMacInfo.
  std::function<int(uint8_t&)> ReadTradeType;
  std::function<bool()> LoadUserMacInfo;
  // The collector's connection type (GetConnType): 0 or a status.
  std::function<int(uint8_t&)> GetConnType;
  // Ends the program.
  std::function<void()> EndProgram;
  // The main window's forms by class name: whether this build has one,
  // a new one (null for none), and one shown modally (false for none).
  std::function<bool(const std::string&)> HasForm;
  std::function<std::unique_ptr<QDialog>(const std::string&)> MakeForm;
  std::function<bool(const std::string&)> OpenForm;
  // The main window's issuing command: opens the entry form of the current
  // trade type once the form that asks has closed.
  std::function<void()> OpenEntryForm;
};

// The main window's registry of forms by class name.
using FormRegistry = std::map<std::string, std::function<std::unique_ptr<QDialog>()>, std::less<>>;

}  // namespace desk
