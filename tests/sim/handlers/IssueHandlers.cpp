// The collector's side of issuing, voiding, invoice read-back and the
// trade-type byte. Invoices go onto the roll in use and into the one invoice
// list the tax-control commands count from; each keeps the fields its request
// carried, and the read-back is built from them at the record's own offsets.

#include <cstdio>

#include "CollectorSim.h"
#include "SimBytes.h"
#include "text/Crc16.h"

namespace k7sim {
namespace {

using namespace std::chrono;

constexpr uint32_t kErrNoData = 0x00340000;      // nothing in the range asked for
constexpr uint32_t kErrRollUsedUp = 0x00250000;  // no roll in use, or no blank number left on it
constexpr uint32_t kErrNoSuchInvoice = 0x00870000;
constexpr uint32_t kErrTradeTypeSet = 0x00AD0000;
constexpr uint32_t kErrOverSingleLimit = 0x00120000;  // 18: over the single-invoice limit
constexpr size_t kLineBytes = 171;
constexpr size_t kExtBytes = 156;

// Decimal digits two to a byte.
std::string BcdDigits(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out += kHex[static_cast<uint8_t>(c) >> 4];
    out += kHex[static_cast<uint8_t>(c) & 0x0F];
  }
  return out;
}

std::string Digits(uint64_t value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(value));
  return buf;
}

struct Civil {
  int year, month, day, hour, minute, second;
};

Civil CivilOf(sys_seconds t) {
  sys_days day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss<seconds> hms{t - day};
  return {int(ymd.year()),          int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count())};
}

int DayKey(sys_seconds t) {
  Civil c = CivilOf(t);
  return c.year * 10000 + c.month * 100 + c.day;
}

std::string BcdDate(sys_seconds t) {
  Civil c = CivilOf(t);
  return Bcd(Digits(c.year, 4) + Digits(c.month, 2) + Digits(c.day, 2));
}

std::string BcdDateTime(sys_seconds t) {
  Civil c = CivilOf(t);
  return Bcd(Digits(c.year, 4) + Digits(c.month, 2) + Digits(c.day, 2) + Digits(c.hour, 2) + Digits(c.minute, 2) +
             Digits(c.second, 2));
}

// Year, month, day, hour and minute packed into 32 bits; the seconds go apart.
uint32_t PackedTime(sys_seconds t) {
  Civil c = CivilOf(t);
  return uint32_t(c.year) << 20 | uint32_t(c.month) << 16 | uint32_t(c.day) << 11 | uint32_t(c.hour) << 6 |
         uint32_t(c.minute);
}

bool CarriesExtendedPart(int tradeType) {
  return tradeType == 4 || tradeType == 6 || tradeType == 7 || (tradeType >= 30 && tradeType <= 50);
}

bool HasExtendedPart(const SimDevice& d) {
  return (d.tradeTypeByte >> 6) == 1 || CarriesExtendedPart(d.tradeTypeByte & 0x3F);
}

std::string Padded(std::string_view text, size_t bytes, char fill) {
  std::string out(text.substr(0, bytes));
  out.append(bytes - out.size(), fill);
  return out;
}

uint8_t KindByte(const SimInvoice& inv) { return static_cast<uint8_t>(inv.kind); }

const SimInvoice* FindInvoice(const SimDevice& d, std::string_view code, uint32_t number) {
  for (const SimInvoice& inv : d.taxControl.invoices) {
    if (inv.code == code && inv.number == number) return &inv;
  }
  return nullptr;
}

// One invoice as the read-back returns it: its 37-byte head, the rest built
// from the fields the collector kept, and a closing byte.
std::string RecordOf(const SimInvoice& inv, bool hasExt) {
  auto [first, second] = SimCheckCode(inv.number, KindByte(inv), inv.amountFen);
  std::string r = Be(PackedTime(inv.issuedAt), 4);
  r += Bcd(Digits(inv.number, 8));
  r += static_cast<char>(KindByte(inv));
  r += Be(inv.amountFen, 4);
  r += Be(first, 4) + Be(second, 4);
  r += inv.kind == SimInvoiceKind::RedLetter ? Bcd(Digits(inv.oldNumber, 8)) : std::string(4, '\0');
  r += Bcd(Digits(CivilOf(inv.issuedAt).second, 2));
  r += static_cast<char>(inv.tradeType);
  r += Bcd(inv.code);
  r += RecordBody(inv.fields, hasExt);
  r += '\0';
  return r;
}

