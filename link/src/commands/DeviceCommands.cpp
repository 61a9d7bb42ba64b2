#include "commands/DeviceCommands.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "commands/FieldCodec.h"
#include "text/HexText.h"
#include "K7K8LinkStatus.h"

using base::time::DecodeDate;
using base::time::DecodeTime;
using base::time::IsValidDate;

namespace k7cmd {
namespace {

enum class DeviceFieldKind {
  Raw,          // hex digits as they came
  Text,         // NUL bytes dropped
  TrimmedText,  // NUL bytes dropped, blanks trimmed
  Number,       // big-endian, as a decimal text
  Date,         // YYYYMMDD
  DateOrZero,   // YYYYMMDD, 0 when it does not form a date
  Clock,        // YYMMDDhhmm
};

// One field of a record's answer layout: its kind, width and the member it
// fills (a text member, or a date member for the date kinds).
template <class R>
struct FieldLayout {
  DeviceFieldKind kind;
  size_t widthBytes;
  std::string R::*text = nullptr;
  TDateTime R::*date = nullptr;
};

template <class R>
constexpr FieldLayout<R> TextAt(DeviceFieldKind kind, size_t widthBytes, std::string R::*member) {
  return {kind, widthBytes, member, nullptr};
}

template <class R>
constexpr FieldLayout<R> DateAt(DeviceFieldKind kind, size_t widthBytes, TDateTime R::*member) {
  return {kind, widthBytes, nullptr, member};
}

int FailureOf(const AnswerReader& reader) { return reader.TextFailed() ? k7link::kNoAnswer : k7link::kBadAnswer; }

// Reads the fields in order into `out`; the first that does not decode ends
// the run with its failure code, leaving the fields before it filled.
template <class R>
int DecodeFields(AnswerReader& reader, std::span<const FieldLayout<R>> layout, R& out) {
  for (const FieldLayout<R>& f : layout) {
    std::string text;
    TDateTime date = 0;
    switch (f.kind) {
      case DeviceFieldKind::Raw:
        text = reader.Hex(f.widthBytes);
        break;
      case DeviceFieldKind::Text:
        text = reader.Text(f.widthBytes);
        break;
      case DeviceFieldKind::TrimmedText:
        text = base::text::TrimBlanks(reader.Text(f.widthBytes));
        break;
      case DeviceFieldKind::Number:
        text = reader.NumberText(f.widthBytes);
        break;
      case DeviceFieldKind::Date:
        date = reader.BcdDate();
        break;
      case DeviceFieldKind::Clock:
        date = reader.BcdClock();
        break;
      case DeviceFieldKind::DateOrZero: {
        std::string digits = reader.Hex(f.widthBytes);
        if (!reader.Ok()) break;
        AnswerReader one(digits);
        date = one.BcdDate();
        if (!one.Ok()) date = 0;
        break;
      }
    }
    if (!reader.Ok()) return FailureOf(reader);
    if (f.text) out.*(f.text) = std::move(text);
    if (f.date) out.*(f.date) = date;
  }
  return 0;
}

using K = DeviceFieldKind;

// The card and taxpayer fields that both user records share: bytes 0-272.
// `names` says whether the two name fields are trimmed.
template <class R>
constexpr std::array<FieldLayout<R>, 13> UserFields(DeviceFieldKind names) {
  return {{
      TextAt<R>(K::Raw, 8, &R::CardNo),
      TextAt<R>(K::Raw, 8, &R::CardPwd),
      DateAt<R>(K::Date, 4, &R::AppStartDate),
      DateAt<R>(K::Date, 4, &R::AppEffectDate),
      TextAt<R>(names, 200, &R::CompName),
      TextAt<R>(K::Raw, 8, &R::CompNo),
      TextAt<R>(names, 20, &R::TaxNo),
      TextAt<R>(K::Raw, 4, &R::StationNo),
      TextAt<R>(K::Number, 1, &R::ReportType),
      DateAt<R>(K::Date, 4, &R::NextTaxDate),
      TextAt<R>(K::Number, 4, &R::InvMoney),
      TextAt<R>(K::Number, 4, &R::TotalMoney),
      TextAt<R>(K::Number, 4, &R::RetTolMoney),
  }};
}

// 286 bytes: the login record trims the names.
constexpr auto kUserMacTimeHead = UserFields<TUserMacTime>(K::TrimmedText);
const FieldLayout<TUserMacTime> kUserMacTimeTail[] = {
    TextAt<TUserMacTime>(K::Raw, 8, &TUserMacTime::MacNo),
    DateAt<TUserMacTime>(K::Clock, 5, &TUserMacTime::MacTime),
};

// 277 bytes, then ExtMoney2 when the collector sends it (281 bytes). The
// taxpayer table stores the names with their blanks.
constexpr auto kCurrUserInfoHead = UserFields<TCurrentUserInfo>(K::Text);
const FieldLayout<TCurrentUserInfo> kCurrUserInfoExt1[] = {
    TextAt<TCurrentUserInfo>(K::Number, 4, &TCurrentUserInfo::ExtMoney1),
};
const FieldLayout<TCurrentUserInfo> kCurrUserInfoExt2[] = {
    TextAt<TCurrentUserInfo>(K::Number, 4, &TCurrentUserInfo::ExtMoney2),
};

// 48 bytes.
const FieldLayout<TMacData> kMacDataLayout[] = {
    TextAt<TMacData>(K::Raw, 8, &TMacData::MacNo),
    DateAt<TMacData>(K::DateOrZero, 4, &TMacData::MakeDate),
    TextAt<TMacData>(K::Text, 18, &TMacData::MacVer),
    TextAt<TMacData>(K::Text, 18, &TMacData::MacText),
};

// One 47-byte tax item entry; the rate is handled on its own (filled to four
// digits).
const FieldLayout<TTaxItemDTL> kTaxItemHead[] = {
    TextAt<TTaxItemDTL>(K::Raw, 1, &TTaxItemDTL::TaxItemIndex),
    TextAt<TTaxItemDTL>(K::Raw, 4, &TTaxItemDTL::TaxItemNO),
};
const FieldLayout<TTaxItemDTL> kTaxItemNames[] = {
    TextAt<TTaxItemDTL>(K::Text, 20, &TTaxItemDTL::ItemCName),
    TextAt<TTaxItemDTL>(K::Text, 20, &TTaxItemDTL::ItemEName),
};

// The storage figures, in field order, 4 bytes each.
int32_t TFlashUsage::*const kFlashFields[] = {
    &TFlashUsage::DtlUse, &TFlashUsage::DtlSize, &TFlashUsage::InvUse, &TFlashUsage::InvSize,
    &TFlashUsage::DayUse, &TFlashUsage::DaySize, &TFlashUsage::RepUse, &TFlashUsage::RepSize,
};

std::string TwoDigits(int value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", value % 100);
  return buf;
}

}  // namespace

bool IsHexText(std::string_view hex) {
  if (hex.size() % 2 != 0) return false;
  for (char c : hex) {
    if (!base::text::IsHexDigit(c)) return false;
  }
  return true;
}

bool BuildDateTimePayload(TDateTime value, std::string& payloadHex) {
  if (!std::isfinite(value)) return false;
  int y, mo, d, h, mi, s;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s);
  if (!IsValidDate(y, mo, d)) return false;
  payloadHex = TwoDigits(y) + TwoDigits(mo) + TwoDigits(d) + TwoDigits(h) + TwoDigits(mi) + TwoDigits(s);
  return true;
}

