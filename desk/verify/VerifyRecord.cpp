#include "verify/VerifyRecord.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>

#include "core/TradeTypeProfile.h"
#include "time/DateTime.h"
#include "taxserver/DetailRecord.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

constexpr size_t kRollChars = 36;
constexpr size_t kEntryChars = 18;
constexpr uint64_t kMax4Bytes = 0xFFFFFFFF;
constexpr uint64_t kMax3Bytes = 0xFFFFFF;

bool ParseHexNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseCount(const std::string& text, int64_t& value) {
  const std::string t = base::text::TrimBlanks(text);
  if (t.empty()) {
    value = 0;
    return true;
  }
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size() && value >= 0;
}

std::string Decimal8(uint64_t value) { return base::text::PadStr(std::to_string(value), "0", "L", 8); }

std::string IsoDate(TDateTime value) {
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(value, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// The quantity of a stored line as the frame carries it: its decimals and
// the scaled whole number.
bool ScaledQuantity(const std::string& text, uint64_t& decimals, uint64_t& scaled) {
  std::string t = base::text::TrimBlanks(text);
  if (!t.empty() && t[0] == '-') t.erase(0, 1);
  const size_t dot = t.find('.');
  std::string digits;
  if (dot == std::string::npos) {
    decimals = 2;
    digits = t + "00";
  } else {
    decimals = t.size() - dot - 1;
    digits = t.substr(0, dot) + t.substr(dot + 1);
  }
  if (digits.empty() || !base::text::IsAllDigits(digits) || decimals > 0xFF) return false;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), scaled);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// One entry of the red-letter and void list: number, kind, fen.
struct RedVoidEntry {
  uint64_t number = 0;
  int kind = 0;
  uint64_t fen = 0;
};

bool ReadRedVoidEntry(std::string_view entry, RedVoidEntry& out) {
  uint64_t kind = 0;
  if (!ParseHexNumber(entry.substr(0, 8), out.number) || !ParseHexNumber(entry.substr(8, 2), kind) ||
      !ParseHexNumber(entry.substr(10, 8), out.fen)) {
    return false;
  }
  out.kind = static_cast<int>(kind);
  return true;
}

// True when `entries` are exactly `reds` red-letter and `voids` void ones.
bool HoldsRedVoidCounts(const std::vector<RedVoidEntry>& entries, int64_t reds, int64_t voids) {
  int64_t r = 0, v = 0;
  for (const RedVoidEntry& e : entries) {
    if (e.kind == 2)
      ++r;
    else if (e.kind == 3)
      ++v;
    else
      return false;
  }
  return r == reds && v == voids;
}

}  // namespace

bool BuildVerifyRecord(const TInvTotData& data, VerifyRecord& record, std::string& error) {
  VerifyRecord out;
  int64_t rolls = 0;
  if (!ParseCount(data.InvoiceNum, out.row.InvoiceNum) || !ParseCount(data.RetreatNum, out.row.RetreatNum) ||
      !ParseCount(data.InvalidNum, out.row.InvalidNum) || !ParseCount(data.RollCount, rolls) ||
      !ParseCount(data.InvoiceMoney, out.row.InvoiceMoneyFen) ||
      !ParseCount(data.RetreatMoney, out.row.RetreatMoneyFen)) {
    error = base::text::Gbk("验旧数据的张数或金额不是数字");
    return false;
  }
  const int64_t kinds = out.row.RetreatNum + out.row.InvalidNum;
  if (data.EndNo.size() < static_cast<size_t>(rolls) * kRollChars || rolls > 100000) {
    error = base::text::Gbk("验旧数据的发票卷列表短于其卷数");
    return false;
  }
  if (data.BeginNo.size() < static_cast<size_t>(kinds) * kEntryChars || kinds > 100000) {
    error = base::text::Gbk("验旧数据的红字及废票列表短于其张数");
    return false;
  }
  const std::string endDate = IsoDate(data.EndDate);
  out.row.Begin_Date = IsoDate(data.BeginDate);
  out.row.End_Date = endDate;
  out.row.AllInvInfo = data.EndNo.substr(0, kRollChars);

  // The list holds 2N + V entries: the N red-letter and V void invoices
  // and the N originals of the red-letter ones. Its first N + V entries are
  // the red-letter and void ones; a list that does not start with them (the
  // originals first) gives them by their kinds instead.
  std::vector<RedVoidEntry> all;
  for (size_t at = 0; at + kEntryChars <= data.BeginNo.size(); at += kEntryChars) {
    RedVoidEntry e;
    if (!ReadRedVoidEntry(std::string_view(data.BeginNo).substr(at, kEntryChars), e)) {
      error = base::text::Gbk("验旧数据的红字及废票列表不是十六进制数");
      return false;
    }
    all.push_back(e);
  }
  const size_t wanted = static_cast<size_t>(kinds);
  std::vector<RedVoidEntry> picked(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(wanted));
  if (!HoldsRedVoidCounts(picked, out.row.RetreatNum, out.row.InvalidNum)) {
    picked.clear();
    for (const RedVoidEntry& e : all) {
      if (e.kind == 2 || e.kind == 3) picked.push_back(e);
    }
    if (!HoldsRedVoidCounts(picked, out.row.RetreatNum, out.row.InvalidNum)) {
      error = base::text::Gbk("验旧数据的红字及废票列表与其张数不符");
      return false;
    }
  }
  for (const RedVoidEntry& e : picked) {
    out.entries.push_back(
        {static_cast<int64_t>(out.entries.size()), endDate, Decimal8(e.number), e.kind, static_cast<int64_t>(e.fen)});
  }

  for (int64_t i = 0; i < rolls; ++i) {
    const std::string_view roll = std::string_view(data.EndNo).substr(static_cast<size_t>(i) * kRollChars, kRollChars);
    uint64_t first = 0, last = 0;
    if (!ParseHexNumber(roll.substr(20, 8), first) || !ParseHexNumber(roll.substr(28, 8), last)) {
      error = base::text::Gbk("验旧数据的发票卷列表不是十六进制数");
      return false;
    }
    out.noticeRolls += std::string(roll.substr(0, 20)) + Decimal8(first) + Decimal8(last);
    out.row.InvInfo += Decimal8(first) + "-" + Decimal8(last) + base::text::Gbk("、 ");
  }
  record = std::move(out);
  return true;
}

