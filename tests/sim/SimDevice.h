#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CardSigner.h"
#include "SimInvoiceRecord.h"
#include "text/Gbk.h"

namespace k7sim {

// What the simulated collector remembers between commands. It is one
// collector: every command family reads and sets the same rolls, invoices,
// taxpayer, card and clock, so what one command sets is what the others
// answer. Each value lives in one place only.

// ---- Rolls, registration, declaration, monitoring and signing ----
using SimDay = std::chrono::sys_days;

struct SimRoll {
  std::string code;  // 20 digits
  uint32_t beginNo = 0;
  uint32_t endNo = 0;
  uint32_t mac = 0;  // the four bytes a roll entry carries behind the numbers
  uint8_t property = 0;
  uint8_t tradeType = 0;  // the byte the roll was taken into use with
  bool started = false;
  uint32_t nextNo = 0;      // the next number to issue, once started
  uint32_t uploadedTo = 0;  // the last number whose details were uploaded

  bool IsUsedUp() const { return started && nextNo > endNo; }
  bool HasIssued() const { return started && nextNo > beginNo; }
};

enum class SimInvoiceKind : uint8_t { Normal = 1, RedLetter = 2, Void = 3 };

// Every invoice the collector recorded, whichever command recorded it: the
// issuing commands, the void of a blank number, or a test standing in for
// them. Day records, period reports, roll totals and the read-backs all count
// from this one list.
struct SimInvoice {
  std::string code;  // 20 digits: the roll's code
  uint32_t number = 0;
  std::chrono::sys_seconds issuedAt;  // collector clock, a civil time without zone
  SimInvoiceKind kind = SimInvoiceKind::Normal;
  // The tax item of the first line. The day records and period reports book
  // each line under its own item (ItemShares); only an invoice that carries
  // no lines (a voided blank, or one a test made) is booked whole under this.
  uint8_t taxItem = 1;  // 1..255
  uint32_t amountFen = 0;
  uint32_t oldNumber = 0;  // red-letter: the original's number
  uint8_t tradeType = 0;   // the trade type (low six bits) it was issued under
  // The invoice as requested, from the sub-account number to the end of its
  // lines, in request order: what the state file keeps. Empty for an
  // invoice no request carried.
  std::string body;
  // The same, decoded field by field: the read-back is built from these.
  SimInvoiceFields fields;
  bool declared = false;
  bool verified = false;

  SimDay Day() const { return std::chrono::floor<std::chrono::days>(issuedAt); }
};

struct SimPeriodReport {
  SimDay begin;
  SimDay end;
  std::string bytes;  // the 220 bytes as the collector keeps them and the report read answers them
  bool onUserCard = false;
  std::string netAnswer;  // the 220 bytes the network declaration answered
};

// A value-initialised state is a collector fresh from the factory: not
// registered, no rolls, no invoices. The simulator starts from
// StartingTaxControl() instead. The taxpayer, the limits and the next
// declaration date, the machine number and production date, and the card's
// PIN are the device block's (SimDevice), which these commands set and check.
struct SimTaxControlState {
  bool userCardPresent = true;
  bool registered = false;
  std::optional<SimDay> registeredOn;
  uint8_t userNo = 0;

  std::vector<SimRoll> rolls;
  std::optional<size_t> currentRoll;  // index into rolls
  std::vector<SimInvoice> invoices;
  std::string purchaseNotice;             // the last notice forwarded
  std::vector<std::string> offeredRolls;  // 18-byte roll entries waiting to be fetched

  std::vector<SimPeriodReport> reports;
  std::optional<SimDay> nextPeriodBegin;  // unset: the first invoice's day

