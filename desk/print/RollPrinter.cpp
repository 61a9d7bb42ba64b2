#include "print/RollPrinter.h"

#include <cstdio>

#include "core/Common.h"
#include "data/StagedRows.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadDBCS2;

namespace desk {

namespace {

using base::text::PadStr;
using base::text::TrimBlanks;

// The command table of family "B", by number.
constexpr std::string_view kCommands[] = {
    {},
    {"\x1B\x70\x00\x64\xFA", 5},  // 1 drawer pulse, pin 0
    {"\x1B\x70\x01\x64\xFA", 5},  // 2 drawer pulse, pin 1
    {"\x1B\x40", 2},              // 3 initialise
    {"\x1B\x3C", 2},              // 4 head home
    {"\x1B\x32", 2},              // 5 default line spacing
    {"\x1B\x6D", 2},              // 6 cut
    {"\x1B\x69", 2},              // 7 cut
    {"\x1B\x21\x01", 3},          // 8 print mode 01
    {"\x1C\x26", 2},              // 9 Chinese characters on
    {"\x1C\x21\x08", 3},          // 10 Chinese double height
    {"\x1C\x21\x01", 3},          // 11 Chinese mode 01
    {"\x1C\x21\x0C", 3},          // 12 Chinese double width and height
    {"\x1C\x2E", 2},              // 13 Chinese characters off
    {"\x1B\x72\x30", 3},          // 14 first colour
    {"\x1B\x72\x31", 3},          // 15 second colour
    {"\x1B\x21\x01", 3},          // 16 print mode 01
    {"\x1B\x21\x31", 3},          // 17 print mode 31
    {"\x1B\x45\x01", 3},          // 18 emphasis on
    {"\x1B\x45\x02", 3},          // 19 emphasis off
    {"\x1D\x0C", 2},              // 20 feed to the next form's black mark
    {"\x1B\x6B", 2},              // 21
    {"\x1B\x44\x0B\x00", 4},      // 22 tab stop at column 11
    {"\x1B\x44\x00", 3},          // 23 clear tab stops
};

enum Cmd {
  kInit = 3,
  kHome = 4,
  kChineseOn = 9,
  kChineseMode01 = 11,
  kMode01 = 16,
  kNextForm = 20,
  kTabStop = 22,
  kClearTabs = 23
};
enum Feed { kForward = 0, kBackward = 1, kMarkDir1 = 2, kMarkDir0 = 3 };

bool Begins(const std::string& model, const char* prefix) { return model.rfind(prefix, 0) == 0; }

std::string Cmd(int number) { return GetMicroPrinterCmd("B", number); }

std::string Fixed2(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

// The roll's own cut: n bytes, or n + 1 when the n-th byte would split a
// double-byte character (the line takes the whole character rather than
// give up a byte), as the roll layouts were measured for.
std::string Cut(std::string& text, int count) {
  std::string head;
  TakeHeadDBCS2(text, count, head);
  return head;
}

struct Builder {
  const StagedPreviewInvoice invoice;
  const RollPrinterValues& values;
  std::vector<std::string> lines;

  const StagedPreviewHead& Head() const { return invoice.head; }
  void Blanks(int count) {
    for (int i = 0; i < count; ++i) lines.emplace_back();
  }
  // A value led by `lead` on its first line, cut at `firstWidth` there: the
  // rest follows on lines of the roll's `width` until every byte printed (the
  // blanks at its end are no part of it). Answers how many lines the rest
  // took, each an extra header line below the form's boxes.
  int Whole(const std::string& lead, const std::string& value, int firstWidth, int width) {
    std::string rest = base::text::TrimRightSpaces(value);
    lines.push_back(lead + Cut(rest, firstWidth));
    int count = 0;
    while (!rest.empty()) {
      const std::string line = Cut(rest, width);
      if (line.empty()) break;
      lines.push_back(line);
      ++count;
    }
    return count;
  }
  std::string Date() const { return FormatPrintDate(0, Head().invoiceDate, 0); }
  // The machine number without its first four characters.
  std::string Machine() const {
    const std::string& mac = Head().macNo;
    return mac.size() > 4 ? mac.substr(4, 12) : std::string();
  }
  // The item lines; answers how many lines they took.
  int Items(int longWidth, int nameWidth, bool isNarrow) {
    int count = 0;
    for (const StagedPreviewLine& line : invoice.lines) {
      const int64_t moneyFen = line.moneyFen;
      if (moneyFen == 0) continue;
      std::string name = TrimBlanks(line.itemName);
      // A name longer than its column takes lines of the roll's width above
      // the figures until the rest fits the column: every byte prints.
      while (name.size() > static_cast<size_t>(nameWidth)) {
        const std::string head = Cut(name, longWidth);
        if (head.empty()) break;
        lines.push_back(head);
        ++count;
        name = TrimBlanks(name);
      }
      const std::string column = name;
      const std::string& stored = line.numText;
      const size_t point = stored.find('.');
      const std::string quantity =
          point != std::string::npos && TrimBlanks(stored).size() >= point + 3 ? stored : Fixed2(line.num);
      const std::string price = FenText(line.priceFen);
      const std::string sep = isNarrow ? " " : " \t";
      lines.push_back(PadStr(column, " ", "R", nameWidth) + sep + PadStr(price, " ", "L", isNarrow ? 8 : 9) + sep +
                      PadStr(quantity, " ", "L", isNarrow ? 7 : 8) + sep +
                      PadStr(FenText(moneyFen), " ", "L", isNarrow ? 9 : 10));
      ++count;
    }
    return count;
  }
  void Totals() {
    lines.emplace_back(" ");
    lines.push_back(base::text::Gbk("小写合计：") + FenText(Head().moneyFen) + base::text::Gbk("元"));
    lines.push_back(base::text::Gbk("大写合计：") + Head().amountInWords);
    lines.push_back(base::text::Gbk("防伪码：") + Head().checkCode);
  }
};

bool IsFixedForm(int kind) { return kind == 0 || kind == 2 || kind == 3 || kind == 4; }

void Wide(Builder& b) {
  const int kind = b.values.RollPaperKind;
  const bool gm = b.values.PrintGMType == 1;
  const std::string& model = b.values.UsbPrinterName;
  const bool isDm = Begins(model, "DM"), isMp = Begins(model, "MP");
  if (IsFixedForm(kind)) {
    if (!isDm) {
      if (isMp) b.lines.push_back(GetPaperFeedCmd(kBackward, 12));
      b.lines.push_back(Cmd(kNextForm));
      if (kind == 0 || kind == 3) b.lines.push_back(GetPaperFeedCmd(kForward, isMp ? 8 : 30));
      if (kind == 2) b.lines.push_back(gm ? GetPaperFeedCmd(kBackward, 52) : GetPaperFeedCmd(kForward, 45));
    } else {
      if (kind == 0 || kind == 3) b.lines.push_back(GetPaperFeedCmd(kMarkDir0, 160));
      b.lines.push_back(Cmd(kNextForm));
      if (kind == 0 || kind == 3) b.lines.push_back(GetPaperFeedCmd(kForward, 8));
      if (kind == 2) b.lines.push_back(GetPaperFeedCmd(kForward, 40));
    }
  }
  if (kind == 4) b.Blanks(gm ? 3 : 2);
  if (kind == 2) b.Blanks(gm ? 2 : 0);
  if (kind == 0 || kind == 1 || kind == 3 || kind == 5) b.Blanks(gm ? 2 : 1);
  int extra = 0;
  if (IsFixedForm(kind)) {
    extra += b.Whole(std::string(18, ' '), b.Head().customer, 24, 42);
  }
  b.lines.push_back(base::text::Gbk("发票号码：") + b.Head().invoiceNo);
  b.lines.push_back(base::text::Gbk("机器编号：") + b.Machine() + "  " + base::text::Gbk("开票人：") +
                    TrimBlanks(b.Head().userName));
  if (!gm) {
    extra += b.Whole(base::text::Gbk("收款单位："), b.Head().compName, 32, 42);
  }
  b.lines.push_back(base::text::Gbk("税务登记证号：") + b.Head().taxNo);
  b.lines.push_back(base::text::Gbk("开票日期：") + b.Date());
  // A paper without a form (the variable-length rolls of either width, one
  // whose code names no paper) has no payer box: the payer goes on a line
  // of its own, and with no form to fill its lines count nowhere.
  if (!IsFixedForm(kind)) {
    b.Whole(base::text::Gbk("付款单位(个人)："), b.Head().customer, 26, 42);
  }
  b.lines.push_back(b.values.NumPrice == 0 ? base::text::Gbk("项目            单价      数量       金额")
                                           : base::text::Gbk("项目            数量      单价       金额"));
  b.lines.push_back(Cmd(kTabStop));
  const int count = b.Items(42, 8, false);
  b.lines.push_back(Cmd(kClearTabs));
  if (kind == 0 || kind == 3 || kind == 4) b.Blanks(12 - count);
  if (kind == 2) b.Blanks(6 - count);
  b.Totals();
  if (kind == 4) {
    std::string memo = TrimBlanks(b.Head().memo1);
    if (!memo.empty()) {
      memo = base::text::Gbk("备注: ") + memo;
      while (!TrimBlanks(memo).empty()) {
        std::string line = Cut(memo, 42);
        if (line.empty()) break;
        b.lines.push_back(line);
        ++extra;
      }
    }
    b.Blanks(13 - extra);
  } else {
    b.Blanks(5 - extra);
  }
  if (kind == 0 || kind == 3) b.Blanks(isDm && gm ? 2 : 3);
  if (kind == 2) b.Blanks(gm ? 4 : 3);
  if (kind == 1) b.Blanks(3);
}

void Narrow(Builder& b) {
  const int kind = b.values.RollPaperKind;
  const bool gm = b.values.PrintGMType == 1;
  const std::string& model = b.values.UsbPrinterName;
  const bool isDm = Begins(model, "DM"), isMp = Begins(model, "MP");
  if (IsFixedForm(kind)) {
    if (!isDm) {
      if (isMp) b.lines.push_back(GetPaperFeedCmd(kBackward, 12));
      b.lines.push_back(Cmd(kNextForm));
      if (kind == 0 || kind == 3) b.lines.push_back(GetPaperFeedCmd(kForward, isMp ? 8 : 30));
      if (kind == 2 || kind == 4) b.lines.push_back(GetPaperFeedCmd(kBackward, 5));
    } else {
      b.lines.push_back(GetPaperFeedCmd(kMarkDir0, kind == 3 ? 160 : 150));
      b.lines.push_back(Cmd(kNextForm));
      if (kind == 0 || kind == 3) b.lines.push_back(GetPaperFeedCmd(kForward, 8));
    }
  }
  if (gm) b.Blanks(3);
  int extra = 0;
  // The fixed forms have their payer box at the top; the variable-length
  // 57 mm roll prints the payer there too.
  if (IsFixedForm(kind) || kind == 5) {
    extra += b.Whole(std::string(14, ' '), b.Head().customer, 20, 36);
  }
  b.lines.push_back(base::text::Gbk("发票号码：") + b.Head().invoiceNo + " " + base::text::Gbk("开票人:") +
                    TrimBlanks(b.Head().userName));
  b.lines.push_back(base::text::Gbk("机器编号：") + b.Machine());
  if (!gm) {
    extra += b.Whole(base::text::Gbk("收款单位："), b.Head().compName, 26, 36);
  }
  b.lines.push_back(base::text::Gbk("税务登记证号：") + TrimBlanks(b.Head().taxNo));
  b.lines.push_back(base::text::Gbk("开票日期：") + b.Date());
  // Every paper without a form, as on the 76 mm roll.
  if (!IsFixedForm(kind)) {
    b.Whole(base::text::Gbk("付款单位(个人)："), b.Head().customer, 20, 36);
  }
  b.lines.push_back(b.values.NumPrice == 0 ? base::text::Gbk("项目      单价    数量      金额")
                                           : base::text::Gbk("项目      数量    单价      金额"));
  b.lines.push_back(Cmd(kTabStop));
  const int count = b.Items(36, 4, true);
  b.lines.push_back(Cmd(kClearTabs));
  if (kind == 0 || kind == 3) b.Blanks(12 - count);
  if (kind == 2) b.Blanks(6 - count);
  b.Totals();
  b.Blanks(5 - extra);
  if (kind == 3 && !isDm) b.Blanks(3);
  if (kind == 2 || kind == 4) b.Blanks(1);
  if (Begins(model, "CP")) {
    b.Blanks(kind == 1 || kind == 5 ? 3 : 1);
  } else {
    b.Blanks(1);
  }
}

}  // namespace

std::string GetMicroPrinterCmd(std::string_view family, int number) {
  if (family != "B" || number < 1 || number >= static_cast<int>(std::size(kCommands))) return std::string(1, '\0');
  return std::string(kCommands[number]);
}

std::string GetPaperFeedCmd(int kind, int units) {
  const char n = static_cast<char>(units < 0 ? 0 : units > kMaxFeedUnits ? kMaxFeedUnits : units);
  switch (kind) {
    case kForward:
      return std::string("\x1B\x4A", 2) + n;
    case kBackward:
      return std::string("\x1B\x6A", 2) + n;
    case kMarkDir1:
      return std::string("\x1D\x28\x46\x04\x00\x01\x01", 7) + n + '\0';
    case kMarkDir0:
      return std::string("\x1D\x28\x46\x04\x00\x01\x00", 7) + n + '\0';
    default:
      return std::string(1, '\0');
  }
}

std::vector<std::string> RollInvoiceLines(const StagedInvoice& invoice, const RollPrinterValues& values,
                                          bool isNarrow) {
  return RollInvoiceLines(StagedRowsOf(invoice.head, invoice.lines), values, isNarrow);
}

std::vector<std::string> RollInvoiceLines(const StagedPreviewInvoice& invoice, const RollPrinterValues& values,
                                          bool isNarrow) {
  Builder b{invoice, values, {}};
  for (int c : {kInit, kHome, kChineseOn, kChineseMode01, kMode01}) b.lines.push_back(Cmd(c));
  if (!b.invoice.hasHead) return b.lines;
  if (isNarrow) {
    Narrow(b);
  } else {
    Wide(b);
  }
  return b.lines;
}

std::vector<std::string> RollPaperText(const std::vector<std::string>& lines) {
  std::vector<std::string> paper;
  for (const std::string& line : lines) {
    if (!line.empty() && (line[0] == '\x1B' || line[0] == '\x1C')) continue;
    if (!line.empty() && line[0] == '\x1D') {
      paper.emplace_back();
      continue;
    }
    std::string text;
    for (const char c : line) {
      if (c != '\t') {
        text += c;
      } else if (text.size() < kRollTabStop) {
        text.resize(kRollTabStop, ' ');
      }
    }
    paper.push_back(std::move(text));
  }
  return paper;
}

std::string MicroPrinterBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    if (line.empty() || (line[0] != '\x1B' && line[0] != '\x1C')) out += "\r\n";
  }
  return out;
}

}  // namespace desk