std::string BuildConnTypePayload(int connType) { return base::text::UIntHex(static_cast<uint8_t>(connType & 0xFF), 2); }

bool BuildReadMacDataPayload(int index, std::string_view a, std::string_view b, std::string& payloadHex) {
  if (index < 0 || index > 0xFF || !IsHexText(a) || !IsHexText(b)) return false;
  payloadHex = base::text::UIntHex(static_cast<uint64_t>(index), 2);
  payloadHex.append(a);
  payloadHex.append(b);
  return true;
}

int DecodeUserMacTime(std::string_view dataHex, TUserMacTime& out) {
  AnswerReader reader(dataHex);
  if (int rc = DecodeFields<TUserMacTime>(reader, kUserMacTimeHead, out); rc != 0) return rc;
  return DecodeFields<TUserMacTime>(reader, kUserMacTimeTail, out);
}

int DecodeCurrUserInfo(std::string_view dataHex, TCurrentUserInfo& out) {
  AnswerReader reader(dataHex);
  if (int rc = DecodeFields<TCurrentUserInfo>(reader, kCurrUserInfoHead, out); rc != 0) return rc;
  if (int rc = DecodeFields<TCurrentUserInfo>(reader, kCurrUserInfoExt1, out); rc != 0) return rc;
  // Older collectors end after ExtMoney1; the caller's value then stays.
  if (reader.BytesLeft() < 4) return 0;
  return DecodeFields<TCurrentUserInfo>(reader, kCurrUserInfoExt2, out);
}

