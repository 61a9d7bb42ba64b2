/*
 * Holds the rules the declarations share: it checks, shifts and spells days, reads the dates out
 * of a report text, turns collector answers into lists and states, and builds the sub-account
 * data. Nothing here talks to the collector or shows a box; callers get a value, a false result or
 * an error text to act on. Texts are parsed into a day only after the calendar check, so a day
 * that came from text can be compared and formatted directly. The sub-account text and the report
 * reader place the begin and end dates at the same positions, so a change to that layout concerns
 * both.
 */
#include "declare/DeclareRules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "K7K8CollectorStatus.h"
#include "time/DateTime.h"
#include "core/CardTaxIndex.h"
#include "data/ProductStore.h"
#include "operations/MainWindowFlow.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {
namespace {

// The remainder keeps the width fixed, which the compact dates rely on: 7 gives "07" and 123 gives
// "23".
std::string Two(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02d", v % 100);
  return t;
}
std::string Four(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04d", v % 10000);
  return t;
}
// The month must be 1 to 12, because it indexes the table directly. Century years leap only when
// divisible by 400: February has 29 days in 2000 and 28 in 1900.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}
// The card's spelling of a Tax_Item key, upper case and two digits: the key
// of a slot and what the declaration text carries.
std::string IndexText(const std::string& cardIndex) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromCard(cardIndex);
  return index ? index->CardText() : base::text::ToUpperAscii(base::text::TrimBlanks(cardIndex));
}

}  // namespace

bool IsRealDay(const Day& d) {
  // The month range is tested before the day so that DaysInMonth is reached only with a valid
  // table index.
  return d.year >= 1900 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}

Day DayOf(TDateTime value) {
  Day d;
  base::time::DecodeDate(value, d.year, d.month, d.day);
  return d;
}

TDateTime ToDateTime(const Day& d) {
  TDateTime out = 0;
  base::time::EncodeDate(d.year, d.month, d.day, out);
  return out;
}

// Goes through the day count, so month and year ends carry over: 1 March 2023 minus one day is 28
// February 2023.
Day AddDays(const Day& d, int days) { return DayOf(ToDateTime(d) + days); }

std::string IsoText(const Day& d) { return Four(d.year) + "-" + Two(d.month) + "-" + Two(d.day); }
std::string SlashText(const Day& d) { return Four(d.year) + "/" + Two(d.month) + "/" + Two(d.day); }
std::string CompactText(const Day& d) { return Four(d.year) + Two(d.month) + Two(d.day); }

bool ParseIsoDay(const std::string& text, Day& d) {
  // Text after the tenth character is ignored, so a date followed by a time is accepted. The
  // caller's day changes only on success.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string y = text.substr(0, 4), m = text.substr(5, 2), dd = text.substr(8, 2);
  if (!base::text::IsAllDigits(y) || !base::text::IsAllDigits(m) || !base::text::IsAllDigits(dd)) return false;
  Day out{std::stoi(y), std::stoi(m), std::stoi(dd)};
  if (!IsRealDay(out)) return false;
  d = out;
  return true;
}

Day LastDayOfPreviousMonth(const Day& c) {
  Day d{c.year, c.month - 1, 1};
  // January steps back to December of the year before: any day of January 2024 gives 31 December
  // 2023.
  if (d.month == 0) {
    d.month = 12;
    --d.year;
  }
  d.day = DaysInMonth(d.year, d.month);
  return d;
}

EndDateRule EndDateRuleOf(DeclareForm form) {
  switch (form) {
    case DeclareForm::PeriodDeclaration:
    case DeclareForm::AuditCard:
      return EndDateRule::BeforeCollectorDay;
    case DeclareForm::DetailDeclaration:
    case DeclareForm::SubAccount:
      return EndDateRule::UpToCollectorDay;
  }
  return EndDateRule::BeforeCollectorDay;
}

bool EndDateAccepted(EndDateRule rule, const Day& end, const Day& collectorDay) {
  // Written with the less-than operator alone. With the collector on the 10th, the first rule
  // accepts up to the 9th, the other also the 10th.
  return rule == EndDateRule::BeforeCollectorDay ? end < collectorDay : !(collectorDay < end);
}

