/*
 * Turns a simulated device into text and back through one table of fields. StateFields gathers the
 * table from four Append functions, and an entry ties a key to a save and a load function.
 * SaveDeviceText writes a line of key and hex value per entry; LoadDeviceText finds the entry for
 * a line by its key and lets it change the device in place. A member without an entry is not kept,
 * and a key absent from the text leaves the device's present value alone. The file functions wrap
 * these two.
 */
#include "SimState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <type_traits>

#include "text/HexText.h"

namespace k7sim {
namespace {

// Takes decimal digits alone: a sign, a blank or an empty text is refused, while leading zeros
// pass, so "007" is 7. `out` is written on success only.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool ParseSigned(std::string_view text, int64_t& out) {
  bool negative = !text.empty() && text[0] == '-';
  uint64_t v = 0;
  // The bound of 2 to the 62nd holds for both signs, so the negation below stays within int64_t. A
  // lone "-" leaves an empty text and is refused.
  if (!ParseUnsigned(negative ? text.substr(1) : text, uint64_t{1} << 62, v)) return false;
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Field helpers for the families' tables.
StateField BytesField(const char* key, std::string SimDevice::*member) {
  // The member pointer is captured, not a device, so the entry works on whichever device is passed
  // in. Loading accepts any bytes, none included, and checks no length.
  return {key, [member](const SimDevice& d) { return d.*member; },
          [member](SimDevice& d, std::string_view v) {
            d.*member = std::string(v);
            return true;
          }};
}

template <class T>
StateField NumberField(const char* key, T SimDevice::*member) {
  // std::to_string promotes a one-byte member to int, so 7 is written as the digit "7" and not as
  // a control character.
  return {key, [member](const SimDevice& d) { return std::to_string(d.*member); },
          [member](SimDevice& d, std::string_view v) {
            if constexpr (std::is_signed_v<T>) {
              int64_t n = 0;
              if (!ParseSigned(v, n)) return false;
              d.*member = static_cast<T>(n);
            } else {
              uint64_t n = 0;
              // The member's own type sets the limit: a uint8_t takes 255 and refuses 256, so the
              // cast below loses nothing.
              if (!ParseUnsigned(v, std::numeric_limits<T>::max(), n)) return false;
              d.*member = static_cast<T>(n);
            }
            return true;
          }};
}

// Lists in a value: entries separated by ";", their fields by ",". Byte fields
// are hex, so neither separator appears inside a field.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  // An empty text means no entries, not one empty entry. This lets an empty list survive saving
  // and loading.
  if (text.empty()) return parts;
  std::stringstream all{std::string(text)};
  std::string part;
  while (std::getline(all, part, separator)) parts.push_back(part);
  // std::getline yields nothing after a final separator, so the empty last part is added here:
  // "a,b," gives three parts. A record whose last field is empty thus keeps its field count, and a
  // list with a stray ";" at its end gets an empty entry, which the size checks of the record
  // loaders refuse.
  if (text.back() == separator) parts.emplace_back();
  return parts;
}

// Undoes Split for parts that are free of the separator. Nothing is escaped, so a new text field
// in a list must be hex or digits.
std::string Join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : std::string(1, separator)) + parts[i];
  return out;
}

template <class T>
bool ParseInto(std::string_view text, T& out) {
  uint64_t n = 0;
  if (!ParseUnsigned(text, std::numeric_limits<T>::max(), n)) return false;
  out = static_cast<T>(n);
  return true;
}

// Just the two spellings that saving writes are taken; "true" or "01" fails the load.
bool ParseFlag(std::string_view text, bool& out) {
  if (text != "0" && text != "1") return false;
  out = text == "1";
  return true;
}

// Times are whole seconds since 1970, negative before it.
bool ParseTime(std::string_view text, std::chrono::sys_seconds& out) {
  int64_t n = 0;
  if (!ParseSigned(text, n)) return false;
  out = std::chrono::sys_seconds{std::chrono::seconds{n}};
  return true;
}

std::string TimeText(std::chrono::sys_seconds t) { return std::to_string(t.time_since_epoch().count()); }

