/*
 * Decides what the roll and download dialogs start with and whether their input is accepted,
 * working on plain values without reaching for a store or a device. The checks hand back an error
 * text for the caller to show, and ReadWhole is the parser beneath the number checks.
 * CheckNetRanges runs CheckNetRowEnd on its first row before it compares the two entries.
 */
#include "session/RollDialogRules.h"

#include <cstdlib>

#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

using base::text::Gbk;

// Nineteen digits are the limit because 9999999999999999999 still fits in 64 unsigned bits, while
// twenty digits may not. On refusal value is left untouched, so callers preset it with their
// fallback.
bool ReadWhole(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19 || !base::text::IsAllDigits(text)) return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool PadWhole(std::string& text, int width) {
  if (text.empty()) return true;
  uint64_t value = 0;
  if (!ReadWhole(text, value)) return false;
  text = base::text::PadStr(text, "0", "L", width);
  return true;
}

namespace {

uint64_t WholeOrZero(const std::string& text) {
  uint64_t value = 0;
  return ReadWhole(base::text::TrimBlanks(text), value) ? value : 0;
}

}  // namespace

RangePreset PresetRange(const RangePresetInput& in) {
  RangePreset out;
  out.infoText = in.isSurrender ? Gbk("确认要将该段发票缴销么？缴销后将不能使用！")
                                : Gbk("更换新机，请确认发票开始号码输入正确！如有疑问，请联系客服人员！");
  out.isInfoVisible = in.isSurrender || in.isRestored;
  out.beginNo = in.row.Inv_Begin_NO;
  // The bounds are compared as text, which matches number order only while all three have the same
  // width, as with 8-digit padding.
  if (in.isSurrender && in.isCurrentLoaded && in.currentNo >= in.row.Inv_Begin_NO &&
      in.currentNo <= in.row.Inv_End_NO) {
    out.beginNo = in.currentNo;
  }
  out.endNo = in.row.Inv_End_NO;
  if (in.isRestored && in.hasNewestInvoice) {
    if (in.hasHoldingRoll && (WholeOrZero(in.holdingRoll.Inv_End_NO) != WholeOrZero(in.row.Inv_End_NO) ||
                              in.holdingRoll.Invoice_NO != in.row.Invoice_NO)) {
      out.beginNo = "0";
      out.endNo = "0";
      out.isRefused = true;
      return out;
    }
    const uint64_t newest = WholeOrZero(in.newestNo);
    // The restored range continues after the newest backup invoice: with a roll from 00000101 to
    // 00000150 and newest 120, it begins at 00000121. With newest 150 it begins at 00000151, which
    // CheckRangeOrder rejects against the end 00000150.
    if (WholeOrZero(in.row.Inv_End_NO) >= newest && WholeOrZero(in.row.Inv_Begin_NO) <= newest) {
      out.beginNo = base::text::PadStr(std::to_string(newest + 1), "0", "L", 8);
    }
    out.endNo = in.row.Inv_End_NO;
  }
  return out;
}

std::string CheckRangeOrder(const std::string& beginNo, const std::string& endNo) {
  uint64_t first = 0, last = 0;
  // Text that is no number was refused when its edit was left; read as 0 here.
  ReadWhole(beginNo, first);
  ReadWhole(endNo, last);
  return first > last ? Gbk("开始票号不能大于结束票号") : std::string();
}

std::string CheckRollCount(const std::string& text, bool isCodeVisible, int& count) {
  uint64_t value = 0;
  // An empty count is refused like a count of 0.
  if (!ReadWhole(text, value) || value == 0) return Gbk("卷数必须大于1！");
  if (isCodeVisible && value > 100) return Gbk("卷数不能超过100！");
  count = static_cast<int>(value);
  return {};
}

std::string CheckReportInput(const std::string& pin, int64_t startDay, int64_t endDay) {
  if (pin.size() != 8) return Gbk("用户PIN长度必须是8位！");
  if (endDay < startDay) return Gbk("截止日期不能小于开始日期！");
  return {};
}

std::string CheckReportEndDay(int64_t endDay, int64_t collectorDay) {
  return endDay > collectorDay ? Gbk("截止日期不能大于当前日期！") : std::string();
}

std::string CheckNetRowEnd(NetRangeRow& row) {
  if (row.code.empty()) return {};
  // The eighth character of the code selects the kind: '1' and '2' need a last number, and a
  // shorter code is handled like the kinds without one.
  const char kind = row.code.size() >= 8 ? row.code[7] : '\0';
  if (row.beginNo.empty()) {
    row.endNo.clear();
    return {};
  }
  if (kind != '1' && kind != '2') {
    row.endNo = "00000000";
    return {};
  }
  if (row.endNo.empty() || row.endNo == "00000000") return Gbk("请输入正确的发票结束号码.");
  uint64_t first = 0, last = 0;
  if (!ReadWhole(row.beginNo, first) || !ReadWhole(row.endNo, last)) {
    return Gbk("请检查输入的发票开始号码及结束号码是否有效！");
  }
  row.endNo = base::text::PadStr(std::to_string(last), "0", "L", 8);
  if (first > last) return Gbk("发票开始号码不能大于发票结束号码！");
  return {};
}

std::string CheckNetRanges(NetRangeRow row1, const NetRangeRow& confirm, std::vector<NetRangeRow>& ranges) {
  ranges.clear();
  if (!row1.code.empty()) {
    if (std::string error = CheckNetRowEnd(row1); !error.empty()) return error;
  }
  if (!row1.beginNo.empty()) {
    NetRangeRow entered{base::text::TrimBlanks(row1.code), base::text::TrimBlanks(row1.beginNo),
                        base::text::TrimBlanks(row1.endNo)};
    // row1 is a copy whose last number CheckNetRowEnd may have rewritten, for example 150 to
    // 00000150, so confirm must already carry the 8-digit form to match.
    if (entered.code != base::text::TrimBlanks(confirm.code) ||
        entered.beginNo != base::text::TrimBlanks(confirm.beginNo) ||
        entered.endNo != base::text::TrimBlanks(confirm.endNo)) {
      return Gbk("两次输入的内容不一致,请核对!");
    }
    ranges.push_back(entered);
  }
  return {};
}

}  // namespace desk
