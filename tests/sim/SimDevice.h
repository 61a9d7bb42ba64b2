#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace k7sim {

// What the simulated collector remembers between commands. Each command
// family keeps its own part here.
struct SimDevice {
  std::string softVersion = "1060";
  uint32_t handshakes = 0;

  // ---- Issuing, voiding and invoice read-back ----
  uint8_t tradeTypeByte = 0;   // low six bits the trade type, top bits 01 the extended layout
  bool tradeTypeSet = false;   // a collector takes its trade type once
  std::string issueCardNo = std::string("\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 8);
  std::string issueCompNameGbk = "SIM TAXPAYER";
  std::string issueTaxNo = "91110000123456789X";
  std::string issueRollCode = "00000000123456789012";  // 20 digits: the roll in use
  uint32_t issueNextNo = 501;   // the next blank number of that roll
  uint32_t issueLastNo = 600;
  // The collector's clock; every invoice it records moves it on a minute.
  std::chrono::sys_seconds issueClock = std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} +
                                        std::chrono::hours{12} + std::chrono::minutes{15} + std::chrono::seconds{45};
  struct Invoice {
    std::string codeDigits;   // 20 digits
    uint32_t number = 0;
    uint8_t kind = 1;         // 1 ordinary, 2 red-letter, 3 void
    uint32_t amountFen = 0;
    uint32_t oldNumber = 0;   // red-letter: the original's number
    std::chrono::sys_seconds issuedAt;
    uint8_t tradeType = 0;
    // The invoice as requested, from the payer's length byte on, in the
    // order the read-back returns it.
    std::string body;
    bool declared = false;
    bool verified = false;
  };
  std::vector<Invoice> invoices;
  struct VoidEntry {
    std::string codeDigits;
    uint32_t number = 0;
    std::chrono::sys_seconds at;
  };
  std::vector<VoidEntry> voidList;  // voids not yet past the void time point
  std::vector<uint32_t> printed;    // numbers the collector was told to print
};

// The tax-control code the simulated collector gives an invoice: the number
// and kind in the first half, the amount in the second, so tests can tell
// what to expect.
inline std::pair<uint32_t, uint32_t> SimCheckCode(uint32_t number, uint8_t kind, uint32_t amountFen) {
  return {number * 10u + kind, amountFen};
}

}  // namespace k7sim