bool ReportTextDates(const std::string& reportText, Day& begin, Day& end) {
  if (reportText.size() < 34) return false;
  auto parse = [&](size_t at, Day& d) {
    const std::string t = reportText.substr(at, 8);
    if (!base::text::IsAllDigits(t)) return false;
    Day out{std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2))};
    if (!IsRealDay(out)) return false;
    d = out;
    return true;
  };
  Day b, e;
  // The answer's bytes 9-12 and 13-16 (counted from 0): the hex digits from
  // the 19th and the 27th on.
  if (!parse(18, b) || !parse(26, e)) return false;
  begin = b;
  end = e;
  return true;
}

PeriodList BuildPeriodList(const std::vector<DeclarePeriodRow>& periods, int year, int currentMonth) {
  PeriodList list;
  for (const DeclarePeriodRow& p : periods) {
    Day start, end;
    // Rows of another year or with an unreadable start are skipped before either push, which keeps
    // items and starts parallel: one index serves both.
    if (!ParseIsoDay(p.StartDate, start) || start.year != year) continue;
    const std::string endText = ParseIsoDay(p.EndDate, end) ? SlashText(end) : p.EndDate;
    list.items.push_back(base::text::TrimBlanks(p.DeclareTaxNo) + "#: " + SlashText(start) + base::text::Gbk("－") +
                         endText);
    list.starts.push_back(start);
  }
  // Selects by position, not by date: in May it needs at least four entries and picks index 3, the
  // fourth. In January the selection keeps its initial value.
  if (currentMonth >= 2 && static_cast<int>(list.items.size()) >= currentMonth - 1) list.selected = currentMonth - 2;
  return list;
}

VerifyState ClassifyInvInfo(int status) {
  if (status == 0) return VerifyState::Unverified;
  // The query looks for unverified invoices, so finding none is the good outcome. Other errors
  // stay separate, so that a failed link is not taken for a completed verification.
  if (k7link::ErCodeOf(status) == k7link::kErNoMatchingRecord) return VerifyState::AllVerified;
  return VerifyState::Failed;
}

std::vector<TaxItemRow> CardTaxItems(const TTaxItem& items) {
  std::vector<TaxItemRow> rows;
  size_t count = items.Items.size();
  const std::string c = base::text::TrimBlanks(items.Count);
  // The reported count can only shorten the list, never run past the array. The length limit keeps
  // the conversion from overflowing; a blank or non-numeric count means the whole array.
  if (base::text::IsAllDigits(c) && !c.empty() && c.size() < 6) count = std::min<size_t>(count, std::stoul(c));
  for (size_t i = 0; i < count; ++i) {
    const TTaxItemDTL& it = items.Items[i];
    if (it.TaxRate.size() < 2 || base::text::TrimBlanks(it.TaxRate.substr(0, 2)).empty()) continue;
    const std::string index = base::text::TrimBlanks(it.TaxItemIndex);
    const std::optional<CardTaxIndex> cardIndex = CardTaxIndex::FromCard(index);
    if (!cardIndex || cardIndex->Byte() == 0) continue;
    rows.push_back({index, it.TaxItemNO, TaxRateText(it.TaxRate), it.ItemCName, it.ItemEName});
  }
  return rows;
}

bool IsValidIP(const std::string& text) {
  int dots = 0;
  for (char c : text) dots += c == '.';
  if (dots != 3) return false;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = text.find('.', start);
    const std::string p = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The length is checked before the conversion, so the number stays small. Empty parts are
    // refused, while leading zeros such as "010" pass.
    if (p.empty() || p.size() > 3 || !base::text::IsAllDigits(p) || std::stoi(p) > 255) return false;
    start = dot + 1;
  }
  return true;
}

