#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "data/DeclareStore.h"

// The declaration room's rules without the collector, the server or a form:
// dates, the period list, the completion's tax items, the sub-account data
// and the address check. Dates here are calendar days (year, month, day).
namespace desk {

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const Day&) const = default;
  auto operator<=>(const Day&) const = default;
};

bool IsRealDay(const Day& d);
// The calendar day of a TDateTime (its time of day dropped).
Day DayOf(TDateTime value);
TDateTime ToDateTime(const Day& d);
Day AddDays(const Day& d, int days);
// "yyyy-mm-dd", "yyyy/mm/dd", "yyyymmdd".
std::string IsoText(const Day& d);
std::string SlashText(const Day& d);
std::string CompactText(const Day& d);
// "yyyy-mm-dd" (the first ten characters of a stored date); false when it is
// no real day.
bool ParseIsoDay(const std::string& text, Day& d);

// The last day of the month before the collector's month: the end of a
// natural-month declaration.
Day LastDayOfPreviousMonth(const Day& collectorDay);

// How a form judges the declaration end date against the collector's date.
enum class EndDateRule {
  BeforeCollectorDay,  // period declaration, audit card: the collector's day itself is refused
  UpToCollectorDay,    // detail and sub-account declaration: the collector's day is accepted
};
// The forms and their rules, in one table.
enum class DeclareForm { PeriodDeclaration, DetailDeclaration, AuditCard, SubAccount };
EndDateRule EndDateRuleOf(DeclareForm form);
bool EndDateAccepted(EndDateRule rule, const Day& end, const Day& collectorDay);

// The dates of the collector's network declaration answer: its bytes 9-12
// and 13-16 (characters 19-26 and 27-34 counted from 1, "yyyymmdd"); false
// when either is no real day.
bool ReportTextDates(const std::string& reportText, Day& begin, Day& end);

// The hub's period list: "<no>#: yyyy/mm/dd－yyyy/mm/dd" for each period
// starting in `year`, in table order, and the item selected (the previous
// month's period: index month - 2 when the list holds at least month - 1
// items), -1 for none.
struct PeriodList {
  std::vector<std::string> items;  // GBK
  std::vector<Day> starts;
  int selected = -1;
};
PeriodList BuildPeriodList(const std::vector<DeclarePeriodRow>& periods, int year, int currentMonth);

// What the collector's answer to GetInvInfo says about verification.
enum class VerifyState { AllVerified, Unverified, Failed };
VerifyState ClassifyInvInfo(int status);

// The rate text of a card's tax item is TaxRateText (operations/MainWindowFlow.h).
// The card's tax items as Tax_Item keeps them: an index "00" or a blank rate
// is left out.
struct TaxItemRow;
std::vector<TaxItemRow> CardTaxItems(const TTaxItem& items);

// IPv4 dotted decimal, four whole numbers 0-255.
bool IsValidIP(const std::string& text);

// The sub-account declaration of one sub-account, built before signing.
struct SubAccountSlot {
  std::string index = "00";
  int64_t normalFen = 0;
  int64_t redFen = 0;  // absolute
};
struct SubAccountData {
  std::string text;  // the 256 hex digits to sign
  std::vector<SubAccountSlot> itemSlots;
  int64_t normalTotalFen = 0;
  int64_t redTotalFen = 0;
};
// False with `error` (GBK) when the card number is not 16 hex digits, a
// count does not fit, or a tax item beyond the sixth has sales.
bool BuildSubAccountData(const std::string& cardNo, const Day& begin, const Day& end, const SubAccountSums& sums,
                         const std::vector<std::string>& taxItemIndexes, SubAccountData& out, std::string& error);

}  // namespace desk
