#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CardSigner.h"

namespace k7sim {

// What the simulated collector remembers between commands. Each command
// family keeps its own part here.

// ---- Rolls, registration, declaration, monitoring and signing ----
using SimDay = std::chrono::sys_days;

struct SimRoll {
  std::string code;  // 20 digits
  uint32_t beginNo = 0;
  uint32_t endNo = 0;
  uint32_t mac = 0;       // the four bytes a roll entry carries behind the numbers
  uint8_t property = 0;
  uint8_t tradeType = 0;  // the byte the roll was taken into use with
  bool started = false;
  uint32_t nextNo = 0;    // the next number to issue, once started
  uint32_t uploadedTo = 0;  // the last number whose details were uploaded

  bool IsUsedUp() const { return started && nextNo > endNo; }
  bool HasIssued() const { return started && nextNo > beginNo; }
};

enum class SimInvoiceKind : uint8_t { Normal = 1, RedLetter = 2, Void = 3 };

struct SimInvoice {
  std::string code;
  uint32_t number = 0;
  SimDay day;
  SimInvoiceKind kind = SimInvoiceKind::Normal;
  uint8_t taxItem = 1;  // tax item index, 1..255
  uint32_t amountFen = 0;
};

struct SimPeriodReport {
  SimDay begin;
  SimDay end;
  std::string bytes;  // the 220 bytes as the collector keeps them
  bool onUserCard = false;
};

struct SimTaxControlState {
  SimDay today = SimDay{std::chrono::year{2026} / 12 / 15};
  bool userCardPresent = true;
  bool registered = false;
  std::optional<SimDay> registeredOn;
  std::string machineNo;  // the bytes ClearAndSetMacNO gave
  uint8_t userNo = 0;
  std::string taxpayerName;  // GBK bytes, as SetReName gave them
  std::optional<SimDay> makeDate;

  std::vector<SimRoll> rolls;
  std::optional<size_t> currentRoll;  // index into rolls
  std::vector<SimInvoice> invoices;
  std::string purchaseNotice;          // the last notice forwarded
  std::vector<std::string> offeredRolls;  // 18-byte roll entries waiting to be fetched

  std::vector<SimPeriodReport> reports;
  std::optional<SimDay> nextPeriodBegin;  // unset: the first invoice's day

  std::string cardKey = std::string(kTestCardKey);
  std::string userPin = std::string("\x12\x34\x56\x78", 4);
  SimDay nextTaxDate = SimDay{std::chrono::year{2027} / 1 / 15};
  uint32_t invLimitFen = 1000000;
  uint32_t totalLimitFen = 50000000;
  uint32_t retLimitFen = 5000000;
  std::string ctlInfo;  // the 37 bytes SetCtlInfo wrote last
  std::optional<SimDay> ctlInfoDay;
  std::array<uint8_t, 2> rewritePending = {0, 0};  // user card, audit card
  std::string checkData;
  uint32_t detailWrites = 0;
  uint32_t zeroReports = 0;
  std::vector<SimDay> printedTotals;
  bool verified = false;
  std::string yanjiuDateTime;  // 14 digits as sent with 0xB9
  std::string yjDateTime;      // 14 digits as sent with 0xBC
  uint32_t controlUpdates = 0;
};

struct SimDevice {
  std::string softVersion = "1060";
  uint32_t handshakes = 0;

  SimTaxControlState taxControl;
};

// Issues the next number of the roll in use, as the issuing commands do.
// False when no roll is in use or it is used up.
bool IssueOnCurrentRoll(SimDevice& device, SimInvoiceKind kind, uint8_t taxItem, uint32_t amountFen);

}  // namespace k7sim