  std::string cardKey = std::string(kTestCardKey);
  std::string ctlInfo;  // the 37 bytes SetCtlInfo wrote last
  std::optional<SimDay> ctlInfoDay;
  std::array<uint8_t, 2> rewritePending = {0, 0};  // user card, audit card
  std::string checkData;
  // Each audit write takes the next of these answers: a card-full error code
  // (the high 16 bits 0x90) leaves the write pending on the collector for the
  // next card; none left: the write completes.
  std::vector<uint32_t> checkWriteAnswers;
  uint32_t detailWrites = 0;
  uint32_t zeroReports = 0;
  std::vector<SimDay> printedTotals;
  bool verified = false;
  // The invoices the last usage read (0xB5) reported, the first so many of
  // the list: the range the verification's confirmation (0xB6) marks
  // verified. Unset: no read since the last confirmation, which then marks
  // every invoice recorded so far.
  std::optional<size_t> verifyRange;
  std::string yanjiuDateTime;  // 14 digits as sent with 0xB9
  std::string yjDateTime;      // 14 digits as sent with 0xBC
  uint32_t controlUpdates = 0;
};

// The code of the two rolls the simulator starts with.
inline constexpr char kStartRollCode[] = "00000000123456789012";

// The code of a demo roll for a trade type: a 12-digit code behind eight
// zeros whose eighth and ninth digits name the paper the code is issued for
// (eighth 0 a page form, 3 a fixed roll, 4 a variable roll; the ninth its
// size), so that a workstation can tell the trade type from the code:
//   page 241 x 177.8 mm (trade types 4, 6, 7)  "02"
//   page 210 x 139.7 mm (3, 5)                 "03"
//   page 190 x 101.6 mm (13)                   "04"
//   fixed roll 57 x 152.4 (11), 76 x 127 (2), 76 x 152.4 (0), 76 x 177.8 (12)
//                                              "32", "34", "35", "36"
//   variable roll 57 mm (14), 76 mm (1)        "41", "43"
inline std::string DemoRollCode(int tradeType) {
  const char* paper = "03";
  switch (tradeType & 0x3F) {
    case 4:
    case 6:
    case 7:
      paper = "02";
      break;
    case 13:
      paper = "04";
      break;
    case 11:
      paper = "32";
      break;
    case 2:
      paper = "34";
      break;
    case 0:
      paper = "35";
      break;
    case 12:
      paper = "36";
      break;
    case 14:
      paper = "41";
      break;
    case 1:
      paper = "43";
      break;
    default:
      break;
  }
  return std::string("00000000") + "1440010" + paper + "123";
}

// A collector ready to issue: registered at the start of its card's
// validity, roll 501-600 in use from its first number, roll 601-700 held.
inline SimTaxControlState StartingTaxControl() {
  SimTaxControlState s;
  s.registered = true;
  s.registeredOn = SimDay{std::chrono::year{2026} / 1 / 1};
  s.rolls.push_back({kStartRollCode, 501, 600, 0, 0, 0, true, 501});
  s.rolls.push_back({kStartRollCode, 601, 700});
  s.currentRoll = 0;
  return s;
}

struct SimDevice {
  std::string softVersion = "1160";  // the workstation asks for 1100 or later
  uint32_t handshakes = 0;

  SimTaxControlState taxControl = StartingTaxControl();
  // ---- device and card data; self-tests, card, firmware ----
  // Byte fields hold the bytes the collector answers; texts are GBK. The
  // taxpayer and card (cardNo, compNameGbk, taxNo) are also what an issued
  // invoice answers; the limits and nextTaxDate are what the monitoring
  // data sets; cardPin is the PIN the declaration writes check.
  struct TaxItem {
    uint8_t index = 0;
    uint32_t number = 0;
    uint16_t rate = 0;  // hundredths of a percent: 1300 is 13.00 %
    std::string nameGbk;
    std::string englishName;
  };
  std::string cardNo = std::string("\x53\x10\x00\x00\x12\x34\x56\x78", 8);
  std::string cardPwd = std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
  std::string appStartDate = "20260101";  // YYYYMMDD
  std::string appEffectDate = "20301231";
  std::string compNameGbk = base::text::Gbk("示范商贸有限公司");
  std::string compNo = std::string("\x00\x00\x11\x01\x05\x00\x00\x01", 8);
  std::string taxNo = "110105600000001";
  std::string stationNo = std::string("\x11\x01\x05\x00", 4);
  uint8_t reportType = 1;
  std::string nextTaxDate = "20270115";  // YYYYMMDD
  uint32_t invMoney = 10000000;          // fen: 100,000.00 yuan a single invoice
  uint32_t totalMoney = 500000000;       // fen
  uint32_t retTolMoney = 10000000;       // fen
  uint32_t extMoney1 = 0;
  uint32_t extMoney2 = 0;
  bool userInfoHasExtMoney2 = true;                                        // older collectors answer 277 bytes
  std::string macNo = std::string("\x00\x00\x00\x00\x20\x26\x00\x01", 8);  // ClearAndSetMacNO sets it
  // The collector's one clock, a civil time without zone: it dates invoices
  // and voids and gives the tax-control day. It runs from what it was last
  // set to, clockOffsetSec ahead of the host's local clock. A held clock
  // (clockHeldAt set) stands still instead and moves only when it is set or
  // the collector records an invoice or a void, a minute each; tests hold it
  // to see known times.
  int64_t clockOffsetSec = 0;  // collector clock minus the host's local clock
  std::optional<std::chrono::sys_seconds> clockHeldAt;
  std::string makeDate = "20250601";  // YYYYMMDD; SetMakeDate sets it
  std::string macVer = "6.10";        // 18 bytes: the kernel version as a number
  std::string macText = "SIMULATED DEVICE";
  // The card's tax items, each registered under its index byte; the card
  // answers that byte as it is, and an invoice line is booked under the byte
  // it carries. Past 9 the byte's hexadecimal and decimal digits differ
  // (0x0A is 10, 0x10 is 16), so a reader that mixes the two bases names
  // another item or none.
  std::vector<TaxItem> taxItems = {
      {0x01, 0x01010001, 1300, base::text::Gbk("商业"), "COMMERCE"},
      {0x02, 0x01010002, 600, base::text::Gbk("服务业"), "SERVICE"},
      {0x03, 0x01010003, 300, base::text::Gbk("建筑业"), "BUILDING"},
      {0x0A, 0x0101000A, 500, base::text::Gbk("交通运输业"), "TRANSPORT"},
      {0x10, 0x01010010, 1700, base::text::Gbk("加工修理修配"), "REPAIR"},
  };
  uint8_t macStatus = 0;
  uint8_t connType = 1;
  std::vector<uint16_t> subAccounts = {1, 2};
  uint8_t userCardFci = 0x25;
  // The machine information block the workstation backs up: card number,
  // initialisation flag, verification period (two BCD date-times),
  // verification flag, then the machine data. Built from the fields above
  // when first read; a written block replaces it whole.
  std::string macInfo;
  std::string multiTradeCode = "00000001";
  // Flash figures: stubs, rolls, day records, declaration periods.
  int32_t flash[8] = {4096, 1044480, 1, 99, 30, 3620, 1, 119};
  std::string testReport = std::string("\x01\x01\x01\x01\x00", 5);
  uint32_t selfTests = 0;
  uint32_t dataImports = 0;
  uint32_t dataExports = 0;
  // The card in the collector: powered, answer to reset, its PIN.
  bool cardPowered = false;
  std::string cardAtr = std::string("\x3B\x6D\x00\x00\x81\x31\x80\x65\xB0\x83\x01\x02\x90\x83", 14);
  std::string cardPin = std::string("\x12\x34\x56\x78", 4);
  std::vector<std::string> apdusReceived;
  // Transfers: each must be announced by its preparing command first.
  bool firmwarePrepared = false;
  std::string firmwareImage;
  uint32_t firmwareLoads = 0;
  bool charLibraryPrepared = false;
  std::string charLibrary;

