#pragma once

#include <functional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "device/DeviceCollector.h"
#include "device/DeviceUi.h"

// The engineering test's commands: raw APDUs to the card, raw collector
// frames, the hardware tests, and long runs of sample invoices that move the
// collector clock on, to load a collector with realistic data. They change
// the collector for good; the form is reached only through a handler no
// control is bound to.
namespace desk {

class CollectorSession;

// The typed APDU in upper case without blanks, with the direction prefix put
// in front unless it carries one: "DB" for the instructions the fiscal card
// answers (class and instruction 0084, 00B0, 00B2, 00C0), "DA" otherwise.
std::string ApduCommand(const std::string& typed, bool hasPrefix);
// A hexadecimal answer as byte pairs, each followed by one blank.
std::string HexBytePairs(const std::string& hex);

enum class EngPage { Apdu, Audit, Hardware };
enum class HardwareTest { Usb, UserCard, FiscalCard, Battery };

// What the runs read from the form's edits, as typed.
struct RunInput {
  std::string rollsPerRefill = "50";  // edInvRoll
  std::string firstNo = "1";          // edNo
  std::string lastDay = "1";          // edendno ("1" stands for 100)
  std::string perDay = "0";           // Edit5
  std::string total = "1000";         // Edit4
};

class EngineeringFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  EngineeringFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, CollectorSession& session,
                  DeviceCollector* collector = nullptr);

  std::function<void(EngPage, const std::string&)> OnLog;  // a line for a page's log (GBK)
  std::function<void(const std::string&)> OnStatus;        // the status bar (GBK)
  std::function<void(int value, int maximum)> OnProgress;

  // APDU page.
  void SendApdu(const std::string& typed, bool hasPrefix);
  void ResetCard();
  void PowerOn();
  void PowerOff();
  // "读税种税目": the list's lines, the header first; false on failure.
  bool ReadTaxItems(std::vector<std::string>& lines);
  // Serial-audit page.
  static std::string AuditContent(const std::string& from, const std::string& to);
  void SendAudit(const std::string& cmdHex, const std::string& content);
  // Hardware page; `captionGbk` is the button's caption.
  void RunHardwareTest(HardwareTest test, const std::string& captionGbk);
  void UploadReport(const std::string& captionGbk);
  // The runs.
  void RunByDays(const RunInput& input);
  void RunByCount(const RunInput& input);

  int RollPos() const { return m_rollPos; }
  int RollSize() const { return m_rollSize; }

 private:
  bool TakeNextRoll(bool check, int rollsPerRefill);
  // Tells the failed write of the roll table and ends the run: false.
  bool RollNotStored();
  bool IssueSampleInvoice(bool isRed);
  bool IssueAmountInvoice(int index);
  // The roll of the stock holding CurInvNoText; false when none does.
  bool RollQuery(std::string& code, std::string& beginNo, std::string& endNo);
  void LocateRoll();
  // The clock a day on; false (shown) when it could not be set.
  bool AdvanceDay();
  // A run starts at the first position of no roll yet, on the clock read
  // afresh; false (shown) when the clock cannot be read.
  bool StartRun();
  // The closing box of a run: the days it moved the clock and today's date.
  void ReportClosing(int days);
  bool LinkReady();
  void Box(const std::string& text);
  void Log(EngPage page, const std::string& text);
  std::string ErrorText(int status) const;
  int ReadCurrentNumber();

  TDm_Tax& m_dm;
  SessionState& m_state;
  DeviceUi& m_ui;
  CollectorSession& m_session;
  GivenOrOwn<DeviceCollector> m_collector;  // the link library's unless one was given
  TTaxItem m_taxItems;
  TDateTime m_collectorDate = 0;
  std::string m_curInvNoText;
  int m_rollPos = 1;
  int m_rollSize = 0;
  bool m_isRollStoreFailed = false;
};

}  // namespace desk