// The code stays text because a number would lose its leading zeros, and 20 digits can exceed what
// 64 bits hold.
bool ParseDigits(std::string_view text, size_t digits, std::string& out) {
  if (text.size() != digits || base::text::CheckDigitText(text) != 0) return false;
  out = std::string(text);
  return true;
}

// A list of records, each saved and loaded by its own pair of functions;
// `list` reaches the list in a device, const or not.
template <class T, class List>
StateField ListField(const char* key, List list, std::function<std::vector<std::string>(const T&)> save,
                     std::function<bool(const std::vector<std::string>&, T&)> load) {
  return {key,
          [list, save](const SimDevice& d) {
            std::vector<std::string> entries;
            for (const T& item : list(d)) entries.push_back(Join(save(item), ','));
            return Join(entries, ';');
          },
          [list, load](SimDevice& d, std::string_view v) {
            // Entries gather here first, so one bad entry leaves the device's list as it was.
            std::vector<T> items;
            for (const std::string& entry : Split(v, ';')) {
              // A fresh item per entry: what `load` does not set keeps the type's default, and
              // nothing carries over from the entry before.
              T item;
              if (!load(Split(entry, ','), item)) return false;
              items.push_back(std::move(item));
            }
            list(d) = std::move(items);
            return true;
          }};
}

// `auto&` binds to a const device when saving and a plain one when loading. The returned reference
// matters: with a plain `auto` the load would assign to a copy and the device would stay
// unchanged.
constexpr auto Rolls = [](auto& d) -> auto& { return d.taxControl.rolls; };
constexpr auto Invoices = [](auto& d) -> auto& { return d.taxControl.invoices; };
constexpr auto Voids = [](auto& d) -> auto& { return d.voidList; };

}  // namespace

// The order here sets the order of lines in the saved text. Loading goes by key and does not
// depend on it.
std::vector<StateField> StateFields() {
  std::vector<StateField> fields;
  AppendLinkStateFields(fields);
  AppendDeviceStateFields(fields);
  AppendTaxControlStateFields(fields);
  AppendIssueStateFields(fields);
  return fields;
}

void AppendLinkStateFields(std::vector<StateField>& fields) {
  fields.push_back(BytesField("softVersion", &SimDevice::softVersion));
  fields.push_back(NumberField("handshakes", &SimDevice::handshakes));
}

