/*
 * Runs the collector's clock and records invoices on its rolls. The clock either follows the
 * host's at an offset or is held at a fixed time, and a held time wins. Issuing takes the next
 * number of the current roll, dates it by that clock and appends the invoice to the shared list.
 * Nothing here locks, so callers hold the collector's lock while another thread may answer
 * requests.
 */
#include "SimDevice.h"

#include <ctime>

namespace k7sim {
namespace {

// The host's local time as a civil time without zone, the way the
// collector's clock is kept.
std::chrono::sys_seconds HostLocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Adding the zone offset stores local time as if it were UTC: 12:00 UTC in a UTC+8 zone becomes
  // 20:00.
  return std::chrono::sys_seconds{std::chrono::seconds{static_cast<int64_t>(now) + local.tm_gmtoff}};
}

}  // namespace

std::chrono::sys_seconds CollectorNow(const SimDevice& device) {
  if (device.clockHeldAt) return *device.clockHeldAt;
  return HostLocalNow() + std::chrono::seconds{device.clockOffsetSec};
}

SimDay CollectorToday(const SimDevice& device) { return std::chrono::floor<std::chrono::days>(CollectorNow(device)); }

void SetCollectorClock(SimDevice& device, std::chrono::sys_seconds at) {
  if (device.clockHeldAt) {
    device.clockHeldAt = at;
  } else {
    // Set to 10:05 when the host shows 10:00, the offset is 300 and the clock runs on from there.
    device.clockOffsetSec = (at - HostLocalNow()).count();
  }
}

void HoldClock(SimDevice& device, std::chrono::sys_seconds at) { device.clockHeldAt = at; }

std::chrono::sys_seconds TakeClockTick(SimDevice& device) {
  std::chrono::sys_seconds at = CollectorNow(device);
  // The time was read before this step: held at 10:00, this event gets 10:00 and the next 10:01.
  if (device.clockHeldAt) *device.clockHeldAt += std::chrono::minutes{1};
  return at;
}

SimRoll* CurrentRoll(SimDevice& device) {
  SimTaxControlState& s = device.taxControl;
  if (!s.currentRoll || *s.currentRoll >= s.rolls.size()) return nullptr;
  return &s.rolls[*s.currentRoll];
}

bool CanIssue(const SimDevice& device) {
  const SimTaxControlState& s = device.taxControl;
  return s.currentRoll && *s.currentRoll < s.rolls.size() && !s.rolls[*s.currentRoll].IsUsedUp();
}

SimInvoice* IssueOnCurrentRoll(SimDevice& device, SimInvoiceKind kind, uint8_t taxItem, uint32_t amountFen) {
  if (!CanIssue(device)) return nullptr;
  SimRoll& roll = *CurrentRoll(device);
  SimInvoice inv;
  inv.code = roll.code;
  // After number 600 of roll 501-600 the next is 601, past the end, and CanIssue turns false.
  inv.number = roll.nextNo++;
  inv.issuedAt = TakeClockTick(device);
  inv.kind = kind;
  inv.taxItem = taxItem;
  inv.amountFen = amountFen;
  inv.tradeType = device.tradeTypeByte & 0x3F;
  device.taxControl.invoices.push_back(std::move(inv));
  // Points into the vector, so it holds only until the list grows or is replaced.
  return &device.taxControl.invoices.back();
}

std::map<uint8_t, uint64_t> ItemShares(const SimInvoice& inv) {
  std::map<uint8_t, uint64_t> shares;
  if (inv.fields.lines.empty()) {
    shares[inv.taxItem] = inv.amountFen;
    return shares;
  }
  // Summed signed, so a line of 200 with discount 500 takes 300 off the item's other lines instead
  // of wrapping around.
  std::map<uint8_t, int64_t> signedShares;
  for (const SimFieldBytes& line : inv.fields.lines) {
    const auto item = static_cast<uint8_t>(FieldNumber(line, "TaxItemIndex"));
    signedShares[item] +=
        static_cast<int64_t>(FieldNumber(line, "ItemMoney")) - static_cast<int64_t>(FieldNumber(line, "Discount"));
  }
  // An item discounted beyond its lines books nothing, as the invoice's own
  // amount never goes below zero.
  for (const auto& [item, share] : signedShares) shares[item] = static_cast<uint64_t>(share < 0 ? 0 : share);
  return shares;
}

void ResetToBlankCollector(SimDevice& device) {
  device.taxControl = SimTaxControlState{};
  device.tradeTypeByte = 0;
  device.tradeTypeSet = false;
  device.voidList.clear();
  device.printed.clear();
}

}  // namespace k7sim
