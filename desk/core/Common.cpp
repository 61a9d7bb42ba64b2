#include "core/Common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Platform.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "wire/PortMap.h"

namespace desk {
namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Width in bytes of the character that starts at `i`.
size_t CharWidth(std::string_view s, size_t i) {
  if (IsGbkLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
      IsGbkTrail(static_cast<unsigned char>(s[i + 1]))) {
    return 2;
  }
  return 1;
}

// The largest character boundary of `s` at or before `count`.
size_t BoundaryAtOrBefore(std::string_view s, size_t count) {
  size_t i = 0;
  while (i < s.size()) {
    size_t next = i + CharWidth(s, i);
    if (next > count) break;
    i = next;
  }
  return i;
}

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Amount words are assembled in UTF-8, where a search for "零零" can only
// match whole characters, and turned into GBK once at the end.
const char* const kDigitChars[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

void ReplaceFirst(std::string& s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string UnitFor(int digit, size_t k, const std::string& r) {
  if (digit == 0) return "";
  static const char* const kLow[] = {"拾", "佰", "仟", "万"};
  if (k >= 2 && k <= 5) return kLow[k - 2];
  if (k >= 6 && k <= 8) return std::string(kLow[k - 6]) + (Contains(r, "万") ? "" : "万");
  if (k >= 10 && k <= 13) return kLow[k - 10];
  return "";
}

std::string MoneyWordsUtf8(double amount) {
  char fixed[64];
  std::snprintf(fixed, sizeof fixed, "%.2f", std::fabs(amount));
  // The shortest form of the two-decimal text: trailing zeros and a bare point go.
  std::string text = fixed;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  size_t point = text.find('.');
  const std::string integer = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);

  std::string r;
  for (size_t k = 1; k <= integer.size(); ++k) {
    const int d = integer[integer.size() - k] - '0';
    if (d == 0 && k == integer.size()) r = "零";
    r = std::string(kDigitChars[d]) + UnitFor(d, k, r) + r;
    if (k == 9) r.insert(std::string_view(kDigitChars[d]).size(), "亿");
  }
  while (Contains(r, "零零")) ReplaceFirst(r, "零零", "零");
  const std::string zero = "零";
  if (r.size() >= zero.size() && r.compare(r.size() - zero.size(), zero.size(), zero) == 0) {
    r.erase(r.size() - zero.size());
  }
  ReplaceFirst(r, "零亿", "亿");
  if (fraction.empty()) {
    r += "元整";
  } else {
    r += std::string("元") + kDigitChars[fraction[0] - '0'] + "角";
    if (fraction.size() > 1) r += std::string(kDigitChars[fraction[1] - '0']) + "分";
  }
  const std::string yuan = "元";
  if (r.compare(0, yuan.size(), yuan) == 0) r.erase(0, yuan.size());
  const std::string trimmed = k7text::TrimBlanks(r);
  if (trimmed == "整" || trimmed == "元整") r.clear();
  return r;
}

// Increments a string of decimal digits by one; "99" becomes "100".
void IncrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

bool IsWholeDBCS(std::string_view Text) {
  // A lead byte at the very end starts a character that the next byte would
  // finish, so a cut there splits it.
  size_t i = 0;
  while (i < Text.size()) {
    if (i + 1 == Text.size() && IsGbkLead(static_cast<unsigned char>(Text[i]))) return false;
    i += CharWidth(Text, i);
  }
  return true;
}

void TakeHeadDBCS(int Count, std::string& S, std::string& Head) {
  const size_t count = Count > 0 ? static_cast<size_t>(Count) : 0;
  size_t cut = count >= S.size() ? S.size() : count;
  // A cut through a character takes its second byte along.
  if (cut < S.size() && BoundaryAtOrBefore(S, cut) != cut) cut = std::min(cut + 1, S.size());
  Head = S.substr(0, cut);
  S.erase(0, cut);
}

void TakeHeadWithin(int Count, std::string& S, std::string& Head) {
  const size_t count = Count > 0 ? static_cast<size_t>(Count) : 0;
  const size_t cut = count >= S.size() ? S.size() : BoundaryAtOrBefore(S, count);
  Head = S.substr(0, cut);
  S.erase(0, cut);
}

void TakeHeadDBCS2(std::string& S, int Count, std::string& Head) { TakeHeadDBCS(Count, S, Head); }

void MoneyToChinese(std::string& Result, double Amount, const IssuingInvoice& invoice) {
  MoneyToChinese(Result, Amount, invoice.RedInvoiceMode);
}

void MoneyToChinese(std::string& Result, double Amount, bool isRedLetter) {
  // A value that is no number has no words; its digits would index nothing.
  std::string words = std::isfinite(Amount) ? MoneyWordsUtf8(Amount) : "";
  if (isRedLetter) words = "(退)" + words;
  Result = k7text::Gbk(words);
}

double RoundHalfUp(int8_t Digits, double X) {
  if (X == 0 || !std::isfinite(X)) return X;
  const int decimals = -static_cast<int>(Digits);
  // The shortest text that reads back as X, in plain notation: its digits are
  // the value the operator typed or the program computed.
  char text[1200];
  auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(X), std::chars_format::fixed);
  if (ec != std::errc()) return X;
  std::string_view written(text, static_cast<size_t>(end - text));
  size_t point = written.find('.');
  std::string digits(written.substr(0, point));
  if (point != std::string_view::npos) digits += written.substr(point + 1);
  const long long integerDigits = static_cast<long long>(point == std::string_view::npos ? written.size() : point);
  const long long keep = integerDigits + decimals;
  if (keep >= static_cast<long long>(digits.size())) return X;
  std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : "";
  const char firstDropped = keep >= 0 ? digits[static_cast<size_t>(keep)] : '0';
  if (firstDropped >= '5') IncrementDigits(kept);
  if (kept.empty()) kept = "0";
  const std::string rounded = kept + "e" + std::to_string(-decimals);
  const double magnitude = std::strtod(rounded.c_str(), nullptr);
  return X < 0 ? -magnitude : magnitude;
}

int64_t YuanToFen(double yuan) { return std::llround(RoundHalfUp(-2, yuan) * 100.0); }

void Group4Digits(const std::string& Code, std::string& Out) {
  const std::string filled = k7text::PadStr(Code, "0", "L", 20).substr(0, 20);
  Out.clear();
  for (size_t i = 0; i < filled.size(); i += 4) {
    if (i > 0) Out += ' ';
    Out += filled.substr(i, 4);
  }
}

int XorCheckHex(std::string_view Hex, uint16_t N, uint8_t& X) {
  X = 0;
  const std::string_view digits = UpToNul(Hex);
  if (N == 0 || digits.size() != 2u * N) return 1;
  std::string bytes;
  if (!k7text::HexToBytes(digits, bytes)) return 2;
  uint8_t x = 0;
  for (char b : bytes) x ^= static_cast<uint8_t>(b);
  X = x;
  return 0;
}

int HexToText(std::string_view Hex, std::string& Text) {
  const std::string_view digits = UpToNul(Hex);
  if (digits.empty() || digits.size() % 2 != 0) return -3;
  std::string bytes;
  if (!k7text::HexToBytes(digits, bytes)) return 2;
  bytes.erase(0, bytes.find_first_not_of('\0'));
  Text = std::move(bytes);
  return 0;
}

bool PingHost(const std::string& Host, int tcpPort) {
  Platform& platform = CurrentPlatform();
  const EchoReply reply = platform.Echo(Host, tcpPort, kReachTimeoutMs);
  if (!reply.isAnswered || reply.fromAddress.empty() || reply.fromAddress == "0.0.0.0") return false;
  const std::vector<std::string> local = platform.LocalIPv4Addresses();
  return std::find(local.begin(), local.end(), reply.fromAddress) == local.end();
}

std::vector<std::string> GetLocalIPs() { return CurrentPlatform().LocalIPv4Addresses(); }

bool ListSerialPorts(std::vector<std::string>& List) {
  std::vector<std::string> names;
  if (!CurrentPlatform().UsbSerialTtyNames(names)) return false;
  std::vector<int> ports;
  for (const std::string& name : names) {
    int port = k7wire::PortForSerialDevice("/dev/" + name);
    if (port > 0) ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  for (int port : ports) List.push_back("COM" + std::to_string(port));
  return true;
}

void GetOSName() {}

bool StubTrue(int& /*Flag*/) { return true; }

bool StubTrueEmpty(std::string& Text, int& Count) {
  Text.clear();
  Count = 0;
  return true;
}

bool StubFalse(const std::string& /*Code*/, const std::string& /*Number*/) { return false; }

}  // namespace desk