int DecodeMacData(std::string_view dataHex, TMacData& out) {
  AnswerReader reader(dataHex);
  return DecodeFields<TMacData>(reader, kMacDataLayout, out);
}

int DecodeTaxItems(std::string_view dataHex, TTaxItem& out) {
  AnswerReader reader(dataHex);
  uint64_t count = reader.Number(1);
  if (!reader.Ok()) return k7link::kBadAnswer;
  out.Count = std::to_string(count);
  out.Items.assign(count, TTaxItemDTL{});
  for (size_t i = 0; i < count; ++i) {
    // The answer has room for 20 entries; a larger count cannot be honoured.
    if (i >= kMaxTaxItems) return k7link::kBadAnswer;
    TTaxItemDTL& item = out.Items[i];
    if (int rc = DecodeFields<TTaxItemDTL>(reader, kTaxItemHead, item); rc != 0) return rc;
    uint64_t rate = reader.Number(2);
    if (!reader.Ok()) return k7link::kBadAnswer;
    item.TaxRate = base::text::PadStr(std::to_string(rate), "0", "L", 4);
    if (int rc = DecodeFields<TTaxItemDTL>(reader, kTaxItemNames, item); rc != 0) return rc;
  }
  return 0;
}

int DecodeUserDetail(std::string_view dataHex, TUserDetail& out) {
  AnswerReader reader(dataHex);
  uint64_t count = reader.Number(2);
  if (!reader.Ok()) return k7link::kBadAnswer;
  out.Count = static_cast<int32_t>(count);
  if (count == 0) return 0;
  out.Items.assign(count, std::string());
  for (std::string& item : out.Items) {
    item = reader.NumberText(2);
    if (!reader.Ok()) return k7link::kBadAnswer;
  }
  return 0;
}

int DecodeFlashUsage(std::string_view dataHex, TFlashUsage& out) {
  AnswerReader reader(dataHex);
  for (int32_t TFlashUsage::*field : kFlashFields) {
    // The collector's figures are signed: FF FF FF FF is -1.
    uint32_t bits = static_cast<uint32_t>(reader.Number(4));
    if (!reader.Ok()) return k7link::kBadAnswer;
    out.*field = static_cast<int32_t>(bits);
  }
  return 0;
}

int DecodeDateTime(std::string_view dataHex, TDateTime& out) {
  AnswerReader reader(dataHex);
  TDateTime value = reader.BcdDateTime();
  if (!reader.Ok()) return k7link::kBadAnswer;
  out = value;
  return 0;
}

int DecodeDecimalByte(std::string_view dataHex, int& out) {
  AnswerReader reader(dataHex);
  std::string digits = reader.Hex(1);
  if (!reader.Ok() || base::text::CheckDigitText(digits) != 0) return k7link::kBadAnswer;
  out = (digits[0] - '0') * 10 + (digits[1] - '0');
  return 0;
}

int DecodeByte(std::string_view dataHex, int& out) {
  AnswerReader reader(dataHex);
  uint64_t value = reader.Number(1);
  if (!reader.Ok()) return k7link::kBadAnswer;
  out = static_cast<int>(value);
  return 0;
}

int DecodeLeadingHex(std::string_view dataHex, size_t bytes, std::string& out) {
  AnswerReader reader(dataHex);
  std::string digits = reader.Hex(bytes);
  if (!reader.Ok()) return k7link::kBadAnswer;
  out = std::move(digits);
  return 0;
}

}  // namespace k7cmd
