/*
 * Turns the verification values into a report definition: the title becomes the page header, and
 * the rows and number lists become detail bands printed in the order they are added. Both sheets
 * share the helpers for text bands, the summary table and the captioned lists, and differ in where
 * their captions come from. The online sheet reads its captions from a layout file and cannot be
 * built without one, so EnsureVerifySheetFile has to run first on a data root that may lack it.
 * Texts are handled as GBK, so lengths here are bytes, not characters.
 */
#include "verify/VerifySheet.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/IniFile.h"
#include "print/ReportFrame.h"
#include "text/Gbk.h"

using base::config::IniFile;

namespace desk {

namespace {

using base::text::Gbk;
using print::Align;
using print::Band;
using print::Cell;

constexpr int kFont = 10;

// A memo as lines of at most `perLine` bytes, cut after its separators.
std::vector<std::string> MemoLines(const std::string& memo, size_t perLine) {
  // Fills lines greedily with whole items, each keeping its separator. The separator is 3 bytes in
  // GBK, so an 8-digit number takes 11: at 150 bytes a line holds 13 of them (143), and the 14th
  // (154) starts the next line.
  std::vector<std::string> lines;
  std::string line;
  const std::string sep = Gbk("、 ");
  size_t at = 0;
  while (at < memo.size()) {
    size_t next = memo.find(sep, at);
    // The last item may have no separator after it; it then runs to the end of the memo.
    std::string item = next == std::string::npos ? memo.substr(at) : memo.substr(at, next - at + sep.size());
    at = next == std::string::npos ? memo.size() : next + sep.size();
    // An item longer than `perLine` is not cut but gets a line of its own. Without the test for an
    // empty line, such an item at the start would put a blank line before it.
    if (!line.empty() && line.size() + item.size() > perLine) {
      lines.push_back(line);
      line.clear();
    }
    line += item;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

Band TextBand(const std::string& text, double widthMm, int size, bool isBold, Align align) {
  Band b;
  b.heightMm = print::LineHeightMm(size) + 1;
  b.cells.push_back(Cell{0, 0, widthMm, text, size, isBold, align});
  return b;
}

// A caption and its memo, as bands of lines under the caption.
void AddMemo(print::ReportDefinition& r, const std::string& caption, const std::string& memo, double widthMm) {
  Band head = TextBand(caption, widthMm, kFont, true, Align::Left);
  // Keeps the caption from being left alone at the foot of a page, parted from its first line.
  head.isKeptWithNext = true;
  print::AddRule(head, 0, widthMm);
  r.details.push_back(head);
  const auto lines = MemoLines(memo, 150);
  // An empty memo still gets one blank line, so the caption has a band to be kept with and the
  // section stays visible.
  if (lines.empty()) r.details.push_back(TextBand("", widthMm, kFont, false, Align::Left));
  for (const std::string& line : lines) r.details.push_back(TextBand(line, widthMm, kFont, false, Align::Left));
}

// The heads and values row of the sheet.
void AddSummaryRows(print::ReportDefinition& r, const std::vector<std::string>& heads,
                    const std::vector<std::string>& values, double widthMm) {
  // The range and the kind are the long texts; the counts are short.
  static const double kShares[] = {50, 72, 25, 20, 38, 30, 42};
  // The shares are relative and are scaled to fill the width: seven heads add up to 277, so the
  // first column gets 50/277 of it. A head beyond the seventh counts as 30, which narrows the
  // others.
  double sum = 0;
  for (size_t i = 0; i < heads.size(); ++i) sum += i < 7 ? kShares[i] : 30;
  std::vector<print::Column> cols;
  double x = 0;
  for (size_t i = 0; i < heads.size(); ++i) {
    const double w = (i < 7 ? kShares[i] : 30) * widthMm / sum;
    cols.push_back({x, w, Align::Center});
    x += w;
  }
  Band h = print::RowBand(cols, heads, kFont);
  print::AddRule(h, 0, widthMm);
  print::AddRule(h, h.heightMm, widthMm);
  h.isKeptWithNext = true;
  r.details.push_back(h);
  Band v = print::RowBand(cols, values, kFont);
  // Only a lower rule is needed, as the rule under the heads already closes this row at the top.
  print::AddRule(v, v.heightMm, widthMm);
  r.details.push_back(v);
}

}  // namespace

// The keys must match those BuildVerifySheet reads, where the same captions stand again as
// fallbacks.
std::string DefaultVerifySheetFile() {
  return Gbk(
      "; 发票验旧表的版式：标题、表头和各栏的名称\n"
      "[Sheet]\n"
      "Title=发票验旧表\n"
      "TaxNo=纳税人识别号：\n"
      "Name=纳税人名称：\n"
      "Date=填表日期：\n"
      "Heads=使用区间|发票种类|版位|份数|其中红字发票份数|其中废票数|正常票金额\n"
      "Ranges=所用发票号段\n"
      "Reds=红字发票号码\n"
      "Voids=废票号码\n"
      "Signature=经办人签名：\n");
}

// An existing file is left alone, so captions changed in it are kept. Binary mode writes the line
// ends as they stand in the text.
void EnsureVerifySheetFile(const std::string& dataRoot) {
  const std::filesystem::path path = std::filesystem::path(dataRoot) / kVerifySheetFile;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  std::ofstream out(path, std::ios::binary);
  out << DefaultVerifySheetFile();
}

// `sheet` is assigned only at the end, so a false return leaves the caller's report as it was.
bool BuildVerifySheet(const std::string& layoutPath, const VerifySheetValues& v, print::ReportDefinition& sheet) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(layoutPath, ec)) return false;
  const IniFile layout(layoutPath);
  auto text = [&](const char* key, const char* fallback) { return layout.ReadString("Sheet", key, Gbk(fallback)); };
  print::ReportDefinition r;
  r.orientation = print::Orientation::Landscape;
  const double width = print::BodyWidthMm(r);
  r.pageHeader = TextBand(text("Title", "发票验旧表"), width, 16, true, Align::Center);
  r.pageHeader.heightMm += 4;
  Band who;
  who.heightMm = print::LineHeightMm(kFont) + 2;
  who.cells.push_back(Cell{0, 0, width / 2, text("TaxNo", "纳税人识别号：") + v.CustTaxNo, kFont});
  who.cells.push_back(Cell{width / 2, 0, width / 2, text("Name", "纳税人名称：") + v.CustName, kFont});
  r.details.push_back(who);
  std::vector<std::string> heads;
  std::stringstream split(text("Heads", "使用区间|发票种类|版位|份数|其中红字发票份数|其中废票数|正常票金额"));
  for (std::string h; std::getline(split, h, '|');) heads.push_back(h);
  // The values have a fixed order. Reordering Heads in the layout file moves the captions but not
  // the figures under them.
  AddSummaryRows(r, heads, {v.SYQJ, v.FPZL, v.Limit, v.FS, v.TPS, v.FPS, v.ZCPJE}, width);
  AddMemo(r, text("Ranges", "所用发票号段"), v.MEMO1, width);
  AddMemo(r, text("Reds", "红字发票号码"), v.MEMO2, width);
  AddMemo(r, text("Voids", "废票号码"), v.MEMO3, width);
  Band foot;
  foot.heightMm = print::LineHeightMm(kFont) + 4;
  foot.cells.push_back(Cell{0, 3, width / 2, text("Signature", "经办人签名："), kFont});
  foot.cells.push_back(Cell{width / 2, 3, width / 2, text("Date", "填表日期：") + v.TBRQ, kFont, false, Align::Right});
  r.summary = foot;
  sheet = std::move(r);
  return true;
}

print::ReportDefinition BuildBackupVerifySheet(const VerifySheetValues& v) {
  print::ReportDefinition r;
  r.orientation = print::Orientation::Landscape;
  const double width = print::BodyWidthMm(r);
  r.pageHeader = TextBand(Gbk("普通发票验旧表"), width, 16, true, Align::Center);
  r.pageHeader.heightMm += 4;
  Band who;
  who.heightMm = print::LineHeightMm(kFont) + 2;
  who.cells.push_back(Cell{0, 0, width / 2, Gbk("纳税人识别号：") + v.CustTaxNo, kFont});
  who.cells.push_back(Cell{width / 2, 0, width / 2, Gbk("纳税人名称：(盖章)") + v.CustName, kFont});
  r.details.push_back(who);
  // The denomination cell is left blank here whatever `Limit` holds; the note at the foot tells
  // how to fill it in.
  AddSummaryRows(r,
                 {Gbk("使用区间"), Gbk("发票种类"), Gbk("版位"), Gbk("份数"), Gbk("其中红字发票份数"),
                  Gbk("其中废票数"), Gbk("正常票金额")},
                 {v.SYQJ, v.FPZL, "", v.FS, v.TPS, v.FPS, v.ZCPJE}, width);
  AddMemo(r, Gbk("所用发票号段"), v.MEMO1, width);
  AddMemo(r, Gbk("红字发票号码"), v.MEMO2, width);
  AddMemo(r, Gbk("废票号码"), v.MEMO3, width);
  Band sign;
  sign.heightMm = print::LineHeightMm(kFont) + 4;
  sign.cells.push_back(Cell{0, 3, width / 2, Gbk("经办人签名："), kFont});
  sign.cells.push_back(Cell{width / 2, 3, width / 2, Gbk("填表日期：") + v.TBRQ, kFont, false, Align::Right});
  // The signature row is a detail band on this sheet because the summary is taken by the two lines
  // of notes.
  r.details.push_back(sign);
  Band foot;
  foot.heightMm = 2 * print::LineHeightMm(9) + 2;
  foot.cells.push_back(
      Cell{0, 0, width,
           Gbk("说明：1，此表由纳税人填写，纳税人在发票验旧购新时，应将此表和已填开发票交主管国税机关审核。"), 9});
  foot.cells.push_back(
      Cell{0, print::LineHeightMm(9), width, Gbk("2，此表应分月填写。‘版位’填‘百元版、千元版、万元版’等。"), 9});
  r.summary = foot;
  return r;
}

}  // namespace desk