template <class Pick>
Reply Records(const SimDevice& d, Pick pick) {
  std::string records;
  size_t count = 0;
  for (const SimInvoice& inv : d.taxControl.invoices) {
    if (!pick(inv)) continue;
    records += RecordOf(inv, HasExtendedPart(d));
    ++count;
  }
  if (count == 0) return Reply::Er(kErrNoData);
  return Reply::Ok(static_cast<char>(count & 0xFF) + records);
}

bool DateRange(const Request& r, int& from, int& to) {
  if (r.payload.size() != 8) return false;
  from = std::stoi(BcdDigits(r.payload.substr(0, 4)));
  to = std::stoi(BcdDigits(r.payload.substr(4, 4)));
  return true;
}

Reply Issue(const Request& r, SimDevice& d, bool redLetter) {
  Cursor c(r.payload);
  uint32_t oldNumber = 0;
  if (redLetter) {
    oldNumber = static_cast<uint32_t>(c.Num(4));
    c.Take(10);
  }
  size_t bodyAt = c.Pos();
  c.Take(2);  // UserDTLNO
  c.Take(c.Num(1));
  c.Take(c.Num(2));
  c.Take(10 + 20 + 20 + 20);
  uint64_t lineCount = c.Num(1);
  if (HasExtendedPart(d)) c.Take(kExtBytes);
  c.Take(lineCount * kLineBytes);
  if (!c.Ok() || lineCount == 0) return Reply::Er(kErrBadRequest);
  std::string body = r.payload.substr(bodyAt, c.Pos() - bodyAt);
  if (redLetter) {
    // The red-letter request closes with a CRC over all before it.
    size_t crcAt = c.Pos();
    uint64_t crc = c.Num(2);
    if (!c.Ok() || c.Left() != 0 ||
        crc != base::text::Crc16(reinterpret_cast<const uint8_t*>(r.payload.data()), crcAt)) {
      return Reply::Er(kErrBadRequest);
    }
  } else if (c.Left() > 1) {
    return Reply::Er(kErrBadRequest);
  }
  SimInvoiceFields fields;
  if (!DecodeIssueBody(body, fields)) return Reply::Er(kErrBadRequest);
  if (!CanIssue(d)) return Reply::Er(kErrRollUsedUp);

  // The invoice's amount is what its lines come to after their discounts.
  uint64_t amount = 0, discount = 0;
  for (const SimFieldBytes& line : fields.lines) {
    amount += FieldNumber(line, "ItemMoney");
    discount += FieldNumber(line, "Discount");
  }
  amount = discount < amount ? amount - discount : 0;
  // The single-invoice limit binds what is issued; a red-letter invoice
  // takes back what its original issued.
  if (!redLetter && amount > d.invMoney) return Reply::Er(kErrOverSingleLimit);
  uint8_t taxItem = static_cast<uint8_t>(FieldNumber(fields.lines.front(), "TaxItemIndex"));

  SimInvoice& inv = *IssueOnCurrentRoll(d, redLetter ? SimInvoiceKind::RedLetter : SimInvoiceKind::Normal, taxItem,
                                        static_cast<uint32_t>(amount));
  inv.oldNumber = oldNumber;
  inv.body = std::move(body);
  inv.fields = std::move(fields);

  auto [first, second] = SimCheckCode(inv.number, KindByte(inv), inv.amountFen);
  std::string out = d.cardNo;
  out += Padded(d.compNameGbk, 200, '\0');
  out += Padded(d.taxNo, 20, '\0');
  out += Be(first, 4) + Be(second, 4);
  out += BcdDateTime(inv.issuedAt);
  out += Bcd(inv.code);
  out += Be(inv.number, 4);
  return Reply::Ok(out);
}

