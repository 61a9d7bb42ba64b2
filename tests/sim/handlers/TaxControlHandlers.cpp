/*
 * Keeps the tax-control half of the simulated device: which rolls it holds and which is in use,
 * the periods declared, the limits it was sent and what its card signs. A roll is first handed
 * out, then opened, and only an opened roll can be current; invoices land in one shared list that
 * the totals here are computed from on demand. A declaration sums that list from the day after the
 * previous one and stores the finished report for later reads. Numbers travel big-endian and dates
 * as BCD, and payloads are parsed before state is changed.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "text/HexText.h"

// The collector's side of the roll, registration, declaration, monitoring and
// signing commands. Errors carry the collector's error number in the upper 16
// bits, as the real device answers them.

namespace k7sim {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

// Err(0x23) gives 0x00230000; the low 16 bits stay zero.
constexpr uint32_t Err(uint32_t number) { return number << 16; }
constexpr uint32_t kErrNoInvoiceLeft = Err(0x23);  // no roll in use or it is used up
constexpr uint32_t kErrRegistered = Err(0x27);
constexpr uint32_t kErrRollNotHeld = Err(0x29);
constexpr uint32_t kErrNoRollData = Err(0x2C);
constexpr uint32_t kErrNoRecords = Err(0x34);
constexpr uint32_t kErrNoNetRolls = Err(0x20);
constexpr uint32_t kErrDeclarationAfterToday = Err(0x1A);
constexpr uint32_t kErrDeclarationBeforeLast = Err(0x1B);
constexpr uint32_t kErrDateRange = Err(0x5D);
constexpr uint32_t kErrRollRange = Err(0x6C);
constexpr uint32_t kErrPin = Err(0x75);
constexpr uint32_t kErrSignLength = Err(0x7A);
constexpr uint32_t kErrRollStillOpen = Err(0x7C);
constexpr uint32_t kErrTooManyRolls = Err(0x7D);
constexpr uint32_t kErrRollDuplicateUnused = Err(0x87);
constexpr uint32_t kErrRollDuplicateUsed = Err(0x88);
constexpr uint32_t kErrRollUsedNoDelete = Err(0x9C);
constexpr uint32_t kErrNoUserCard = Err(0xB8);

// Counts rolls held but not yet started. With 50 of them the next hand-out is refused, and opening
// one frees a place.
constexpr size_t kMaxUnusedRolls = 50;
// The fields end at byte 215 in the period report and at 216 in the network answer, so the last 5
// or 4 bytes stay zero.
constexpr size_t kReportBytes = 220;
// ItemBlock is therefore 6 + 24 + 24 = 54 bytes, and BuildReport cuts it at those offsets.
constexpr size_t kTaxItems = 6;

// ---- byte helpers ----

std::string Be(uint64_t value, size_t widthBytes) {
  // Fills from the last byte backwards. A value too wide for the field loses its high bytes, so
  // Be(0x12345, 2) gives 23 45; a width over 8 would shift past the 64 bits.
  std::string out(widthBytes, '\0');
  for (size_t i = 0; i < widthBytes; ++i) out[widthBytes - 1 - i] = static_cast<char>(value >> (8 * i));
  return out;
}

uint64_t ReadBe(std::string_view bytes) {
  uint64_t v = 0;
  // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended over the value
  // read so far.
  for (char c : bytes) v = v << 8 | static_cast<uint8_t>(c);
  return v;
}

// BCD digits, two a byte, from a text of decimal digits.
std::string DigitBytes(std::string_view digits) {
  // Decimal digits read as hex pairs are already BCD: the text 2024 becomes the bytes 20 24.
  std::string bytes;
  base::text::HexToBytes(digits, bytes);
  return bytes;
}

std::string BcdDay(SimDay d) {
  year_month_day ymd{d};
  char buf[16];
  // The zero padding gives exactly eight digits, four bytes: 5 March 2024 becomes 20 24 03 05.
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return DigitBytes(buf);
}

// Writes to out only on success, so a refused request leaves the caller's day as it was.
bool ParseBcdDay(std::string_view bytes, SimDay& out) {
  if (bytes.size() != 4) return false;
  std::string digits = base::text::BytesToHex(bytes);
  // Must come before the conversions below, since std::stoi throws on a text that starts with a
  // hex letter.
  if (base::text::CheckDigitText(digits) != 0) return false;
  year_month_day ymd{year{std::stoi(digits.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(digits.substr(4, 2)))},
                     day{static_cast<unsigned>(std::stoi(digits.substr(6, 2)))}};
  // Digits alone do not make a date: 20 24 02 30 passes the digit check and is refused here, where
  // the conversion would otherwise carry it over into March.
  if (!ymd.ok()) return false;
  out = SimDay{ymd};
  return true;
}

// A 14-digit date and time, checked digit for digit.
bool ParseBcdDateTime(std::string_view bytes, std::string& digits) {
  // The caller may pass a field of the device state directly, as 0xB9 and 0xBC do: digits is
  // assigned only after all checks, so a bad request keeps the old value.
  if (bytes.size() != 7) return false;
  std::string text = base::text::BytesToHex(bytes);
  SimDay d;
  if (base::text::CheckDigitText(text) != 0 || !ParseBcdDay(bytes.substr(0, 4), d)) return false;
  // The text is yyyymmddhhmmss, so the hour starts at digit 8, the minute at 10 and the second at
  // 12. Hour 24 and second 60 are refused.
  if (std::stoi(text.substr(8, 2)) > 23 || std::stoi(text.substr(10, 2)) > 59 || std::stoi(text.substr(12, 2)) > 59) {
    return false;
  }
  digits = text;
  return true;
}

// ---- rolls ----

std::string RollRange(const SimRoll& roll) { return DigitBytes(roll.code) + Be(roll.beginNo, 4) + Be(roll.endNo, 4); }

// A roll whose numbers have all been issued reports a property other than 0.
std::string RollEntry(const SimRoll& roll) {
  // Only a property of 0 is replaced by 1; a roll with another property reports its own, used up
  // or not. An entry is 18 + 4 + 1 = 23 bytes.
  const uint8_t property = roll.IsUsedUp() && roll.property == 0 ? 1 : roll.property;
  return RollRange(roll) + Be(roll.mac, 4) + std::string(1, static_cast<char>(property));
}

// The roll of `code` and last number `endNo` whose range holds `number`.
SimRoll* FindRollHolding(SimTaxControlState& s, std::string_view code, uint32_t number, uint32_t endNo) {
  // The last number must match exactly while the first may lie inside: for a roll 100 to 199,
  // asking for 150 to 199 finds it and 150 to 180 does not. The pointer goes into s.rolls and dies
  // when the vector grows or erases.
  for (SimRoll& roll : s.rolls) {
    if (roll.code == code && roll.endNo == endNo && roll.beginNo <= number && number <= roll.endNo) return &roll;
  }
  return nullptr;
}

// Code, first and last number from the head of a request.
bool ParseRollRange(std::string_view bytes, std::string& code, uint32_t& beginNo, uint32_t& endNo) {
  // Ten bytes of code, then two 4-byte numbers. Longer input is accepted, so a handler checks the
  // exact length itself, and the order of the two numbers is left to HandOutRoll.
  if (bytes.size() < 18) return false;
  code = base::text::BytesToHex(bytes.substr(0, 10));
  if (base::text::CheckDigitText(code) != 0) return false;
  beginNo = static_cast<uint32_t>(ReadBe(bytes.substr(10, 4)));
  endNo = static_cast<uint32_t>(ReadBe(bytes.substr(14, 4)));
  return true;
}

// Matches the roll's own first number, unlike FindRollHolding, which accepts a number further in.
SimRoll* FindRoll(SimTaxControlState& s, std::string_view code, uint32_t beginNo) {
  for (SimRoll& roll : s.rolls) {
    if (roll.code == code && roll.beginNo == beginNo) return &roll;
  }
  return nullptr;
}

bool Overlaps(const SimRoll& roll, std::string_view code, uint32_t beginNo, uint32_t endNo) {
  // Both ends belong to the range: 100 to 199 overlaps 199 to 250 of the same code but not 200 to
  // 250. Rolls of different codes never overlap.
  return roll.code == code && roll.beginNo <= endNo && beginNo <= roll.endNo;
}

// Hands a roll to the collector, with the checks of a roll distribution.
uint32_t HandOutRoll(SimTaxControlState& s, SimRoll roll) {
  // Equal numbers pass, as a roll of one invoice. Every refusal returns before the roll is added,
  // so the held rolls are unchanged.
  if (roll.beginNo > roll.endNo) return kErrRollRange;
  for (const SimRoll& held : s.rolls) {
    if (Overlaps(held, roll.code, roll.beginNo, roll.endNo)) {
      // The held roll decides which error is given: whether it has issued an invoice, not merely
      // whether it was opened.
      return held.HasIssued() ? kErrRollDuplicateUsed : kErrRollDuplicateUnused;
    }
  }
  size_t unused = std::count_if(s.rolls.begin(), s.rolls.end(), [](const SimRoll& r) { return !r.started; });
  if (unused >= kMaxUnusedRolls) return kErrTooManyRolls;
  s.rolls.push_back(std::move(roll));
  return 0;
}

Reply GetInvTotal(const SimTaxControlState& s, size_t from) {
  std::string entries;
  uint16_t count = 0;
  // A start at or past the number of rolls held adds nothing and is still answered Ok, with a
  // count of 0. With three rolls held, a start of 1 gives two entries, 2 + 46 bytes.
  for (size_t i = from; i < s.rolls.size(); ++i, ++count) entries += RollEntry(s.rolls[i]);
  return Reply::Ok(Be(count, 2) + entries);
}

// ---- days and declarations ----

struct Totals {
  uint32_t counts[3] = {0, 0, 0};                          // normal, red-letter, void
  // An ordered map, so the items come out by ascending index in ItemBlock.
  std::map<uint8_t, std::pair<uint64_t, uint64_t>> items;  // index: normal, red-letter amounts
  uint64_t normalFen = 0;
  uint64_t redFen = 0;
};

Totals Summarise(const SimTaxControlState& s, SimDay begin, SimDay end) {
  Totals t;
  for (const SimInvoice& inv : s.invoices) {
    // Both days belong to the period; DayBlock relies on this by passing the same day twice.
    if (inv.Day() < begin || inv.Day() > end) continue;
    // The kinds are numbered from 1, so kind - 1 picks the slot. A void invoice is counted here
    // but adds to no amount below.
    ++t.counts[static_cast<int>(inv.kind) - 1];
    if (inv.kind == SimInvoiceKind::Normal) {
      for (const auto& [item, fen] : ItemShares(inv)) t.items[item].first += fen;
      t.normalFen += inv.amountFen;
    } else if (inv.kind == SimInvoiceKind::RedLetter) {
      for (const auto& [item, fen] : ItemShares(inv)) t.items[item].second += fen;
      t.redFen += inv.amountFen;
    }
  }
  return t;
}

// The six tax item entries: indexes, then normal amounts, then red-letter
// amounts; unused entries are zero.
std::string ItemBlock(const Totals& t) {
  std::string index, normal, red;
  size_t n = 0;
  for (const auto& [item, amounts] : t.items) {
    // A seventh item and those after it are dropped from the entries, though normalFen and redFen
    // still include them. After such a break n is 7 and the padding loop does not run; with two
    // items it adds four zero entries.
    if (n++ == kTaxItems) break;
    index += static_cast<char>(item);
    normal += Be(amounts.first, 4);
    red += Be(amounts.second, 4);
  }
  for (; n < kTaxItems; ++n) {
    index += '\0';
    normal += Be(0, 4);
    red += Be(0, 4);
  }
  return index + normal + red;
}

std::string DayBlock(const SimTaxControlState& s, SimDay d) {
  Totals t = Summarise(s, d, d);
  // The head is 64 bytes: 4 for the day, 6 for the counts and 54 for the items. A day without
  // invoices still gets one, with zero counts and amounts.
  std::string head = BcdDay(d) + Be(t.counts[0], 2) + Be(t.counts[1], 2) + Be(t.counts[2], 2) + ItemBlock(t);
  // The lead byte marks a day record; the day ends in the card's signature of its head.
  return std::string(1, '\x01') + head + CardSign(s.cardKey, head);
}

// The fields of a period report and where each of the collector's two
// answers carries them. The report read (0x3E, 0x67) gives the report as the
// collector keeps it; the network declaration (0x97) answers one lead byte
// (01, declared without a card) and then the same fields one byte on. Bytes
// no field covers are zero.
enum ReportField {
  // The order matters: both layout tables and the values in BuildReport are indexed by it, and
  // every field before kCardSignature is signed. A new field therefore needs an entry in all three
  // places, and ahead of the signature it changes the signed bytes.
  kReportNumber,
  kBeginDay,
  kEndDay,
  kNormalCount,
  kRedCount,
  kVoidCount,
  kItemIndexes,
  kNormalAmounts,
  kRedAmounts,
  kNormalTotal,
  kRedTotal,
  kReportStatus,
  kCardSignature,  // the card's signature of the report's first 87 bytes
  kReportFieldCount
};
// Offset from the start of the answer, and width there.
struct FieldSpan {
  size_t at;
  size_t bytes;
};
// The fields follow each other without gaps up to the signature, so joining their values gives the
// same bytes as the head of the report. BuildReport depends on that when it signs.
constexpr FieldSpan kPeriodReportLayout[kReportFieldCount] = {
    {0, 8},   {8, 4},   {12, 4}, {16, 4}, {20, 2}, {22, 2},   {24, 6},
    {30, 24}, {54, 24}, {78, 4}, {82, 4}, {86, 1}, {87, 128},
};
// Widths must stay equal to those above, since both answers are laid out from one set of values.
constexpr FieldSpan kNetDeclarationLayout[kReportFieldCount] = {
    {1, 8},   {9, 4},   {13, 4}, {17, 4}, {21, 2}, {23, 2},   {25, 6},
    {31, 24}, {55, 24}, {79, 4}, {83, 4}, {87, 1}, {88, 128},
};
constexpr char kNetDeclarationLead = '\x01';

std::string LayOut(const FieldSpan (&layout)[kReportFieldCount], const std::string (&values)[kReportFieldCount]) {
  std::string out(kReportBytes, '\0');
  for (size_t f = 0; f < kReportFieldCount; ++f) {
    std::string value = values[f];
    // Cuts or zero-fills the value to its exact width, so the replace below never changes the
    // length of the answer or shifts a later field.
    value.resize(layout[f].bytes, '\0');
    out.replace(layout[f].at, layout[f].bytes, value);
  }
  return out;
}

// The period's report in both layouts.
SimPeriodReport BuildReport(const SimTaxControlState& s, SimDay begin, SimDay end) {
  Totals t = Summarise(s, begin, end);
  const std::string items = ItemBlock(t);
  // The report number is one more than the reports already stored, so the report must be built
  // before it is added; the first is number 1. The three slices take the indexes, normal amounts
  // and red-letter amounts out of the item block.
  std::string values[kReportFieldCount] = {
      Be(s.reports.size() + 1, 8),
      BcdDay(begin),
      BcdDay(end),
      Be(t.counts[0], 4),
      Be(t.counts[1], 2),
      Be(t.counts[2], 2),
      items.substr(0, 6),
      items.substr(6, 24),
      items.substr(30, 24),
      Be(t.normalFen, 4),
      Be(t.redFen, 4),
      std::string(1, '\0'),
      {},
  };
  // Signed before LayOut fits the widths, so each value must already have its full width: 8 + 4 +
  // 4 + 4 + 2 + 2 + 6 + 24 + 24 + 4 + 4 + 1 = 87. Both answers then carry the same signature, and
  // the lead byte is not part of it.
  std::string signedPart;
  for (size_t f = 0; f < kCardSignature; ++f) signedPart += values[f];
  values[kCardSignature] = CardSign(s.cardKey, signedPart);
  SimPeriodReport report{begin, end, LayOut(kPeriodReportLayout, values), false};
  report.netAnswer = LayOut(kNetDeclarationLayout, values);
  // Byte 0 is free because the network layout starts its first field at 1.
  report.netAnswer[0] = kNetDeclarationLead;
  return report;
}

// Before the first declaration the period starts on the earlier of the registration day and the
// first invoice day: registered on the 10th with an invoice of the 8th gives the 8th. With
// neither, it starts on `end` and covers that single day.
SimDay PeriodBegin(const SimTaxControlState& s, SimDay end) {
  if (s.nextPeriodBegin) return *s.nextPeriodBegin;
  SimDay first = s.registeredOn.value_or(end);
  for (const SimInvoice& inv : s.invoices) first = std::min(first, inv.Day());
  return first;
}

// Closes the period up to `end`, as both the card and the network declaration do.
uint32_t Declare(SimTaxControlState& s, SimDay today, SimDay end, std::string& netAnswer) {
  if (end > today) return kErrDeclarationAfterToday;
  SimDay begin = PeriodBegin(s, end);
  // After a declaration up to 31 March the next period begins on 1 April, so 31 March again is
  // refused here. That is why 0x97 looks for a repeat before it calls this function. A period of
  // one day, end equal to begin, is allowed.
  if (end < begin) return kErrDeclarationBeforeLast;
  s.reports.push_back(BuildReport(s, begin, end));
  netAnswer = s.reports.back().netAnswer;
  // Moved only once the report is stored, so a refused declaration leaves the period open.
  s.nextPeriodBegin = end + std::chrono::days{1};
  return 0;
}

bool PinMatches(const SimDevice& d, std::string_view pin) { return pin == d.cardPin; }

// ---- handlers ----

void RegisterRollHandlers(CollectorSim& sim) {
  sim.On(0x30, [](const Request&, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (!s.userCardPresent) return Reply::Er(kErrNoUserCard);
    if (s.registered) return Reply::Er(kErrRegistered);
    s.registered = true;
    // Fallback start of the first period in PeriodBegin, and the day 0x94 answers until something
    // is declared.
    s.registeredOn = CollectorToday(d);
    return Reply::Ok();
  });
  sim.On(0x31, [](const Request&, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    // currentRoll is an index, not a pointer, so it survives rolls being added. A used-up roll is
    // still answered here, while 0x33 refuses it.
    if (!s.currentRoll) return Reply::Er(kErrNoInvoiceLeft);
    return Reply::Ok(RollRange(s.rolls[*s.currentRoll]));
  });
  sim.On(0x63, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != 2) return BadRequest();
    // The payload is the index of the first roll to list, counted from 0; 0x64 lists them all.
    return GetInvTotal(d.taxControl, static_cast<size_t>(ReadBe(r.payload)));
  });
  sim.On(0x64, [](const Request&, SimDevice& d) { return GetInvTotal(d.taxControl, 0); });
  sim.On(0x6C, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    std::string code;
    uint32_t beginNo, endNo;
    // 18 bytes of range and one byte of trade type.
    if (r.payload.size() != 19 || !ParseRollRange(r.payload, code, beginNo, endNo)) return BadRequest();
    // A roll may be taken into use from a later number than its first: the
    // numbers before it were used on the collector this one replaced.
    SimRoll* roll = FindRollHolding(s, code, beginNo, endNo);
    if (roll == nullptr) return Reply::Er(kErrRollNotHeld);
    // A roll is opened only once, even if it has issued nothing since.
    if (roll->started) return Reply::Er(roll->HasIssued() ? kErrRollDuplicateUsed : kErrRollDuplicateUnused);
    if (s.currentRoll && !s.rolls[*s.currentRoll].IsUsedUp()) return Reply::Er(kErrRollStillOpen);
    roll->started = true;
    // The roll keeps its own first number: 100 to 199 opened at 150 issues 150 next and still
    // covers 100 to 199 in later range checks.
    roll->nextNo = beginNo;
    roll->tradeType = static_cast<uint8_t>(r.payload[18]);
    s.currentRoll = static_cast<size_t>(roll - s.rolls.data());
    return Reply::Ok();
  });
  sim.On(0xBA, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    std::string code;
    uint32_t beginNo, endNo;
    if (r.payload.size() != 18 || !ParseRollRange(r.payload, code, beginNo, endNo)) return BadRequest();
    // The roll in use is deleted from its next blank number on: the numbers
    // issued stay on record and the roll is then used up.
    if (SimRoll* inUse = FindRollHolding(s, code, beginNo, endNo);
        inUse != nullptr && inUse->HasIssued() && !inUse->IsUsedUp() && beginNo == inUse->nextNo) {
      // A roll 100 to 199 whose next number is 150 becomes 100 to 149.
      inUse->endNo = beginNo - 1;
      return Reply::Ok();
    }
    // Otherwise the whole roll goes, and only if the range matches exactly and no invoice was
    // issued from it.
    SimRoll* roll = FindRoll(s, code, beginNo);
    if (roll == nullptr || roll->endNo != endNo) return Reply::Er(kErrRollNotHeld);
    if (roll->HasIssued()) return Reply::Er(kErrRollUsedNoDelete);
    size_t index = static_cast<size_t>(roll - s.rolls.data());
    // currentRoll is a position in the vector, so it has to follow the erase: deleting the current
    // roll leaves none in use, and deleting roll 1 while roll 3 is current makes that roll number
    // 2.
    if (s.currentRoll == index) s.currentRoll.reset();
    if (s.currentRoll && *s.currentRoll > index) --*s.currentRoll;
    s.rolls.erase(s.rolls.begin() + static_cast<long>(index));
    return Reply::Ok();
  });
  sim.On(0x33, [](const Request&, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (!s.currentRoll || s.rolls[*s.currentRoll].IsUsedUp()) return Reply::Er(kErrNoInvoiceLeft);
    const SimRoll& roll = s.rolls[*s.currentRoll];
    return Reply::Ok(Be(roll.nextNo, 4) + DigitBytes(roll.code));
  });
  sim.On(0x3C, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (r.payload.size() != 14) return BadRequest();
    // The number comes before the code here; 0xAB sends them the other way round.
    uint32_t beginNo = static_cast<uint32_t>(ReadBe(r.payload.substr(0, 4)));
    std::string code = base::text::BytesToHex(r.payload.substr(4, 10));
    const SimRoll* roll = FindRoll(s, code, beginNo);
    if (roll == nullptr) return Reply::Er(kErrNoRollData);
    uint32_t counts[3] = {0, 0, 0};
    uint64_t normalFen = 0, redFen = 0;
    std::optional<SimDay> first, last;
    for (const SimInvoice& inv : s.invoices) {
      // The code alone is not enough, since several rolls may share one code with separate ranges.
      if (inv.code != code || inv.number < roll->beginNo || inv.number > roll->endNo) continue;
      ++counts[static_cast<int>(inv.kind) - 1];
      if (inv.kind == SimInvoiceKind::Normal) normalFen += inv.amountFen;
      if (inv.kind == SimInvoiceKind::RedLetter) redFen += inv.amountFen;
      // Takes the earliest and latest day whatever the order of the list.
      first = first ? std::min(*first, inv.Day()) : inv.Day();
      last = last ? std::max(*last, inv.Day()) : inv.Day();
    }
    // A roll without invoices has no dates: the collector leaves them zero.
    std::string dates = first ? BcdDay(*first) + BcdDay(*last) : std::string(8, '\0');
    return Reply::Ok(RollRange(*roll) + Be(counts[0], 1) + Be(counts[1], 1) + Be(counts[2], 1) + Be(normalFen, 4) +
                     Be(redFen, 4) + dates);
  });
  sim.On(0xAA, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    SimRoll roll;
    if (r.payload.size() != 22 || !ParseRollRange(r.payload, roll.code, roll.beginNo, roll.endNo)) {
      return BadRequest();
    }
    // The last four bytes, returned unchanged in the roll list entries.
    roll.mac = static_cast<uint32_t>(ReadBe(r.payload.substr(18, 4)));
    if (uint32_t rc = HandOutRoll(s, roll); rc != 0) return Reply::Er(rc);
    // Once taken, the roll leaves the offers 0xB3 answers. It is matched on the raw 18 bytes, the
    // form in which 0xB2 stored it; a refused hand-out returned above and stays on offer.
    std::string range = r.payload.substr(0, 18);
    s.offeredRolls.erase(std::remove(s.offeredRolls.begin(), s.offeredRolls.end(), range), s.offeredRolls.end());
    return Reply::Ok();
  });
  sim.On(0xAB, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (r.payload.size() != 14) return BadRequest();
    std::string code = base::text::BytesToHex(r.payload.substr(0, 10));
    uint32_t number = static_cast<uint32_t>(ReadBe(r.payload.substr(10, 4)));
    for (SimRoll& roll : s.rolls) {
      if (roll.code == code && number >= roll.beginNo && number <= roll.endNo) {
        // Never moves back: a report up to 150 after one up to 199 leaves 199.
        roll.uploadedTo = std::max(roll.uploadedTo, number);
        // The invoices of the roll up to that number are reported from now
        // on: the not-reported list and its count read this flag.
        for (SimInvoice& inv : s.invoices) {
          if (inv.code == code && inv.number <= number && inv.number >= roll.beginNo) inv.declared = true;
        }
        return Reply::Ok();
      }
    }
    return Reply::Er(kErrRollNotHeld);
  });
  sim.On(0xB2, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    // The notice lists the rolls bought and not yet fetched, 18 bytes each.
    if (r.payload.size() % 18 != 0) return BadRequest();
    s.purchaseNotice = r.payload;
    // A notice replaces the earlier one instead of adding to it. An empty payload passes the
    // length check and leaves no offers, so 0xB3 then answers kErrNoNetRolls.
    s.offeredRolls.clear();
    for (size_t at = 0; at < r.payload.size(); at += 18) s.offeredRolls.push_back(r.payload.substr(at, 18));
    return Reply::Ok();
  });
  sim.On(0xB3, [](const Request&, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (s.offeredRolls.empty()) return Reply::Er(kErrNoNetRolls);
    std::string data;
    for (const std::string& entry : s.offeredRolls) data += entry;
    return Reply::Ok(data);
  });
  sim.On(0xA1, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    if (r.payload.size() != 8) return BadRequest();
    // Clearing the machine clears its tax-control memory, and with it the
    // invoices and voids every family reads.
    SimTaxControlState cleared;
    // The card outlives the clearing, so its presence and key are carried over; everything else,
    // rolls and reports included, returns to the defaults of a new state.
    cleared.userCardPresent = s.userCardPresent;
    cleared.cardKey = s.cardKey;
    s = std::move(cleared);
    d.voidList.clear();
    d.macNo = r.payload;
    d.macInfo.clear();  // rebuilt with the new machine number when next read
    return Reply::Ok();
  });
  sim.On(0x61, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != 1) return BadRequest();
    d.taxControl.userNo = static_cast<uint8_t>(r.payload[0]);
    return Reply::Ok();
  });
  sim.On(0xA9, [](const Request& r, SimDevice& d) {
    SimDay day;
    if (!ParseBcdDay(r.payload, day)) return BadRequest();
    d.makeDate = base::text::BytesToHex(r.payload);
    return Reply::Ok();
  });
}

void RegisterDeclarationHandlers(CollectorSim& sim) {
  sim.On(0x3D, [](const Request& r, SimDevice& d) {
    SimDay end;
    // Four bytes of day and a fifth that must be present but is not read.
    if (r.payload.size() != 5 || !ParseBcdDay(r.payload.substr(0, 4), end)) return BadRequest();
    std::string report;
    // The answer carries no report; the card declaration leaves it to be fetched with 0x3E or
    // 0x67.
    if (uint32_t rc = Declare(d.taxControl, CollectorToday(d), end, report); rc != 0) return Reply::Er(rc);
    return Reply::Ok();
  });
  sim.On(0x97, [](const Request& r, SimDevice& d) {
    SimDay end;
    if (!ParseBcdDay(r.payload, end)) return BadRequest();
    // A repeat of the last declaration: its report again, no period closed.
    if (!d.taxControl.reports.empty() && d.taxControl.reports.back().end == end)
      return Reply::Ok(d.taxControl.reports.back().netAnswer);
    std::string report;
    if (uint32_t rc = Declare(d.taxControl, CollectorToday(d), end, report); rc != 0) return Reply::Er(rc);
    return Reply::Ok(report);
  });
  auto getReport = [](const Request& r, SimDevice& d) {
    SimDay end;
    if (!ParseBcdDay(r.payload, end)) return BadRequest();
    // At most one report can match, because each period ends later than the one before it.
    for (const SimPeriodReport& report : d.taxControl.reports) {
      if (report.end == end) return Reply::Ok(report.bytes);
    }
    return Reply::Er(kErrNoRecords);
  };
  sim.On(0x3E, getReport);
  sim.On(0x67, getReport);
  sim.On(0x94, [](const Request&, SimDevice& d) {
    const SimTaxControlState& s = d.taxControl;
    if (s.reports.empty()) {
      // Never declared: no first date, and the day the card was registered.
      return Reply::Ok(std::string(4, '\0') + BcdDay(s.registeredOn.value_or(CollectorToday(d))));
    }
    return Reply::Ok(BcdDay(s.reports.back().begin) + BcdDay(s.reports.back().end));
  });
  sim.On(0x98, [](const Request&, SimDevice& d) {
    const SimTaxControlState& s = d.taxControl;
    if (!s.ctlInfoDay) return Reply::Er(kErrNoRecords);
    // The day the monitoring data arrived, not the deadline in it.
    return Reply::Ok(BcdDay(*s.ctlInfoDay));
  });
  sim.On(0x44, [](const Request& r, SimDevice& d) {
    const SimTaxControlState& s = d.taxControl;
    SimDay begin, end;
    if (r.payload.size() != 8 || !ParseBcdDay(r.payload.substr(0, 4), begin) ||
        !ParseBcdDay(r.payload.substr(4, 4), end)) {
      return BadRequest();
    }
    if (end < begin) return Reply::Er(kErrDateRange);
    // The collector has a record for every day up to today, none ahead.
    std::string data;
    SimDay today = CollectorToday(d);
    // Days past today are cut off silently: a range from yesterday to tomorrow gives two blocks.
    for (SimDay day = begin; day <= end && day <= today; day += std::chrono::days{1}) data += DayBlock(s, day);
    // Empty only when the whole range lies after today.
    if (data.empty()) return Reply::Er(kErrNoRecords);
    return Reply::Ok(data);
  });
  sim.On(0x84, [](const Request&, SimDevice& d) {
    if (!d.taxControl.userCardPresent) return Reply::Er(kErrNoUserCard);
    return Reply::Ok(DigitBytes(d.nextTaxDate) + Be(d.invMoney, 4) + Be(d.totalMoney, 4) + Be(d.retTolMoney, 4));
  });
  sim.On(0x18, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    SimDay deadline;
    // The server's monitoring data: deadline, the three limits, then its own check bytes.
    if (r.payload.size() != 37 || !ParseBcdDay(r.payload.substr(0, 4), deadline)) return BadRequest();
    // Kept whole, because the 21 bytes after the limits are stored nowhere else.
    s.ctlInfo = r.payload;
    s.ctlInfoDay = CollectorToday(d);
    // The user data reads answer the same deadline and limits.
    d.nextTaxDate = base::text::BytesToHex(r.payload.substr(0, 4));
    // The limit Issue checks each ordinary invoice against; 0xBD replaces it alone and leaves the
    // other two limits.
    d.invMoney = static_cast<uint32_t>(ReadBe(r.payload.substr(4, 4)));
    d.totalMoney = static_cast<uint32_t>(ReadBe(r.payload.substr(8, 4)));
    d.retTolMoney = static_cast<uint32_t>(ReadBe(r.payload.substr(12, 4)));
    return Reply::Ok();
  });
  sim.On(0xBD, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != 4) return BadRequest();
    d.invMoney = static_cast<uint32_t>(ReadBe(r.payload));
    return Reply::Ok();
  });
  sim.On(0x46, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != kCardSignatureBytes) return Reply::Er(kErrSignLength);
    return Reply::Ok(CardSign(d.taxControl.cardKey, r.payload));
  });
  sim.On(0x6A, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    SimDay upTo;
    if (r.payload.size() != 9 || !ParseBcdDay(r.payload.substr(0, 4), upTo)) return BadRequest();
    if (!s.userCardPresent) return Reply::Er(kErrNoUserCard);
    // The PIN is the four bytes after the day; the ninth byte is not read.
    if (!PinMatches(d, r.payload.substr(4, 4))) return Reply::Er(kErrPin);
    uint8_t written = 0;
    for (SimPeriodReport& report : s.reports) {
      // A report is written once, so repeating the command with the same day answers 0.
      if (!report.onUserCard && report.end <= upTo) {
        report.onUserCard = true;
        ++written;
      }
    }
    return Reply::Ok(std::string(1, static_cast<char>(written)));
  });
  sim.On(0x6B, [](const Request& r, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    SimDay begin, end;
    if (r.payload.size() != 13 || !ParseBcdDay(r.payload.substr(0, 4), begin) ||
        !ParseBcdDay(r.payload.substr(4, 4), end)) {
      return BadRequest();
    }
    if (!s.userCardPresent) return Reply::Er(kErrNoUserCard);
    if (!PinMatches(d, r.payload.substr(8, 4))) return Reply::Er(kErrPin);
    if (end < begin) return Reply::Er(kErrDateRange);
    // The rolls that issued an invoice in the range.
    std::vector<std::string> used;
    for (const SimInvoice& inv : s.invoices) {
      if (inv.Day() < begin || inv.Day() > end) continue;
      // Each code is listed once however many invoices it issued, and the size of the list is the
      // answer.
      if (std::find(used.begin(), used.end(), inv.code) == used.end()) used.push_back(inv.code);
    }
    return Reply::Ok(std::string(1, static_cast<char>(used.size())));
  });
  sim.On(0x88, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != 9) return BadRequest();
    if (!d.taxControl.userCardPresent) return Reply::Er(kErrNoUserCard);
    ++d.taxControl.detailWrites;
    return Reply::Ok();
  });
  sim.On(0x89, [](const Request& r, SimDevice&) {
    SimDay day;
    // Only checks the date; nothing is stored.
    return ParseBcdDay(r.payload, day) ? Reply::Ok() : BadRequest();
  });
  sim.On(0x66, [](const Request&, SimDevice& d) {
    if (!d.taxControl.userCardPresent) return Reply::Er(kErrNoUserCard);
    ++d.taxControl.zeroReports;
    return Reply::Ok();
  });
  sim.On(0x62, [](const Request& r, SimDevice& d) {
    SimDay day;
    if (!ParseBcdDay(r.payload, day)) return BadRequest();
    d.taxControl.printedTotals.push_back(day);
    return Reply::Ok();
  });
  sim.On(0x86, [](const Request&, SimDevice& d) {
    ++d.taxControl.controlUpdates;
    return Reply::Ok();
  });
  sim.On(0x85, [](const Request& r, SimDevice& d) {
    SimDay begin, end;
    if (r.payload.size() < 8 || !ParseBcdDay(r.payload.substr(0, 4), begin) ||
        !ParseBcdDay(r.payload.substr(4, 4), end)) {
      return BadRequest();
    }
    if (end < begin) return Reply::Er(kErrDateRange);
    SimTaxControlState& s = d.taxControl;
    // Stored before the outcome is decided, so it holds the data of a refused write too.
    s.checkData = r.payload.substr(8);
    // A queue of prepared outcomes, one used up per write: 0 lets the write succeed, another value
    // is returned as the error. An empty queue means success.
    if (!s.checkWriteAnswers.empty()) {
      const uint32_t answer = s.checkWriteAnswers.front();
      s.checkWriteAnswers.erase(s.checkWriteAnswers.begin());
      if (answer != 0) {
        // Stays raised until a later write succeeds or 0x96 clears it; 0x95 reads it.
        s.rewritePending[1] = 1;
        return Reply::Er(answer);
      }
    }
    s.rewritePending[1] = 0;
    return Reply::Ok();
  });
  for (uint8_t kind = 0; kind < 2; ++kind) {
    // Slot 0 is read by 0x91 and cleared by 0x92, slot 1 by 0x95 and 0x96. kind is captured by
    // value because the handlers run after the loop variable is gone.
    sim.On(kind == 0 ? 0x91 : 0x95, [kind](const Request&, SimDevice& d) {
      return Reply::Ok(std::string(1, static_cast<char>(d.taxControl.rewritePending[kind])));
    });
    sim.On(kind == 0 ? 0x92 : 0x96, [kind](const Request&, SimDevice& d) {
      d.taxControl.rewritePending[kind] = 0;
      return Reply::Ok();
    });
  }
  sim.On(0xB6, [](const Request&, SimDevice& d) {
    SimTaxControlState& s = d.taxControl;
    // Covers only what the last 0xB5 read reported: if it saw five invoices and two were issued
    // since, the confirmation marks five. Without such a read it marks all, and the outer min
    // keeps the loop inside the list.
    const size_t range = std::min(s.verifyRange.value_or(s.invoices.size()), s.invoices.size());
    for (size_t i = 0; i < range; ++i) s.invoices[i].verified = true;
    // The range serves one confirmation; the next needs its own read or covers the whole list.
    s.verifyRange.reset();
    s.verified = true;
    return Reply::Ok();
  });
  sim.On(0xB9, [](const Request& r, SimDevice& d) {
    return ParseBcdDateTime(r.payload, d.taxControl.yanjiuDateTime) ? Reply::Ok() : BadRequest();
  });
  sim.On(0xBC, [](const Request& r, SimDevice& d) {
    return ParseBcdDateTime(r.payload, d.taxControl.yjDateTime) ? Reply::Ok() : BadRequest();
  });
  sim.On(0xC1, [](const Request& r, SimDevice& d) {
    if (r.payload.empty()) return BadRequest();
    d.compNameGbk = r.payload;  // the name every taxpayer read and issue answer carries
    return Reply::Ok();
  });
}

}  // namespace

void RegisterTaxControlHandlers(CollectorSim& sim) {
  // The two groups share no command code, so their order does not matter.
  RegisterRollHandlers(sim);
  RegisterDeclarationHandlers(sim);
}

}  // namespace k7sim
