// The collector's side of the device and card data, self-test, card,
// firmware and data-transfer commands.

#include <ctime>

#include "CollectorSim.h"
#include "SimBytes.h"

namespace k7sim {
namespace {

// Decimal digits as packed BCD, two a byte.
// Packed BCD back to digits; false when a nibble is no decimal digit.
bool BcdDigits(std::string_view bytes, std::string& digits) {
  // On a refusal the digits read before the bad byte stay in the output, so callers must look at
  // the result first. 0x25 gives "25"; 0x2A is refused.
  digits.clear();
  for (char c : bytes) {
    // The cast keeps bytes from 0x80 up positive; a signed char would shift down to a negative
    // nibble.
    int hi = static_cast<uint8_t>(c) >> 4, lo = static_cast<uint8_t>(c) & 0x0F;
    if (hi > 9 || lo > 9) return false;
    digits += static_cast<char>('0' + hi);
    digits += static_cast<char>('0' + lo);
  }
  return true;
}

// Writes the value with its highest byte first: 1700 in two bytes is 06 A4. Bits above the width
// are dropped.
std::string Number(uint64_t value, size_t widthBytes) {
  std::string out;
  for (size_t i = widthBytes; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A text field: the bytes, then NUL bytes up to the width; cut at the width.
std::string TextField(std::string_view text, size_t widthBytes) {
  std::string out(text.substr(0, widthBytes));
  out.resize(widthBytes, '\0');
  return out;
}

// Reads base ten, so "08" is 8. std::stoi throws on text that is no number, so callers check the
// length and run BcdDigits first.
int Num(std::string_view digits, size_t pos, size_t len) { return std::stoi(std::string(digits.substr(pos, len))); }

// Splits the time as UTC. SetClock goes back with timegm, so a time that is set reads back
// unchanged whatever the host's time zone.
std::tm CollectorClock(const SimDevice& d) {
  std::time_t t = static_cast<std::time_t>(CollectorNow(d).time_since_epoch().count());
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return tm;
}

std::string ClockDigits(const std::tm& tm, const char* format) {
  // The longest format used here gives 14 digits. A new one must stay below 32 characters, because
  // strftime leaves the buffer undefined when the text does not fit.
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Sets the clock to a civil date-time; false when it is none.
bool SetClock(SimDevice& d, int year, int month, int day, int hour, int minute, int second) {
  // Checked before timegm, which would quietly turn hour 25 into 01:00 of the next day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm writes the corrected date back into tm: 30 February 2009 becomes 2 March, so the day no
  // longer matches and the clock is left alone.
  std::time_t t = ::timegm(&tm);
  if (tm.tm_mday != day) return false;  // timegm moved an impossible day on
  SetCollectorClock(d, std::chrono::sys_seconds{std::chrono::seconds{static_cast<int64_t>(t)}});
  return true;
}

// Bytes 0-272 of both user records.
std::string UserHead(const SimDevice& d) {
  // 233 of the 273 bytes get their width here. The other 40 are the card, company and station
  // texts and the BCD dates, added as they are; one of the wrong length would shift all that
  // follows.
  std::string out = d.cardNo + d.cardPwd + Bcd(d.appStartDate) + Bcd(d.appEffectDate);
  out += TextField(d.compNameGbk, 200);
  out += d.compNo;
  out += TextField(d.taxNo, 20);
  out += d.stationNo;
  out += static_cast<char>(d.reportType);
  out += Bcd(d.nextTaxDate);
  out += Number(d.invMoney, 4) + Number(d.totalMoney, 4) + Number(d.retTolMoney, 4);
  return out;
}

// Builds the block on first use and keeps it in the device, so later reads agree and its period
// does not move with the clock. A block stored by command 0x21 is returned as it came.
const std::string& MacInfoBlock(SimDevice& d) {
  if (d.macInfo.empty()) {
    std::tm now = CollectorClock(d);
    // The period runs from the first of the month to the end of today: on 3 January 2008 it is
    // 20080101000000 to 20080103235959.
    std::string begin = ClockDigits(now, "%Y%m01000000");
    std::string machine = d.macNo + Bcd(d.makeDate) + TextField(d.macVer, 18) + TextField(d.softVersion, 8);
    // Padding to 308 fixes the place of the trade code: the 24 bytes put in front make it byte 332
    // of the block, which is hex character 665 counted from one.
    machine.resize(308, '\0');
    machine += Bcd(d.multiTradeCode);  // characters 665-672 of the block's hex
    machine.resize(320, '\0');
    // The flags are added as single chars, so the zero one really adds a byte; a "\x00" literal
    // would add nothing.
    d.macInfo = d.cardNo + '\x01' + Bcd(begin) + Bcd(ClockDigits(now, "%Y%m%d235959")) + '\x00' + machine;
  }
  return d.macInfo;
}

Reply Ok() { return Reply::Ok(); }
// The collector refuses a card command when no card is powered in it.
constexpr uint32_t kErrNoCard = 0x00B80000;
// Transfers that were not announced by their preparing command.
constexpr uint32_t kErrNotPrepared = 0x00AE0000;

// Card status words.
const std::string kSwOk("\x90\x00", 2);
// In ISO 7816 the low digit of 63 Cx is the number of tries left. It stays 2 here, as wrong PINs
// are not counted.
const std::string kSwWrongPin("\x63\xC2", 2);
const std::string kSwUnknownIns("\x6D\x00", 2);

Reply Apdu(const Request& r, SimDevice& d) {
  // A direction byte (DA to the user card, DB to the fiscal card), then the
  // command: CLA INS P1 P2 [Lc data] [Le].
  const std::string& p = r.payload;
  // Malformed requests are refused before the card's power is looked at, and only commands that
  // pass both checks are recorded.
  if (p.size() < 5 || (static_cast<uint8_t>(p[0]) != 0xDA && static_cast<uint8_t>(p[0]) != 0xDB)) return BadRequest();
  if (!d.cardPowered) return Reply::Er(kErrNoCard);
  d.apdusReceived.push_back(p);
  uint8_t ins = static_cast<uint8_t>(p[2]);
  // Byte 5 is Lc and the data starts at byte 6. DA 00 20 00 00 03 31 32 33 gives "123". In a
  // six-byte request byte 5 can only be Le, so the body is empty; an Lc past the end is cut by
  // substr.
  std::string body = p.size() > 6 ? p.substr(6, static_cast<uint8_t>(p[5])) : std::string();
  // Only the instruction decides the answer; the direction byte makes no difference. The challenge
  // is a fixed value, so runs can be repeated.
  switch (ins) {
    case 0xA4:
      return Reply::Ok(kSwOk);  // select
    case 0x20:
      return Reply::Ok(body == d.cardPin ? kSwOk : kSwWrongPin);  // verify
    case 0x84:
      return Reply::Ok(std::string("\x5A\xC3\x0F\x96\x11\x22\x33\x44", 8) + kSwOk);  // challenge
    default:
      return Reply::Ok(kSwUnknownIns);
  }
}

struct Entry {
  uint8_t cmd;
  Handler handler;
};

std::vector<Entry> DeviceEntries() {
  // Ten commands below share this handler and one counter, so the count tells how many tests ran
  // but not which.
  Handler countTest = [](const Request&, SimDevice& d) {
    ++d.selfTests;
    return Ok();
  };
  return {
      {0x60,
       [](const Request&, SimDevice& d) {
         std::string out = UserHead(d) + d.macNo + Bcd(ClockDigits(CollectorClock(d), "%y%m%d%H%M"));
         return Reply::Ok(out);
       }},
      {0x83,
       [](const Request&, SimDevice& d) {
         std::string out = UserHead(d) + Number(d.extMoney1, 4);
         // The record is 277 bytes long, or 281 with this second amount.
         if (d.userInfoHasExtMoney2) out += Number(d.extMoney2, 4);
         return Reply::Ok(out);
       }},
      {0x37,
       [](const Request&, SimDevice& d) {
         return Reply::Ok(d.macNo + Bcd(d.makeDate) + TextField(d.macVer, 18) + TextField(d.macText, 18));
       }},
      {0x39,
       [](const Request&, SimDevice& d) {
         // One count byte, then 47 bytes an item (1 + 4 + 2 + 20 + 20), so two items make 95
         // bytes. The count has room for 255 items.
         std::string out(1, static_cast<char>(d.taxItems.size()));
         for (const SimDevice::TaxItem& t : d.taxItems) {
           out += static_cast<char>(t.index);
           out += Number(t.number, 4) + Number(t.rate, 2);
           out += TextField(t.nameGbk, 20) + TextField(t.englishName, 20);
         }
         return Reply::Ok(out);
       }},
      {0x87,
       [](const Request&, SimDevice& d) { return Reply::Ok(Bcd(ClockDigits(CollectorClock(d), "%Y%m%d%H%M%S"))); }},
      {0x6D,
       [](const Request& r, SimDevice& d) {
         std::string t;
         // Six BCD bytes are the twelve digits YYMMDDhhmmss, with years from 2000 to 2099. The
         // length is checked first because Num reads up to digit 12.
         if (r.payload.size() != 6 || !BcdDigits(r.payload, t)) return BadRequest();
         bool ok =
             SetClock(d, 2000 + Num(t, 0, 2), Num(t, 2, 2), Num(t, 4, 2), Num(t, 6, 2), Num(t, 8, 2), Num(t, 10, 2));
         return ok ? Ok() : BadRequest();
       }},
      {0x3B,
       [](const Request& r, SimDevice& d) {
         std::string t;
         if (r.payload.size() != 3 || !BcdDigits(r.payload, t)) return BadRequest();
         // Only a time is sent, so the date is taken from the collector's present clock.
         std::tm now = CollectorClock(d);
         bool ok =
             SetClock(d, now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, Num(t, 0, 2), Num(t, 2, 2), Num(t, 4, 2));
         return ok ? Ok() : BadRequest();
       }},
      {0x4A,
       [](const Request&, SimDevice& d) {
         // Ten bytes: the version's four digits, then the machine number.
         std::string version = d.softVersion;
         // Brings the version to exactly four digits for two BCD bytes: "12" becomes "1200", and
         // longer texts are cut.
         version.resize(4, '0');
         return Reply::Ok(Bcd(version) + TextField(d.macNo, 8));
       }},
      {0x41, [](const Request&, SimDevice& d) { return Reply::Ok(std::string(1, static_cast<char>(d.macStatus))); }},
      {0x90,
       [](const Request&, SimDevice& d) {
         std::string out = Number(d.subAccounts.size(), 2);
         for (uint16_t a : d.subAccounts) out += Number(a, 2);
         return Reply::Ok(out);
       }},
      {0x99, [](const Request&, SimDevice& d) { return Reply::Ok(std::string(1, static_cast<char>(d.userCardFci))); }},
      {0xB8, [](const Request&, SimDevice& d) { return Reply::Ok(std::string(1, static_cast<char>(d.connType))); }},
      {0xB7,
       [](const Request& r, SimDevice& d) {
         if (r.payload.size() != 1) return BadRequest();
         d.connType = static_cast<uint8_t>(r.payload[0]);
         return Ok();
       }},
      {0x20, [](const Request&, SimDevice& d) { return Reply::Ok(MacInfoBlock(d)); }},
      {0x21,
       [](const Request& r, SimDevice& d) {
         // Card number, flags and period at least; the machine data may vary.
         if (r.payload.size() < 24) return BadRequest();
         // At 24 bytes or more the block is never empty, so MacInfoBlock will not build its own
         // over it.
         d.macInfo = r.payload;
         return Reply::Ok(d.macNo);
       }},
      {0x22,
       [](const Request& r, SimDevice& d) {
         // Reads one 16-byte row of the machine information block.
         if (r.payload.empty()) return BadRequest();
         size_t row = static_cast<uint8_t>(r.payload[0]);
         const std::string& block = MacInfoBlock(d);
         // A last row may be short: a block of 43 bytes gives 16, 16 and 11 bytes for rows 0 to 2,
         // and row 3 is refused.
         if (row * 16 >= block.size()) return BadRequest();
         return Reply::Ok(block.substr(row * 16, 16));
       }},
      {0x65, countTest},
      {0x6E, countTest},
      {0x6F, countTest},
      {0x70, countTest},
      {0x72, countTest},
      {0x9C, countTest},
      {0x9D, countTest},
      {0x9E, countTest},
      {0x9F, countTest},
      {0xAD, countTest},
      {0x71,
       [](const Request&, SimDevice& d) {
         std::string out;
         // Negative values go out in two's complement, so -1 is FF FF FF FF.
         for (int32_t v : d.flash) out += Number(static_cast<uint32_t>(v), 4);
         return Reply::Ok(out);
       }},
      {0xA0, [](const Request&, SimDevice& d) { return Reply::Ok(d.testReport); }},
      {0xA3, Apdu},
      {0xA4,
       [](const Request&, SimDevice& d) {
         // Apdu answers kErrNoCard until this or command 0xA2 has set the flag; 0xA5 clears it
         // again.
         d.cardPowered = true;
         return Ok();
       }},
      {0xA5,
       [](const Request&, SimDevice& d) {
         d.cardPowered = false;
         return Ok();
       }},
      {0xAE,
       [](const Request&, SimDevice& d) {
         // Allows one transfer by 0xAF and drops the image of the last one.
         d.firmwarePrepared = true;
         d.firmwareImage.clear();
         return Ok();
       }},
      {0xAF,
       [](const Request& r, SimDevice& d) {
         if (!d.firmwarePrepared) return Reply::Er(kErrNotPrepared);
         if (r.payload.empty()) return BadRequest();
         // Cleared only after the payload check, so an empty transfer can be sent again without
         // preparing anew, while a second image needs a new 0xAE.
         d.firmwarePrepared = false;
         d.firmwareImage = r.payload;
         ++d.firmwareLoads;
         return Ok();
       }},
      {0xB0,
       [](const Request&, SimDevice& d) {
         ++d.dataImports;
         return Ok();
       }},
      {0xB1,
       [](const Request&, SimDevice& d) {
         ++d.dataExports;
         return Ok();
       }},
      {0xC2,
       [](const Request&, SimDevice& d) {
         // The same pairing as for the firmware: 0xC2 allows a single 0xC3.
         d.charLibraryPrepared = true;
         d.charLibrary.clear();
         return Ok();
       }},
      {0xC3,
       [](const Request& r, SimDevice& d) {
         if (!d.charLibraryPrepared) return Reply::Er(kErrNotPrepared);
         if (r.payload.empty()) return BadRequest();
         d.charLibraryPrepared = false;
         d.charLibrary = r.payload;
         return Ok();
       }},
  };
}

}  // namespace

// Call this after the handlers for the temporary registration and the roll deletion are
// registered: HandlerFor is asked once, here, and the lambdas keep copies of what it returned.
void RegisterDeviceHandlers(CollectorSim& sim) {
  for (Entry& e : DeviceEntries()) sim.On(e.cmd, std::move(e.handler));

  // 0xA2 also serves the temporary registration, and 0xBA the deletion of a
  // roll (18 payload bytes): a handler registered for them before stays in
  // charge of its own requests.
  Handler earlierA2 = sim.HandlerFor(0xA2);
  sim.On(0xA2, [earlierA2](const Request& r, SimDevice& d) {
    if (earlierA2) {
      // The earlier handler runs first. Its refusal is passed on and the card stays as it was;
      // after a success its payload is dropped and the card's answer to reset is sent instead.
      Reply registration = earlierA2(r, d);
      if (!registration.ok) return registration;
    }
    d.cardPowered = true;
    return Reply::Ok(d.cardAtr);
  });
  Handler earlierBA = sim.HandlerFor(0xBA);
  sim.On(0xBA, [earlierBA](const Request& r, SimDevice& d) {
    // Any other length counts as a self-test, and so do 18 bytes when no earlier handler was
    // found.
    if (earlierBA && r.payload.size() == 18) return earlierBA(r, d);
    ++d.selfTests;
    return Ok();
  });
}

}  // namespace k7sim