Reply VoidBlank(const Request& r, SimDevice& d) {
  Cursor c(r.payload);
  uint32_t number = static_cast<uint32_t>(c.Num(4));
  std::string op = c.Take(10);
  if (!c.Ok() || c.Left() != 0) return Reply::Er(kErrBadRequest);
  if (!CanIssue(d)) return Reply::Er(kErrRollUsedUp);
  // Only the next blank number of the roll in use can be voided this way.
  if (number != CurrentRoll(d)->nextNo) return Reply::Er(kErrNoSuchInvoice);
  SimInvoice& inv = *IssueOnCurrentRoll(d, SimInvoiceKind::Void, 1, 0);
  // A voided blank carries only its operator; the other texts are blank.
  inv.fields = SimInvoiceFields{};
  inv.fields.head["UserName"] = op;
  for (const char* text : {"CustomerID", "String9", "String10"}) inv.fields.head[text] = std::string(20, ' ');
  inv.fields.hasExt = HasExtendedPart(d);
  inv.body = EncodeIssueBody(inv.fields);
  d.voidList.push_back({inv.code, inv.number, inv.issuedAt});
  auto [first, second] = SimCheckCode(inv.number, KindByte(inv), 0);
  return Reply::Ok(Be(first, 4) + Be(second, 4) + BcdDateTime(inv.issuedAt));
}

bool CodeAndNumber(const Request& r, std::string& code, uint32_t& number) {
  Cursor c(r.payload);
  code = BcdDigits(c.Take(10));
  number = static_cast<uint32_t>(c.Num(4));
  return c.Ok() && c.Left() == 0;
}

Reply VoidIssued(const Request& r, SimDevice& d) {
  std::string code;
  uint32_t number = 0;
  if (!CodeAndNumber(r, code, number)) return Reply::Er(kErrBadRequest);
  for (SimInvoice& inv : d.taxControl.invoices) {
    if (inv.code == code && inv.number == number && inv.kind == SimInvoiceKind::Normal) {
      inv.kind = SimInvoiceKind::Void;
      d.voidList.push_back({code, number, TakeClockTick(d)});
      return Reply::Ok();
    }
  }
  return Reply::Er(kErrNoSuchInvoice);
}

Reply VoidList(const Request&, SimDevice& d) {
  std::string out = Be(d.voidList.size(), 2);
  for (const SimDevice::VoidEntry& v : d.voidList) out += Bcd(v.code) + Be(v.number, 4) + BcdDateTime(v.at);
  return Reply::Ok(out);
}

Reply MoveVoidPoint(const Request& r, SimDevice& d) {
  std::string code;
  uint32_t number = 0;
  if (!CodeAndNumber(r, code, number)) return Reply::Er(kErrBadRequest);
  for (size_t i = 0; i < d.voidList.size(); ++i) {
    if (d.voidList[i].code == code && d.voidList[i].number == number) {
      d.voidList.erase(d.voidList.begin(), d.voidList.begin() + static_cast<long>(i) + 1);
      return Reply::Ok();
    }
  }
  return Reply::Er(kErrNoSuchInvoice);
}

