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
  if (!ParseUnsigned(negative ? text.substr(1) : text, uint64_t{1} << 62, v)) return false;
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Field helpers for the families' tables.
StateField BytesField(const char* key, std::string SimDevice::*member) {
  return {key, [member](const SimDevice& d) { return d.*member; },
          [member](SimDevice& d, std::string_view v) {
            d.*member = std::string(v);
            return true;
          }};
}

template <class T>
StateField NumberField(const char* key, T SimDevice::*member) {
  return {key, [member](const SimDevice& d) { return std::to_string(d.*member); },
          [member](SimDevice& d, std::string_view v) {
            if constexpr (std::is_signed_v<T>) {
              int64_t n = 0;
              if (!ParseSigned(v, n)) return false;
              d.*member = static_cast<T>(n);
            } else {
              uint64_t n = 0;
              if (!ParseUnsigned(v, std::numeric_limits<T>::max(), n)) return false;
              d.*member = static_cast<T>(n);
            }
            return true;
          }};
}

}  // namespace

std::vector<StateField> StateFields() {
  std::vector<StateField> fields;
  AppendLinkStateFields(fields);
  AppendDeviceStateFields(fields);
  return fields;
}

void AppendLinkStateFields(std::vector<StateField>& fields) {
  fields.push_back(BytesField("softVersion", &SimDevice::softVersion));
  fields.push_back(NumberField("handshakes", &SimDevice::handshakes));
}

void AppendDeviceStateFields(std::vector<StateField>& fields) {
  for (auto [key, member] : {
           std::pair{"cardNo", &SimDevice::cardNo}, {"cardPwd", &SimDevice::cardPwd},
           {"appStartDate", &SimDevice::appStartDate}, {"appEffectDate", &SimDevice::appEffectDate},
           {"compName", &SimDevice::compNameGbk}, {"compNo", &SimDevice::compNo}, {"taxNo", &SimDevice::taxNo},
           {"stationNo", &SimDevice::stationNo}, {"nextTaxDate", &SimDevice::nextTaxDate},
           {"macNo", &SimDevice::macNo}, {"makeDate", &SimDevice::makeDate}, {"macVer", &SimDevice::macVer},
           {"macText", &SimDevice::macText}, {"macInfo", &SimDevice::macInfo},
           {"multiTradeCode", &SimDevice::multiTradeCode}, {"cardPin", &SimDevice::cardPin},
       }) {
    fields.push_back(BytesField(key, member));
  }
  for (auto [key, member] : {
           std::pair{"invMoney", &SimDevice::invMoney}, {"totalMoney", &SimDevice::totalMoney},
           {"retTolMoney", &SimDevice::retTolMoney}, {"extMoney1", &SimDevice::extMoney1},
           {"extMoney2", &SimDevice::extMoney2},
       }) {
    fields.push_back(NumberField(key, member));
  }
  fields.push_back(NumberField("reportType", &SimDevice::reportType));
  fields.push_back(NumberField("connType", &SimDevice::connType));
  fields.push_back(NumberField("macStatus", &SimDevice::macStatus));
  fields.push_back(NumberField("clockOffsetSec", &SimDevice::clockOffsetSec));
  fields.push_back(NumberField("firmwareLoads", &SimDevice::firmwareLoads));

  // Tax items: "index,number,rate,hex name,hex English name" separated by ";".
  fields.push_back({"taxItems",
                    [](const SimDevice& d) {
                      std::string out;
                      for (const SimDevice::TaxItem& t : d.taxItems) {
                        if (!out.empty()) out += ';';
                        out += std::to_string(t.index) + ',' + std::to_string(t.number) + ',' + std::to_string(t.rate) +
                               ',' + k7text::BytesToHex(t.nameGbk) + ',' + k7text::BytesToHex(t.englishName);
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
                        if (parts.size() == 4) parts.emplace_back();
                        uint64_t index = 0, number = 0, rate = 0;
                        SimDevice::TaxItem t;
                        if (parts.size() != 5 || !ParseUnsigned(parts[0], 0xFF, index) ||
                            !ParseUnsigned(parts[1], 0xFFFFFFFF, number) || !ParseUnsigned(parts[2], 0xFFFF, rate) ||
                            !k7text::HexToBytes(parts[3], t.nameGbk) || !k7text::HexToBytes(parts[4], t.englishName)) {
                          return false;
                        }
                        t.index = static_cast<uint8_t>(index);
                        t.number = static_cast<uint32_t>(number);
                        t.rate = static_cast<uint16_t>(rate);
                        items.push_back(std::move(t));
                      }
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
                      while (std::getline(all, part, ',')) {
                        uint64_t n = 0;
                        if (!ParseUnsigned(part, 0xFFFF, n)) return false;
                        accounts.push_back(static_cast<uint16_t>(n));
                      }
                      d.subAccounts = std::move(accounts);
                      return true;
                    }});
}

std::string SaveDeviceText(const SimDevice& device) {
  std::string out;
  for (const StateField& f : StateFields()) {
    out += f.key;
    out += '=';
    out += k7text::BytesToHex(f.save(device));
    out += '\n';
  }
  return out;
}

bool LoadDeviceText(std::string_view text, SimDevice& device) {
  std::vector<StateField> fields = StateFields();
  std::stringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    for (const StateField& f : fields) {
      if (key != f.key) continue;
      std::string value;
      if (!k7text::HexToBytes(std::string_view(line).substr(eq + 1), value) || !f.load(device, value)) return false;
    }
  }
  return true;
}

bool SaveDeviceFile(const SimDevice& device, const std::string& path) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << SaveDeviceText(device);
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

bool LoadDeviceFile(const std::string& path, SimDevice& device) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadDeviceText(text, device);
}

}  // namespace k7sim
