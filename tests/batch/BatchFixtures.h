#pragma once

// The prepared invoices every import test reads, as a text file and as the
// cells a worksheet holds, so that each file format can be checked against
// the same rows.
#include <string>
#include <vector>

#include "text/Gbk.h"

namespace k7test {

// One worksheet cell: a text, or a number when `isNumber`.
struct FixtureCell {
  std::string Utf8;
  bool IsNumber = false;
  double Number = 0;
};

// Invoice 1: the nine fields of a plain invoice (an empty remark).
// Invoice 2: all thirty fields, GBK item names and a discount.
inline std::vector<std::vector<FixtureCell>> FixtureInvoices() {
  auto t = [](const char* s) { return FixtureCell{s, false, 0}; };
  auto n = [](double v) { return FixtureCell{"", true, v}; };
  return {
      {t("餐饮业"), t("北河市第一中学"), t("张三"), t("李四"), t(""), t("餐费"), n(100), n(1), t("份")},
      {t("娱乐业"),
       t("南山区某某有限公司"),
       t("王五"),
       t("赵六"),
       t("四月份会议用餐"),
       t("会议室租金"),
       n(1.5),
       n(3),
       t("小时"),
       n(0.5),
       t("茶水费"),
       n(2.25),
       n(2),
       t("壶"),
       t("打印费"),
       n(0.1),
       n(10),
       t("张"),
       t("停车费"),
       n(5),
       n(1),
       t("次"),
       t("饮料"),
       n(3.5),
       n(4),
       t("瓶"),
       t("水果"),
       n(12),
       n(0.5),
       t("公斤")},
  };
}

// The text of a cell as a tab-separated file carries it.
inline std::string FixtureText(const FixtureCell& cell) {
  if (!cell.IsNumber) return base::text::Gbk(cell.Utf8);
  std::string text = std::to_string(cell.Number);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

inline std::string FixtureTextFile(const std::vector<std::vector<FixtureCell>>& invoices) {
  std::string file;
  for (const auto& invoice : invoices) {
    for (size_t k = 0; k < invoice.size(); ++k) file += (k ? "\t" : "") + FixtureText(invoice[k]);
    file += "\r\n";
  }
  return file;
}

}  // namespace k7test