bool BuildSubAccountData(const std::string& cardNo, const Day& begin, const Day& end, const SubAccountSums& sums,
                         const std::vector<std::string>& taxItemIndexes, SubAccountData& out, std::string& error) {
  // The text is assigned only as the last step, so a false return can leave slots and totals
  // partly filled but no text to send.
  out = {};
  const std::string card = base::text::ToUpperAscii(base::text::TrimBlanks(cardNo));
  bool isHex = card.size() == 16;
  for (char c : card) isHex = isHex && base::text::IsHexDigit(c);
  if (!isHex) {
    error = base::text::Gbk("税控卡号不是16位十六进制数，不能分户申报！");
    return false;
  }
  // Each count gets four hex digits in the text, so 65535 is the largest that fits.
  if (sums.normalCount > 0xFFFF || sums.redCount > 0xFFFF || sums.voidCount > 0xFFFF) {
    error = base::text::Gbk("分户发票张数超出申报数据范围！");
    return false;
  }
  std::map<std::string, std::pair<int64_t, int64_t>> byIndex;
  for (const auto& s : sums.items) {
    // The lines keep the index as the collector booked it, in decimal.
    auto& v = byIndex[CardTextOfNumber(s.taxItemIndex)];
    if (s.type == 1) v.first += s.moneyFen;
    // Type 2 amounts are summed by magnitude, whichever sign they were stored with: -500 and 300
    // give 800. Type 1 amounts keep their sign.
    if (s.type == 2) v.second += s.moneyFen < 0 ? -s.moneyFen : s.moneyFen;
  }
  for (size_t k = 0; k < taxItemIndexes.size(); ++k) {
    const std::string index = IndexText(taxItemIndexes[k]);
    const auto it = byIndex.find(index);
    const bool hasSales = it != byIndex.end() && (it->second.first != 0 || it->second.second != 0);
    // Only six items fit. A later one is dropped when its sums are zero, but with sales it stops
    // the declaration rather than leaving money out.
    if (k >= 6) {
      if (hasSales) {
        error = base::text::Gbk("第7个及以后的税目有销售额，分户申报数据只能容纳6个税目！");
        return false;
      }
      continue;
    }
    SubAccountSlot slot;
    slot.index = index;
    if (it != byIndex.end()) {
      slot.normalFen = it->second.first;
      slot.redFen = it->second.second;
    }
    // An amount must fit eight hex digits. The normal sum can fall below zero and is refused then;
    // the red sum cannot, being built from magnitudes.
    if (slot.normalFen < 0 || slot.normalFen > 0xFFFFFFFFLL || slot.redFen > 0xFFFFFFFFLL) {
      error = base::text::Gbk("分户税目金额超出申报数据范围！");
      return false;
    }
    out.normalTotalFen += slot.normalFen;
    out.redTotalFen += slot.redFen;
    out.itemSlots.push_back(slot);
  }
  // The prefix and the 16 card digits put the begin date at offset 18 and the end date at 26,
  // where ReportTextDates reads them.
  std::string t = "00" + card + CompactText(begin) + CompactText(end) +
                  base::text::UIntHex(static_cast<uint64_t>(sums.normalCount), 4) +
                  base::text::UIntHex(static_cast<uint64_t>(sums.redCount), 4) +
                  base::text::UIntHex(static_cast<uint64_t>(sums.voidCount), 4);
  // Indexes, normal amounts and red amounts form three separate runs of six, matched by position;
  // unused places are zero. An amount of 12345 fen is written as 00003039.
  for (size_t k = 0; k < 6; ++k) t += k < out.itemSlots.size() ? out.itemSlots[k].index : "00";
  for (size_t k = 0; k < 6; ++k)
    t += base::text::UIntHex(k < out.itemSlots.size() ? static_cast<uint64_t>(out.itemSlots[k].normalFen) : 0, 8);
  for (size_t k = 0; k < 6; ++k)
    t += base::text::UIntHex(k < out.itemSlots.size() ? static_cast<uint64_t>(out.itemSlots[k].redFen) : 0, 8);
  t = base::text::PadStr(t, "0", "R", 256);
  out.text = t;
  return true;
}

}  // namespace desk