void AppendDeviceStateFields(std::vector<StateField>& fields) {
  // The keys are what a saved file depends on, and they need not match the member: compName keeps
  // compNameGbk. After a key is renamed, lines under the old key are passed over without an error.
  for (auto [key, member] : {
           // The first pair is spelled out to give the list its element type, which the braced
           // pairs then take. All members in the loop must share one type; another type needs its
           // own push_back.
           std::pair{"cardNo", &SimDevice::cardNo},
           {"cardPwd", &SimDevice::cardPwd},
           {"appStartDate", &SimDevice::appStartDate},
           {"appEffectDate", &SimDevice::appEffectDate},
           {"compName", &SimDevice::compNameGbk},
           {"compNo", &SimDevice::compNo},
           {"taxNo", &SimDevice::taxNo},
           {"stationNo", &SimDevice::stationNo},
           {"nextTaxDate", &SimDevice::nextTaxDate},
           {"macNo", &SimDevice::macNo},
           {"makeDate", &SimDevice::makeDate},
           {"macVer", &SimDevice::macVer},
           {"macText", &SimDevice::macText},
           {"macInfo", &SimDevice::macInfo},
           {"multiTradeCode", &SimDevice::multiTradeCode},
           {"cardPin", &SimDevice::cardPin},
       }) {
    fields.push_back(BytesField(key, member));
  }
  // Works like the loop above, with one number type shared by the five members.
  for (auto [key, member] : {
           std::pair{"invMoney", &SimDevice::invMoney},
           {"totalMoney", &SimDevice::totalMoney},
           {"retTolMoney", &SimDevice::retTolMoney},
           {"extMoney1", &SimDevice::extMoney1},
           {"extMoney2", &SimDevice::extMoney2},
       }) {
    fields.push_back(NumberField(key, member));
  }
  fields.push_back(NumberField("reportType", &SimDevice::reportType));
  fields.push_back(NumberField("connType", &SimDevice::connType));
  fields.push_back(NumberField("macStatus", &SimDevice::macStatus));
  fields.push_back(NumberField("clockOffsetSec", &SimDevice::clockOffsetSec));
  // Empty: the clock runs; else the time it is held at.
  fields.push_back({"clockHeldAt",
                    [](const SimDevice& d) { return d.clockHeldAt ? TimeText(*d.clockHeldAt) : std::string(); },
                    [](SimDevice& d, std::string_view v) {
                      if (v.empty()) {
                        d.clockHeldAt.reset();
                        return true;
                      }
                      std::chrono::sys_seconds t;
                      // A time that does not parse fails the load and leaves the clock's present
                      // setting alone.
                      if (!ParseTime(v, t)) return false;
                      d.clockHeldAt = t;
                      return true;
                    }});
  fields.push_back(NumberField("firmwareLoads", &SimDevice::firmwareLoads));

  // Tax items: "index,number,rate,hex name,hex English name" separated by ";".
  fields.push_back({"taxItems",
                    [](const SimDevice& d) {
                      std::string out;
                      for (const SimDevice::TaxItem& t : d.taxItems) {
                        if (!out.empty()) out += ';';
                        out += std::to_string(t.index) + ',' + std::to_string(t.number) + ',' + std::to_string(t.rate) +
                               ',' + base::text::BytesToHex(t.nameGbk) + ',' + base::text::BytesToHex(t.englishName);
                      }
                      return out;
                    },
                    [](SimDevice& d, std::string_view v) {
                      std::vector<SimDevice::TaxItem> items;
                      std::stringstream all{std::string(v)};
                      std::string entry;
                      while (std::getline(all, entry, ';')) {
                        std::vector<std::string> parts;
                        std::stringstream one(entry);
                        std::string part;
                        while (std::getline(one, part, ',')) parts.push_back(part);
                        // An item without an English name ends in a comma, and std::getline drops
                        // the empty part after it: "1,101,300,4142," gives four parts. The fifth
                        // is put back here, before the count is tested.
                        if (parts.size() == 4) parts.emplace_back();
                        uint64_t index = 0, number = 0, rate = 0;
                        SimDevice::TaxItem t;
                        // The count is tested first, and `||` stops there, so parts[4] is not
                        // touched in a shorter entry. The limits match the types cast to below: 8,
                        // 32 and 16 bits.
                        if (parts.size() != 5 || !ParseUnsigned(parts[0], 0xFF, index) ||
                            !ParseUnsigned(parts[1], 0xFFFFFFFF, number) || !ParseUnsigned(parts[2], 0xFFFF, rate) ||
                            !base::text::HexToBytes(parts[3], t.nameGbk) ||
                            !base::text::HexToBytes(parts[4], t.englishName)) {
                          return false;
                        }
                        t.index = static_cast<uint8_t>(index);
                        t.number = static_cast<uint32_t>(number);
                        t.rate = static_cast<uint16_t>(rate);
                        items.push_back(std::move(t));
                      }
                      // The old items are replaced after the whole list has parsed, so a failed
                      // load keeps them.
                      d.taxItems = std::move(items);
                      return true;
                    }});
  // Sub-accounts: decimal numbers separated by ",".
  fields.push_back({"subAccounts",
                    [](const SimDevice& d) {
                      std::string out;
                      for (uint16_t a : d.subAccounts) out += (out.empty() ? "" : ",") + std::to_string(a);
                      return out;
                    },
                    [](SimDevice& d, std::string_view v) {
                      std::vector<uint16_t> accounts;
                      std::stringstream all{std::string(v)};
                      std::string part;
                      // An empty part between two commas is refused as no number, but a comma at
                      // the end goes unnoticed: "0,7," loads as 0 and 7.
                      while (std::getline(all, part, ',')) {
                        uint64_t n = 0;
                        if (!ParseUnsigned(part, 0xFFFF, n)) return false;
                        accounts.push_back(static_cast<uint16_t>(n));
                      }
                      d.subAccounts = std::move(accounts);
                      return true;
                    }});
}

