#include "core/TradeTypeProfile.h"

#include <algorithm>
#include <array>

namespace desk {

namespace {

constexpr PrinterRule kRoll = PrinterRule::Roll;
constexpr PrinterRule kPage = PrinterRule::Page;
constexpr std::nullopt_t kKeep = std::nullopt;
constexpr const char* kGeneral = "TFrm_ServInvZMTY";

// Trade types 8 to 10 are known to the collector but not laid out here: a
// reading keeps the previous layout values.
constexpr std::array<TradeTypeProfile, 15> kProfiles = {{
    // type, lines, width, printer, roll kind, setup choice, narrow, extended, page setup, forced items,
    // entry lines, entry remarks, entry form
    {0, 6, 6, kRoll, 0, 0, false, false, false, false, 0, 0, kGeneral},
    {1, 6, 6, kRoll, 1, 1, false, false, false, false, 0, 0, kGeneral},
    {2, 4, 6, kRoll, 2, 2, false, false, false, false, 0, 0, kGeneral},
    {3, 6, 6, PrinterRule::FirmwareRule, 0, 0, false, false, true, true, 0, 0, kGeneral},
    {4, 4, 20, kPage, 0, 0, false, true, true, true, 0, 0, "TFrm_ServInvZMHW"},
    {5, 6, 6, kPage, 0, 0, false, false, true, true, 0, 2, "TFrm_ServInvZMSG"},
    {6, 1, 6, kPage, 0, 0, false, true, true, false, 0, 0, "TFrm_ServInvZMJDC"},
    {7, 1, 6, kPage, 0, 0, false, true, true, false, 0, 0, "TFrm_ServInvZMESC"},
    {8, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr},
    {9, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr},
    {10, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr},
    {11, 6, 6, kRoll, 3, 3, true, false, false, false, 0, 0, kGeneral},
    {12, 6, 6, kRoll, 4, 4, false, false, false, false, 0, 0, kGeneral},
    {13, 6, 6, kPage, 0, 0, false, false, true, true, 3, 1, kGeneral},
    {14, 6, 6, kRoll, 5, 1, true, false, false, false, 0, 0, kGeneral},
}};

constexpr TradeTypeProfile kUnknown = {-1, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr};

}  // namespace

const TradeTypeProfile* FindTradeTypeProfile(int tradeType) {
  const auto it = std::find_if(kProfiles.begin(), kProfiles.end(),
                               [tradeType](const TradeTypeProfile& p) { return p.tradeType == tradeType; });
  return it == kProfiles.end() ? nullptr : &*it;
}

const TradeTypeProfile& TradeTypeProfileOf(int tradeType) {
  const TradeTypeProfile* profile = FindTradeTypeProfile(tradeType);
  return profile ? *profile : kUnknown;
}

int FirmwareNumber(const std::string& collectorVersion) {
  const std::string head = collectorVersion.substr(0, 4);
  if (head.empty() || !std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stoi(head);
}

bool IsPrinterKindFromSettings(int tradeType, const std::string& collectorVersion) {
  return TradeTypeProfileOf(tradeType).printer == PrinterRule::FirmwareRule &&
         FirmwareNumber(collectorVersion) <= kLastChoosingFirmware;
}

}  // namespace desk