Reply UsageTotals(const Request&, SimDevice& d) {
  uint32_t normal = 0, red = 0, voids = 0, normalFen = 0, redFen = 0;
  int firstDay = 0, lastDay = 0;
  // The red-letter and void list of 2N + V entries of 9 bytes (number 4,
  // kind 1, fen 4): first the N red-letter and V void invoices as they were
  // issued, then, in the same order, the originals the red-letter ones
  // reverse, each with its own kind and amount.
  std::string kinds, originals;
  for (const SimInvoice& inv : d.taxControl.invoices) {
    if (inv.verified) continue;
    int day = DayKey(inv.issuedAt);
    if (firstDay == 0) firstDay = day;
    lastDay = day;
    // Numbers and amounts binary, as the verification reads them in hex.
    std::string entry = Be(inv.number, 4) + static_cast<char>(KindByte(inv)) + Be(inv.amountFen, 4);
    if (inv.kind == SimInvoiceKind::Normal) {
      ++normal;
      normalFen += inv.amountFen;
    } else if (inv.kind == SimInvoiceKind::RedLetter) {
      ++red;
      redFen += inv.amountFen;
      const SimInvoice* original = FindInvoice(d, inv.code, inv.oldNumber);
      kinds += entry;
      originals += Be(inv.oldNumber, 4) + static_cast<char>(original ? KindByte(*original) : 1) +
                   Be(original ? original->amountFen : 0, 4);
    } else {
      ++voids;
      kinds += entry;
    }
  }
  if (firstDay == 0) return Reply::Er(kErrNoData);
  // What this read reported is what the confirmation of the verification marks.
  d.taxControl.verifyRange = d.taxControl.invoices.size();
  // One entry per roll with numbers used since the last verification, in the
  // order the rolls were taken: its code and the first and the last of them.
  // Two rolls of one code stay two entries; a roll used up before the one in
  // use keeps its own.
  std::string rolls;
  uint16_t rollCount = 0;
  for (const SimRoll& roll : d.taxControl.rolls) {
    uint32_t firstUsed = 0, lastUsed = 0;
    for (const SimInvoice& inv : d.taxControl.invoices) {
      if (inv.verified || inv.code != roll.code || inv.number < roll.beginNo || inv.number > roll.endNo) continue;
      if (firstUsed == 0 || inv.number < firstUsed) firstUsed = inv.number;
      if (inv.number > lastUsed) lastUsed = inv.number;
    }
    if (firstUsed == 0) continue;
    rolls += Bcd(roll.code) + Be(firstUsed, 4) + Be(lastUsed, 4);
    ++rollCount;
  }
  std::string out = Bcd(Digits(firstDay, 8)) + Bcd(Digits(lastDay, 8)) + Be(normal, 4) + Be(red, 2) + Be(voids, 2) +
                    Be(normalFen, 4) + Be(redFen, 4) + Be(rollCount, 2) + rolls;
  return Reply::Ok(out + kinds + originals);
}

// One 37-byte entry per day of the range: day, roll, first and last number,
// the counts and amounts of ordinary and red-letter invoices, four spare bytes.
Reply UseEntries(const Request& r, SimDevice& d) {
  int from = 0, to = 0;
  if (!DateRange(r, from, to)) return Reply::Er(kErrBadRequest);
  const std::vector<SimInvoice>& invoices = d.taxControl.invoices;
  std::string out;
  for (size_t i = 0; i < invoices.size();) {
    int day = DayKey(invoices[i].issuedAt);
    const std::string& code = invoices[i].code;
    uint32_t firstNo = invoices[i].number, lastNo = firstNo;
    uint8_t counts[3] = {0, 0, 0};
    uint32_t fen[2] = {0, 0};
    for (; i < invoices.size() && DayKey(invoices[i].issuedAt) == day && invoices[i].code == code; ++i) {
      const SimInvoice& inv = invoices[i];
      lastNo = inv.number;
      ++counts[KindByte(inv) - 1];
      if (inv.kind != SimInvoiceKind::Void) fen[KindByte(inv) - 1] += inv.amountFen;
    }
    if (day < from || day > to) continue;
    out += Bcd(Digits(day, 8)) + Bcd(code) + Be(firstNo, 4) + Be(lastNo, 4);
    out += std::string(reinterpret_cast<const char*>(counts), 3) + Be(fen[0], 4) + Be(fen[1], 4) + std::string(4, '\0');
  }
  if (out.empty()) return Reply::Er(kErrNoData);
  return Reply::Ok(out);
}

Reply Print(SimDevice& d, auto pick) {
  size_t before = d.printed.size();
  for (const SimInvoice& inv : d.taxControl.invoices) {
    if (pick(inv)) d.printed.push_back(inv.number);
  }
  return d.printed.size() == before ? Reply::Er(kErrNoData) : Reply::Ok();
}