  // ---- Issuing, voiding and invoice read-back ----
  // The rolls, the invoices and the taxpayer are those above; this block
  // keeps what only these commands use.
  // The simulator starts with trade type 0 taken: general invoices in the
  // plain layout.
  uint8_t tradeTypeByte = 0;  // low six bits the trade type, top bits 01 the extended layout
  bool tradeTypeSet = true;   // a collector takes its trade type once
  struct VoidEntry {
    std::string code;  // 20 digits
    uint32_t number = 0;
    std::chrono::sys_seconds at;
  };
  std::vector<VoidEntry> voidList;  // voids not yet past the void time point
  std::vector<uint32_t> printed;    // numbers the collector was told to print
};

// The collector clock now.
std::chrono::sys_seconds CollectorNow(const SimDevice& device);
// The tax-control day: the collector clock's date.
SimDay CollectorToday(const SimDevice& device);
// Sets the collector clock; a held clock stays held at the new time.
void SetCollectorClock(SimDevice& device, std::chrono::sys_seconds at);
// Holds the clock at `at` (see SimDevice::clockHeldAt).
void HoldClock(SimDevice& device, std::chrono::sys_seconds at);
// The time to record an event at; a held clock moves on a minute after it.
std::chrono::sys_seconds TakeClockTick(SimDevice& device);

// The roll in use, or null.
SimRoll* CurrentRoll(SimDevice& device);
// True when a roll is in use and has a blank number left.
bool CanIssue(const SimDevice& device);
// Records the next number of the roll in use at the collector clock, as the
// issuing commands do, and moves the roll on. Null when no roll is in use or
// it is used up.
SimInvoice* IssueOnCurrentRoll(SimDevice& device, SimInvoiceKind kind, uint8_t taxItem, uint32_t amountFen);

// What the invoice books under each tax item, as its day record and period
// report count it: every line's amount less its own discount under the
// line's own item.
std::map<uint8_t, uint64_t> ItemShares(const SimInvoice& inv);

// Makes the collector one fresh from the factory: not registered, no rolls,
// no invoices or voids, no trade type taken. The taxpayer, card, clock and
// machine data stay.
void ResetToBlankCollector(SimDevice& device);

// The tax-control code the simulated collector gives an invoice: the number
// and kind in the first half, the amount in the second, so tests can tell
// what to expect.
inline std::pair<uint32_t, uint32_t> SimCheckCode(uint32_t number, uint8_t kind, uint32_t amountFen) {
  return {number * 10u + kind, amountFen};
}

}  // namespace k7sim