void AppendTaxControlStateFields(std::vector<StateField>& fields) {
  fields.push_back({"registered", [](const SimDevice& d) { return std::string(d.taxControl.registered ? "1" : "0"); },
                    [](SimDevice& d, std::string_view v) { return ParseFlag(v, d.taxControl.registered); }});
  // Registration day as days since 1970; empty when never registered.
  fields.push_back({"registeredOn",
                    [](const SimDevice& d) {
                      const auto& on = d.taxControl.registeredOn;
                      return on ? std::to_string(on->time_since_epoch().count()) : std::string();
                    },
                    [](SimDevice& d, std::string_view v) {
                      // Empty has to be caught before parsing, since "0" is a real day, the first
                      // of January 1970.
                      if (v.empty()) {
                        d.taxControl.registeredOn.reset();
                        return true;
                      }
                      int64_t n = 0;
                      if (!ParseSigned(v, n)) return false;
                      d.taxControl.registeredOn = SimDay{std::chrono::days{n}};
                      return true;
                    }});
  // Rolls: "code,first,last,roll bytes,property,trade type,started,next,uploaded to".
  fields.push_back(ListField<SimRoll>(
      "rolls", Rolls,
      [](const SimRoll& r) {
        // The order must match the indexes p[0] to p[8] in the load function below. A field added
        // here also needs the new count there, and a file with the old count is then refused.
        return std::vector<std::string>{r.code,
                                        std::to_string(r.beginNo),
                                        std::to_string(r.endNo),
                                        std::to_string(r.mac),
                                        std::to_string(r.property),
                                        std::to_string(r.tradeType),
                                        r.started ? "1" : "0",
                                        std::to_string(r.nextNo),
                                        std::to_string(r.uploadedTo)};
      },
      [](const std::vector<std::string>& p, SimRoll& r) {
        // The count comes first so that the indexes exist, and the comparison of first and last
        // number comes last because both must be parsed by then. A roll of one number, such as 5
        // to 5, is allowed. On failure `r` may be half filled; ListField drops it.
        return p.size() == 9 && ParseDigits(p[0], 20, r.code) && ParseInto(p[1], r.beginNo) &&
               ParseInto(p[2], r.endNo) && ParseInto(p[3], r.mac) && ParseInto(p[4], r.property) &&
               ParseInto(p[5], r.tradeType) && ParseFlag(p[6], r.started) && ParseInto(p[7], r.nextNo) &&
               ParseInto(p[8], r.uploadedTo) && r.beginNo <= r.endNo;
      }));
  // The index of the roll in use among the rolls; empty when none is.
  fields.push_back({"currentRoll",
                    [](const SimDevice& d) {
                      const auto& at = d.taxControl.currentRoll;
                      return at ? std::to_string(*at) : std::string();
                    },
                    [](SimDevice& d, std::string_view v) {
                      // The first roll has index 0, so having no roll in use needs a text of its
                      // own.
                      if (v.empty()) {
                        d.taxControl.currentRoll.reset();
                        return true;
                      }
                      size_t at = 0;
                      // Whether a roll with this index exists is left to LoadDeviceText, as the
                      // rolls may not be loaded yet.
                      if (!ParseInto(v, at)) return false;
                      d.taxControl.currentRoll = at;
                      return true;
                    }});
  // Invoices: "code,number,issued at,kind,tax item,amount,original number,
  // trade type,hex body,declared,verified".
  fields.push_back(ListField<SimInvoice>(
      "invoices", Invoices,
      [](const SimInvoice& i) {
        // The decoded `fields` are not saved, since the body holds the same request and they can
        // be rebuilt from it.
        return std::vector<std::string>{i.code,
                                        std::to_string(i.number),
                                        TimeText(i.issuedAt),
                                        std::to_string(static_cast<int>(i.kind)),
                                        std::to_string(i.taxItem),
                                        std::to_string(i.amountFen),
                                        std::to_string(i.oldNumber),
                                        std::to_string(i.tradeType),
                                        base::text::BytesToHex(i.body),
                                        i.declared ? "1" : "0",
                                        i.verified ? "1" : "0"};
      },
      [](const std::vector<std::string>& p, SimInvoice& i) {
        uint8_t kind = 0;
        // The kind is checked as a number, 1 to 3, before it becomes an enum value, so a loaded
        // invoice has no kind outside that range.
        bool ok = p.size() == 11 && ParseDigits(p[0], 20, i.code) && ParseInto(p[1], i.number) &&
                  ParseTime(p[2], i.issuedAt) && ParseInto(p[3], kind) && kind >= 1 && kind <= 3 &&
                  ParseInto(p[4], i.taxItem) && ParseInto(p[5], i.amountFen) && ParseInto(p[6], i.oldNumber) &&
                  ParseInto(p[7], i.tradeType) && base::text::HexToBytes(p[8], i.body) && ParseFlag(p[9], i.declared) &&
                  ParseFlag(p[10], i.verified);
        i.kind = static_cast<SimInvoiceKind>(kind);
        // The kept request is decoded again; a body that is no request
        // reads back with empty fields.
        i.fields = SimInvoiceFields{};
        // The result is ignored on purpose of the rule above: DecodeIssueBody writes to `fields`
        // only when it succeeds, so a refused body leaves them empty and does not fail the load.
        if (ok) DecodeIssueBody(i.body, i.fields);
        return ok;
      }));
}