void NumberTexts(const std::vector<TmpInvInfoRow>& byNumber, std::string& redText, std::string& voidText) {
  redText.clear();
  voidText.clear();
  const std::string sep = base::text::Gbk("、 ");
  for (const TmpInvInfoRow& r : byNumber) {
    if (r.Inv_Type == 2) redText += r.Inv_Info + sep;
    if (r.Inv_Type == 3) voidText += r.Inv_Info + sep;
  }
}

std::string VerifyKindText(int tradeType, bool isBackupSheet) {
  const TradeTypeProfile& profile = TradeTypeProfileOf(tradeType);
  if (isBackupSheet && profile.backupSheetKindUtf8 != nullptr) return base::text::Gbk(profile.backupSheetKindUtf8);
  return base::text::Gbk(profile.verifyKindUtf8);
}

bool PackDateTimeHex(const std::string& isoDateTime, std::string& hex8) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (std::sscanf(isoDateTime.c_str(), "%4d-%2d-%2d %2d:%2d", &y, &mo, &d, &h, &mi) < 3) return false;
  TDateTime check = 0;
  if (!base::time::EncodeDateTime(y, mo, d, h, mi, 0, check) || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
  const uint32_t packed = static_cast<uint32_t>(y % 100) << 20 | static_cast<uint32_t>(mo) << 16 |
                          static_cast<uint32_t>(d) << 11 | static_cast<uint32_t>(h) << 6 | static_cast<uint32_t>(mi);
  hex8 = base::text::UIntHex(packed, 8);
  return true;
}

bool CheckCodeToHex(const std::string& checkCode, std::string& hex16, std::string& error) {
  std::string digits;
  for (char c : checkCode) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() != 20) {
    error = "Check_Code \"" + checkCode + "\" has not 20 digits";
    return false;
  }
  const uint64_t first = std::strtoull(digits.substr(0, 10).c_str(), nullptr, 10);
  const uint64_t last = std::strtoull(digits.substr(10).c_str(), nullptr, 10);
  if (first > kMax4Bytes || last > kMax4Bytes) {
    error = "Check_Code \"" + checkCode + "\" does not fit its two 4-byte halves";
    return false;
  }
  hex16 = base::text::UIntHex(first, 8) + base::text::UIntHex(last, 8);
  return true;
}