// A print range number: one digit a byte.
bool DigitBytes(std::string_view bytes, uint32_t& value) {
  value = 0;
  for (char c : bytes) {
    if (c < 0 || c > 9) return false;
    value = value * 10 + static_cast<uint32_t>(c);
  }
  return true;
}

}  // namespace

void RegisterIssueHandlers(CollectorSim& sim) {
  sim.On(0x80, [](const Request& r, SimDevice& d) { return Issue(r, d, false); });
  sim.On(0x81, [](const Request& r, SimDevice& d) { return Issue(r, d, true); });
  sim.On(0x82, VoidBlank);
  sim.On(0xBE, VoidIssued);
  sim.On(0xBF, VoidList);
  sim.On(0xC0, MoveVoidPoint);

  sim.On(0x42, [](const Request& r, SimDevice& d) {
    Cursor c(r.payload);
    uint64_t from = c.Num(4), to = c.Num(4);
    std::string code = BcdDigits(c.Take(10));
    if (!c.Ok() || c.Left() != 0) return Reply::Er(kErrBadRequest);
    return Records(d,
                   [&](const SimInvoice& inv) { return inv.code == code && inv.number >= from && inv.number <= to; });
  });
  sim.On(0x43, [](const Request& r, SimDevice& d) {
    int from = 0, to = 0;
    if (!DateRange(r, from, to)) return Reply::Er(kErrBadRequest);
    return Records(d, [&](const SimInvoice& inv) {
      int day = DayKey(inv.issuedAt);
      return day >= from && day <= to;
    });
  });
  sim.On(0xAC,
         [](const Request&, SimDevice& d) { return Records(d, [](const SimInvoice& inv) { return !inv.declared; }); });
  sim.On(0xBB,
         [](const Request&, SimDevice& d) { return Records(d, [](const SimInvoice& inv) { return !inv.verified; }); });
  sim.On(0xB4, [](const Request&, SimDevice& d) {
    size_t n = 0;
    for (const SimInvoice& inv : d.taxControl.invoices) n += inv.declared ? 0 : 1;
    return Reply::Ok(Be(n, 2));
  });
  sim.On(0xB5, UsageTotals);
  sim.On(0x93, UseEntries);
  sim.On(0x68, [](const Request& r, SimDevice& d) {
    uint32_t from = 0, to = 0;
    if (r.payload.size() != 20 || !DigitBytes(r.payload.substr(0, 10), from) || !DigitBytes(r.payload.substr(10), to)) {
      return Reply::Er(kErrBadRequest);
    }
    return Print(d, [&](const SimInvoice& inv) { return inv.number >= from && inv.number <= to; });
  });
  sim.On(0x69, [](const Request& r, SimDevice& d) {
    int from = 0, to = 0;
    if (!DateRange(r, from, to)) return Reply::Er(kErrBadRequest);
    return Print(d, [&](const SimInvoice& inv) {
      int day = DayKey(inv.issuedAt);
      return day >= from && day <= to;
    });
  });
  // The days of the first and the last invoice the collector holds.
  sim.On(0xA6, [](const Request&, SimDevice& d) {
    const std::vector<SimInvoice>& invoices = d.taxControl.invoices;
    if (invoices.empty()) return Reply::Er(kErrNoData);
    return Reply::Ok(BcdDate(invoices.front().issuedAt) + BcdDate(invoices.back().issuedAt));
  });

  sim.On(0x9A, [](const Request& r, SimDevice& d) {
    if (r.payload.size() != 1) return Reply::Er(kErrBadRequest);
    if (d.tradeTypeSet) return Reply::Er(kErrTradeTypeSet);
    d.tradeTypeByte = static_cast<uint8_t>(r.payload[0]);
    d.tradeTypeSet = true;
    return Reply::Ok();
  });
  sim.On(0x9B,
         [](const Request&, SimDevice& d) { return Reply::Ok(std::string(1, static_cast<char>(d.tradeTypeByte))); });
}

}  // namespace k7sim
