/*
 * Answers what a trade type or an invoice family means from two constant tables, so callers read a
 * row instead of testing numbers. A trade type is looked up in the profile table, and the family
 * in that row leads on to the family table. Each lookup that returns a reference ends in a
 * fallback row, so an unlisted number yields the unknown profile and then the None family; only
 * the pointer lookup reports the miss itself. The printer question joins a profile's rule with a
 * number read from the collector's version text.
 */
#include "core/TradeTypeProfile.h"

#include <algorithm>
#include <array>

namespace desk {

namespace {

constexpr PrinterRule kRoll = PrinterRule::Roll;
constexpr PrinterRule kPage = PrinterRule::Page;
// Stands in the lineCount and productNoWidth columns, where an empty optional means the reading
// leaves the earlier layout value alone; a 0 there would be a real value.
constexpr std::nullopt_t kKeep = std::nullopt;
constexpr const char* kGeneral = "TFrm_ServInvZMTY";
constexpr InvoiceFamily kGen = InvoiceFamily::General;
constexpr InvoiceFamily kNone = InvoiceFamily::None;

// Trade types 8 to 10 are known to the collector but not laid out here: a
// reading keeps the previous layout values.
constexpr std::array<TradeTypeProfile, 15> kProfiles = {{
    // type, lines, width, printer, roll kind, setup choice, narrow, extended, page setup, forced items,
    // entry lines, entry remarks, entry form,
    // family, trade name, verification kind, backup sheet kind, small page, quantity decimals
    {0, 6, 6, kRoll, 0, 0, false, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(卷式76mm*152.4mm)",
     nullptr, false, 0},
    {1, 6, 6, kRoll, 1, 1, false, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(不定长卷式76mm)",
     nullptr, false, 0},
    {2, 4, 6, kRoll, 2, 2, false, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(卷式76mm*127mm)",
     nullptr, false, 0},
    {3, 6, 6, PrinterRule::FirmwareRule, 0, 0, false, false, true, true, 0, 0, kGeneral, kGen, nullptr,
     "通用机打发票(平推210mm*139.7mm)", nullptr, false, 0},
    {4, 4, 20, kPage, 0, 0, false, true, true, true, 0, 0, "TFrm_ServInvZMHW", InvoiceFamily::ExportGoods, "货物出口",
     "通用机打发票(出口货物专用)", nullptr, false, 0},
    {5, 6, 6, kPage, 0, 0, false, false, true, true, 0, 2, "TFrm_ServInvZMSG", InvoiceFamily::Purchase, "收购业",
     "通用机打发票(收购业专用)", nullptr, false, 0},
    {6, 1, 6, kPage, 0, 0, false, true, true, false, 0, 0, "TFrm_ServInvZMJDC", InvoiceFamily::MotorVehicle, "机动车",
     "机动车销售统一发票", nullptr, false, 0},
    {7, 1, 6, kPage, 0, 0, false, true, true, false, 0, 0, "TFrm_ServInvZMESC", InvoiceFamily::UsedCar, "二手车",
     "二手车销售统一发票", nullptr, false, 0},
    {8, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr, kNone, nullptr, "", nullptr, false, 3},
    {9, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr, kNone, nullptr, "", nullptr, false, 0},
    {10, kKeep, kKeep, kPage, 0, 0, false, false, false, false, 0, 0, nullptr, kNone, nullptr, "", nullptr, false, 0},
    {11, 6, 6, kRoll, 3, 3, true, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(卷式57mm*152.4mm)",
     nullptr, false, 0},
    {12, 6, 6, kRoll, 4, 4, false, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(卷式76mm*177.8mm)",
     nullptr, false, 0},
    {13, 6, 6, kPage, 0, 0, false, false, true, true, 3, 1, kGeneral, kGen, nullptr, "通用机打发票(平推191mm*112mm)",
     "通用机打发票(平推190mm*101.6mm)", true, 0},
    {14, 6, 6, kRoll, 5, 1, true, false, false, false, 0, 0, kGeneral, kGen, nullptr, "通用机打发票(不定长卷式57mm)",
     nullptr, false, 0},
}};

// The None row has to stay first, because FamilyRowOf falls back to the front of this table. A
// column left out of a row takes its default from FamilyRow: General, for example, gets
// detailBlockType 5, a filler line and reprinting on double click. Named columns must follow the
// declaration order of FamilyRow or the table does not compile.
constexpr std::array<FamilyRow, 6> kFamilies = {{
    {.family = InvoiceFamily::None},
    {.family = InvoiceFamily::General, .issuesInvoices = true},
    {.family = InvoiceFamily::ExportGoods,
     .issuesInvoices = true,
     .hasOwnRecordsTab = true,
     .exportsGridAsShown = true,
     .reprintsOnDoubleClick = false,
     .isFillerInProductNo = true,
     .hasMarksCell = true,
     .hasThirdCalcMode = true,
     .detailBlockType = 4,
     .hasFamilyPreview = true},
    {.family = InvoiceFamily::Purchase,
     .issuesInvoices = true,
     .hasOwnRecordsTab = true,
     .isPurchaseSheet = true,
     .hasFamilyPreview = true,
     .isPayeeList = true},
    {.family = InvoiceFamily::MotorVehicle,
     .issuesInvoices = true,
     .hasOwnRecordsTab = true,
     .exportsGridAsShown = true,
     .hasFillerLine = false,
     .storesVehiclePrice = true,
     .storesVehicleLine = true,
     .detailBlockType = 3,
     .hasFamilyPreview = true,
     .isPreviewOnWindowColour = true,
     .hasOriginList = true,
     .hasWideItemNames = true},
    {.family = InvoiceFamily::UsedCar,
     .issuesInvoices = true,
     .hasOwnRecordsTab = true,
     .exportsGridAsShown = true,
     .hasUsedCarParties = true,
     .storesVehicleLine = true,
     .detailBlockType = 2,
     .hasFamilyPreview = true,
     .isPreviewOnWindowColour = true,
     .hasUsedCarLists = true},
}};

// Its type of -1 matches no row of the profile table. Values are given by position, so a new
// TradeTypeProfile field needs its place here as well as in the table above.
constexpr TradeTypeProfile kUnknown = {-1, kKeep, kKeep,   kPage, 0,       0,  false,   false, false, false,
                                       0,  0,     nullptr, kNone, nullptr, "", nullptr, false, 0};

}  // namespace

const TradeTypeProfile* FindTradeTypeProfile(int tradeType) {
  // Searches by the tradeType column rather than using the number as an index, so the result does
  // not depend on row order. The returned pointer refers to static data and stays valid for the
  // whole run.
  const auto it = std::find_if(kProfiles.begin(), kProfiles.end(),
                               [tradeType](const TradeTypeProfile& p) { return p.tradeType == tradeType; });
  return it == kProfiles.end() ? nullptr : &*it;
}

const TradeTypeProfile& TradeTypeProfileOf(int tradeType) {
  const TradeTypeProfile* profile = FindTradeTypeProfile(tradeType);
  // Types 8 to 10 do have rows, so they do not end here: type 8 keeps its 3 quantity decimals,
  // while 15 gets the unknown row.
  return profile ? *profile : kUnknown;
}

const FamilyRow& FamilyRowOf(InvoiceFamily family) {
  const auto it =
      std::find_if(kFamilies.begin(), kFamilies.end(), [family](const FamilyRow& row) { return row.family == family; });
  return it == kFamilies.end() ? kFamilies.front() : *it;
}

// Type 6 gives MotorVehicle and so detailBlockType 3; type 9 and the unlisted type 99 both arrive
// at the None row, which issues no invoices.
const FamilyRow& FamilyRowOfType(int tradeType) { return FamilyRowOf(TradeTypeProfileOf(tradeType).family); }

bool HasOwnFamily(InvoiceFamily family) { return FamilyRowOf(family).hasOwnRecordsTab; }

const std::vector<int>& OwnFamilyTradeTypes() {
  // Built on the first call and shared afterwards. The order is that of the profile table, so the
  // ascending result relies on its rows being sorted; with the present rows it is 4, 5, 6, 7.
  static const std::vector<int> types = [] {
    std::vector<int> t;
    for (const TradeTypeProfile& p : kProfiles) {
      if (HasOwnFamily(p.family)) t.push_back(p.tradeType);
    }
    return t;
  }();
  return types;
}

int FirmwareNumber(const std::string& collectorVersion) {
  const std::string head = collectorVersion.substr(0, 4);
  // An empty text has to be refused explicitly, since all_of is true for an empty range and stoi
  // would then throw. With at most four digits left, stoi cannot overflow. "0523A" gives 523,
  // while "5.23" gives -1 because of the point.
  if (head.empty() || !std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stoi(head);
}

bool IsPrinterKindFromSettings(int tradeType, const std::string& collectorVersion) {
  // The -1 of an unreadable version passes this comparison, which is how it counts as old. For
  // type 3, "0523" still leaves the choice to the settings and "0524" does not; for another type
  // the version has no effect.
  return TradeTypeProfileOf(tradeType).printer == PrinterRule::FirmwareRule &&
         FirmwareNumber(collectorVersion) <= kLastChoosingFirmware;
}

}  // namespace desk
