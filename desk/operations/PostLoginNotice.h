#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/OperatorUi.h"
#include "core/SessionState.h"
#include "core/SystemClock.h"
#include "data/NetInvoiceStore.h"
#include "data/dmMain.h"
#include "taxserver/TaxBusiness.h"

// The notice after a formal login: the collector's clock checked against the
// computer's and repaired from the tax server, too old a collector kernel
// refused, a changed single-invoice limit applied, the server's notice with
// the rolls it announces taken to the collector, and the state lines the
// operator reads. Plain logic: the notice form shows what it collects.
namespace desk {

// Collectors whose kernel version (times 100) is below this are refused.
constexpr int kLowestKernelVersion = 601;

// What the notice needs of the rest of the program besides the link.
struct NoticeServices {
  // The session's ReadTradeType (shows its own box on failure).
  std::function<int(uint8_t&)> ReadTradeType;
  // Rebuilds the backup roll table from the collector; its status is not used.
  std::function<int()> SyncInvoiceRolls;
  // The current invoice number and the code cut to 12 characters.
  std::function<int(std::string&, std::string&)> GetCurInvNo12;
  // Whether the server host answers at all.
  std::function<bool(const std::string&)> PingHost;
  // The system's default printer, empty when there is none.
  std::function<std::string()> DefaultPrinterName;
  // Ends the program; nothing of the notice runs after it.
  std::function<void()> TerminateProgram;
};

// The boxes of the notice ("温馨提示", warning icon) and its clock display.
// The boxes (Warn, caption "温馨提示") and the busy cursor are the kit's.
class NoticeView : public OperatorUi {
 public:
  virtual void ShowCollectorClock(TDateTime value) = 0;
};

// One roll of a purchase block: code (12 digits), first and last number (8
// digits each), as the notice spells them.
struct AnnouncedRoll {
  std::string Code;
  std::string BeginNo;
  std::string EndNo;
};

// The rolls of the block between the purchase markers, 28 characters a roll;
// a shorter rest is ignored. False when either marker is missing.
bool ParsePurchaseBlock(const std::string& notice, std::vector<AnnouncedRoll>& rolls);
// The collector's request for the rolls: each code left-padded with "0" to
// 20 digits, then first and last number as 8 upper-case hex digits.
std::string PurchaseRequestText(const std::vector<AnnouncedRoll>& rolls);
// True when the notice holds a limit tag whose amount reads as the number 0.
bool HasZeroLimitTag(const std::string& notice);
// The kernel version of the machine data's version text times 100, rounded;
// -1 when the text is no number.
int KernelVersionOf(const std::string& macVer);

class PostLoginNotice {
 public:
  PostLoginNotice(TDm_Tax& dm, SessionState& state, TaxBusiness& business, SystemClock& clock, NoticeServices services,
                  NoticeView& view);

  // The checks and the state list, as the form shows them.
  void FormShow();
  // Takes the purchase block out of `notice` into the collector and
  // NetInvoice. The block is cut from the text when the collector took the
  // rolls (or does not know the command); it stays when the collector
  // refused them, and the box names them.
  void ImportPurchaseNotice(std::string& notice);

  // The notice and state lines (GBK), in order.
  const std::vector<std::string>& Lines() const { return m_lines; }
  bool IsProgramEnding() const { return m_isProgramEnding; }

 private:
  void Add(const std::string& lineGbk) { m_lines.push_back(lineGbk); }
  void Terminate();
  // The date check and its repair; false when the program ends.
  bool CheckClock();
  void ApplyLimit(int limit);
  void AddStateLines(bool isListFull);

  TDm_Tax& m_dm;
  SessionState& m_state;
  TaxBusiness& m_business;
  SystemClock& m_clock;
  NoticeServices m_services;
  NoticeView& m_view;
  std::vector<std::string> m_lines;
  bool m_isProgramEnding = false;
};

}  // namespace desk
