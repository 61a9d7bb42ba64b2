#pragma once

#include <cstdint>
#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "session/SessionUi.h"

// Unit Common's collector session wrappers: small routines that read the
// trade type, the card and machine data, the current invoice number and the
// original of a red-letter or void invoice from the collector into the
// session values (core/SessionState.h), derive the print kind from an invoice
// code, and keep the backup database's roll table in step with the collector.
namespace desk {

// How long a collector call may take around the session wrappers, and the
// long default the link is set back to after them.
constexpr int kShortTimeOutMs = 5000;
constexpr int kLongTimeOutMs = 130000;

// Where invoices read back from the collector are stored (the invoice store).
class ReadBackStore {
 public:
  virtual ~ReadBackStore() = default;
  // Stores the list in the main and then the backup database.
  virtual void StoreReadBack(TInvDatas& list) = 0;
};

// The taxpayer and payee an invoice read back is stored under, as the
// session values hold them.
InvoiceIssuer SessionIssuer(const SessionState& state);

// The invoice store as the session stores what it reads back: under the
// session's taxpayer, payee and levy rate.
class SessionReadBack : public ReadBackStore {
 public:
  SessionReadBack(InvoiceStore& store, const SessionState& state) : m_store(store), m_state(state) {}
  void StoreReadBack(TInvDatas& list) override;

 private:
  InvoiceStore& m_store;
  const SessionState& m_state;
};

// True when every device operation may run; otherwise the operator is told to
// open the port first.
bool CheckReaderReady(const SessionState& state, SessionUi& ui);

// "Zelmaro省" followed by the office of the region that characters 2 to 5 of
// `regionText` name (GBK); the capital's office for a region not in the table.
std::string RegionTitleOf(const std::string& regionText);

// The last `count` characters of `text` (the whole text when shorter).
std::string LastChars(const std::string& text, size_t count);

class CollectorSession {
 public:
  CollectorSession(TDm_Tax& dm, SessionState& state, SessionUi& ui, ReadBackStore* store = nullptr);

  // The session values this collector session reads and fills.
  SessionState& State() { return m_state; }

  // Reads the collector's trade type into TradeType and CurTradeType's
  // derived layout and printer values. 0 or the collector's status (shown).
  int ReadTradeType(uint8_t& TradeType);
  // ReadTradeType, then records the type in UserFile.ini and sets the layout
  // and printer values by the saving rules.
  void SaveTradeType();
  // GetCurrInvNO with the code cut to its last 12 characters.
  int GetCurInvNo12(std::string& InvNo, std::string& InvCode);
  // Reads CurrUserMacTime and the taxpayer values; binds an unbound main
  // database to this collector and refuses another collector's database.
  bool LoadUserMacInfo();
  // Reads the current invoice number and code and looks for the roll that
  // holds them; sets RegionTitle. True when a roll holds the number.
  bool LoadCurInvNo();
  // Reads one issued invoice and judges it as the original of a red-letter
  // invoice or a void (`actionGbk` names the action in the messages).
  bool CheckOrigInvoice(const std::string& InvNo, const std::string& InvCode, const std::string& actionGbk);
  // Rebuilds the backup database's roll table from the collector's rolls.
  // The status of GetInvTotal; 1 when the link is not ready.
  int SyncInvoiceRolls();
  // The same for the main database's roll table, as the roll management
  // shows it; the roll that holds CurInvNo of CurInvCode is marked in use.
  // A roll whose property is not 0 is marked used up. `rolls`, when given,
  // receives the collector's list.
  int RebuildMainInvoiceArea(TInvTotal* rolls = nullptr);
  // 64 when the collector's trade-type byte is 64 or more, else 0.
  int GetTradeTypeExt();
  // The collector's trade type (the byte's low six bits), the session left
  // as it is; 0 or the collector's status (not shown).
  int CollectorTradeType(uint8_t& tradeType);
  static int TradeTypeExtConst(int TradeType);
  // Paper kind and size named by an invoice code and the collector trade
  // types it suits; also records the printer kind. True only for the page
  // size of trade types 04, 06 and 07. A code whose eighth or ninth character
  // is no digit is refused with a message.
  bool InvKindByCode(const std::string& InvCode, std::string& KindText, std::string& Types);
  // The trade types an invoice code's paper suits ("00", "03,05", …), as
  // InvKindByCode answers them, without a message or a printer record;
  // empty for a code that names none.
  static std::string TradeTypesOfCode(const std::string& InvCode);
  // The printer kind an invoice code names, recorded in UserFile.ini.
  void SavePrinterTypeByCode(const std::string& InvCode);

 private:
  enum class RollTable { Main, Backup };
  int RebuildRollTable(RollTable which, TInvTotal* listed = nullptr);
  bool CodeDigits(const std::string& code, int& d8, int& d9);
  // Sets UseRollPrinter, RollPaperKind and PrintGMType for trade type `t`:
  // a roll type takes its layout kind, a type whose settings choose
  // (`isFromSettings`) takes the three settings, any other prints on pages.
  // Reading and saving give the named-invoice flag of the roll and page
  // cases differently.
  void ApplyPrinter(uint8_t t, bool isFromSettings, int rollGMType, int pageGMType);

  TDm_Tax& m_dm;
  SessionState& m_state;
  SessionUi& m_ui;
  ReadBackStore* m_store;
  base::config::Settings m_settings;
};

}  // namespace desk