void AppendIssueStateFields(std::vector<StateField>& fields) {
  fields.push_back(NumberField("tradeType", &SimDevice::tradeTypeByte));
  // Kept apart from the number because 0 is itself a trade type and cannot stand for one not set.
  fields.push_back({"tradeTypeSet", [](const SimDevice& d) { return std::string(d.tradeTypeSet ? "1" : "0"); },
                    [](SimDevice& d, std::string_view v) { return ParseFlag(v, d.tradeTypeSet); }});
  // Voids not yet past the void point: "code,number,at".
  fields.push_back(ListField<SimDevice::VoidEntry>(
      "voidList", Voids,
      [](const SimDevice::VoidEntry& v) {
        return std::vector<std::string>{v.code, std::to_string(v.number), TimeText(v.at)};
      },
      [](const std::vector<std::string>& p, SimDevice::VoidEntry& v) {
        // As with rolls and invoices, the code must be exactly 20 digits, and the order follows
        // the save function above.
        return p.size() == 3 && ParseDigits(p[0], 20, v.code) && ParseInto(p[1], v.number) && ParseTime(p[2], v.at);
      }));
}

std::string SaveDeviceText(const SimDevice& device) {
  std::string out;
  for (const StateField& f : StateFields()) {
    out += f.key;
    out += '=';
    // Hex keeps a newline or "=" inside a value from breaking the line format. A handshake count
    // of 12 is saved as "handshakes=3132". Names within a list are already hex and get encoded a
    // second time here.
    out += base::text::BytesToHex(f.save(device));
    out += '\n';
  }
  return out;
}

// Lines take effect one by one, so when this returns false the earlier ones have already changed
// the device, and the caller should not go on with it.
bool LoadDeviceText(std::string_view text, SimDevice& device) {
  std::vector<StateField> fields = StateFields();
  std::stringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    // A line without "=" is skipped, blank lines included.
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    for (const StateField& f : fields) {
      // An unknown key matches no entry and is ignored. If a key appears twice, the later line
      // wins, because loading replaces the former value.
      if (key != f.key) continue;
      std::string value;
      if (!base::text::HexToBytes(std::string_view(line).substr(eq + 1), value) || !f.load(device, value)) return false;
    }
  }
  // Every handler indexes the rolls with the roll in use.
  const SimTaxControlState& s = device.taxControl;
  // Tested after the last line so that currentRoll may stand before or after the rolls. With two
  // rolls the indexes 0 and 1 pass and 2 is refused; with no rolls only an empty currentRoll
  // passes.
  return !s.currentRoll || *s.currentRoll < s.rolls.size();
}

bool SaveDeviceFile(const SimDevice& device, const std::string& path) {
  // The new text goes to a file beside the target, so a write that fails midway leaves the old
  // state file whole. The same directory also keeps the rename within one file system.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << SaveDeviceText(device);
    // Flushing pushes buffered bytes out now, so that a write error shows in the test below. A
    // file that could not be opened fails the same test.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  // Runs after the block above has closed the stream, and puts the finished file in the place of
  // an existing one.
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

bool LoadDeviceFile(const std::string& path, SimDevice& device) {
  std::error_code ec;
  // No file yet counts as success: the device keeps the state it came with, which is how a first
  // run starts.
  if (!std::filesystem::exists(path, ec)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadDeviceText(text, device);
}

}  // namespace k7sim