bool BuildBackupFrame(const BackupInvoice& invoice, std::string& frameHex, std::string& error) {
  const std::string name = invoice.Inv_No + " " + std::to_string(invoice.Invoice_NO);
  auto fail = [&](const std::string& what) {
    error = "invoice " + name + ": " + what;
    return false;
  };
  TInvPrtData d;
  if (!PackDateTimeHex(invoice.Invoice_Date, d.InvTimeHex)) return fail("Invoice_Date is no time");
  d.InvKind = std::to_string(invoice.Invoice_Type);
  d.InvNo = std::to_string(invoice.Invoice_NO);
  d.InvMoney = std::to_string(std::llabs(invoice.Invoice_MoneyFen));
  std::string what;
  if (!CheckCodeToHex(invoice.Check_Code, d.CheckCodeHex, what)) return fail(what);
  const std::string old = base::text::TrimBlanks(invoice.Old_Inv_No);
  d.OldInvNo = old.empty() ? "0" : old;
  d.InvCode = base::text::TrimBlanks(invoice.Inv_No);
  d.Customer = base::text::TrimBlanks(invoice.Customer);
  d.CustomerHex = base::text::BytesToHex(d.Customer.substr(0, 200));
  std::string user = base::text::TrimBlanks(invoice.UserName).substr(0, 10);
  user.resize(10, ' ');
  d.UserNameHex = base::text::BytesToHex(user);
  d.LineCount = std::to_string(invoice.lines.size());
  d.TradeType = "0";
  // The record writes its lines from the last to the first; handing them
  // over reversed sends them in their stored order.
  for (auto it = invoice.lines.rbegin(); it != invoice.lines.rend(); ++it) {
    TInvoiceDTL line;
    const std::string itemName = base::text::TrimBlanks(it->ItemCName);
    line.ItemName = itemName.empty() ? base::text::Gbk("名称") : itemName;
    uint64_t decimals = 0, scaled = 0;
    if (!ScaledQuantity(it->Item_Num, decimals, scaled) || scaled > kMax3Bytes) {
      return fail("the quantity \"" + it->Item_Num + "\" does not fit its 3-byte field");
    }
    line.NumDec = std::to_string(decimals);
    line.ItemNum = std::to_string(scaled);
    line.ItemPrice = std::to_string(std::llabs(it->Item_PriceFen));
    line.ItemMoney = std::to_string(std::llabs(it->Item_MoneyFen));
    line.TaxItemIndex =
        base::text::TrimBlanks(it->ItemTaxIndex).empty() ? "0" : base::text::TrimBlanks(it->ItemTaxIndex);
    line.ProductNo = it->Product_No;
    d.Lines.push_back(line);
  }
  return BuildDetailFrame(d, {}, {}, frameHex, error, DetailExtension::None);
}

std::vector<BackupInvoice> OnePerNumber(const std::vector<BackupInvoice>& invoices) {
  std::vector<BackupInvoice> out;
  for (const BackupInvoice& inv : invoices) {
    const std::string code = base::text::TrimBlanks(inv.Inv_No);
    auto same = std::find_if(out.begin(), out.end(), [&](const BackupInvoice& o) {
      return o.Invoice_NO == inv.Invoice_NO && base::text::TrimBlanks(o.Inv_No) == code;
    });
    if (same == out.end()) {
      out.push_back(inv);
    } else if (inv.Invoice_Type == 3) {
      *same = inv;
    }
  }
  return out;
}

TInvTotData BuildBackupInvTotal(const std::vector<BackupInvoice>& invoices, TDateTime begin, TDateTime end) {
  int64_t normal = 0, red = 0, voids = 0, normalFen = 0, redFen = 0, rollCount = 0;
  std::string redList, voidList, rolls;
  std::string rollCode;
  int64_t rollFirst = 0, rollLast = 0;
  bool hasRoll = false;
  auto closeRoll = [&] {
    if (!hasRoll) return;
    rolls += rollCode + base::text::UIntHex(static_cast<uint64_t>(rollFirst), 8) +
             base::text::UIntHex(static_cast<uint64_t>(rollLast), 8);
    ++rollCount;
  };
  for (const BackupInvoice& inv : invoices) {
    const int64_t fen = std::llabs(inv.Invoice_MoneyFen);
    const std::string number = base::text::UIntHex(static_cast<uint64_t>(inv.Invoice_NO), 8);
    if (inv.Invoice_Type == 1) {
      ++normal;
      normalFen += fen;
    } else if (inv.Invoice_Type == 2) {
      ++red;
      redFen += fen;
      redList += number + "02" + base::text::UIntHex(static_cast<uint64_t>(fen), 8);
    } else if (inv.Invoice_Type == 3) {
      ++voids;
      voidList += number + "03" + "00000000";
    }
    const std::string code = base::text::PadStr(base::text::TrimBlanks(inv.Inv_No), "0", "L", 20);
    if (hasRoll && code == rollCode && inv.Invoice_NO == rollLast + 1) {
      rollLast = inv.Invoice_NO;
      continue;
    }
    closeRoll();
    hasRoll = true;
    rollCode = code;
    rollFirst = rollLast = inv.Invoice_NO;
  }
  closeRoll();
  TInvTotData t;
  t.BeginDate = begin;
  t.EndDate = end;
  t.InvoiceNum = std::to_string(normal);
  t.RetreatNum = std::to_string(red);
  t.InvalidNum = std::to_string(voids);
  t.InvoiceMoney = std::to_string(normalFen);
  t.RetreatMoney = std::to_string(redFen);
  t.RollCount = std::to_string(rollCount);
  t.EndNo = rolls;
  t.BeginNo = redList + voidList;
  return t;
}

}  // namespace desk
