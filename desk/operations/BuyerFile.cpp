/*
 * Turns tab-separated GBK text into buyer rows and back, and loads such text into the store.
 * Parsing reports a refused line through a nonzero badLine, which the import tests before it
 * touches the store. If the store fails instead, the row index it hands back selects the name
 * shown in the message.
 */
#include "operations/BuyerFile.h"

#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

std::string LineLabel(size_t lineNo) {
  return base::text::Gbk("第") + std::to_string(lineNo) + base::text::Gbk("行：");
}

}  // namespace

BuyerFileParse ParseBuyerFile(std::string_view fileGbk) {
  BuyerFileParse result;
  size_t start = 0;
  size_t lineNo = 0;
  while (start < fileGbk.size()) {
    size_t end = fileGbk.find('\n', start);
    if (end == std::string_view::npos) end = fileGbk.size();
    std::string_view line = fileGbk.substr(start, end - start);
    // For a last line without a line feed, end is the text's size, so start passes it and the loop
    // ends.
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Columns are taken until only blanks and TABs remain. Every line starts
    // with empty columns: a short line never inherits the line before it.
    std::string columns[3];
    size_t taken = 0;
    std::string_view rest = line;
    // A TAB with text after it still closes an empty column: "\t123" leaves the name empty and
    // makes 123 the number.
    while (taken < 3 && !base::text::TrimSpacesAndTabs(rest).empty()) {
      const size_t tab = rest.find('\t');
      columns[taken++] = std::string(rest.substr(0, tab));
      rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
    }
    // Skipped lines are already counted, so badLine matches the line's place in the file.
    if (taken == 0) continue;
    constexpr size_t kLimits[3] = {kBuyerNameBytes, kBuyerIdBytes, kBuyerAddressBytes};
    for (size_t c = 0; c < 3; ++c) {
      const std::string trimmed = base::text::TrimBlanks(columns[c]);
      if (trimmed.size() > kLimits[c]) {
        // Rows accepted from earlier lines are dropped, so a refused parse never carries a partial
        // list.
        result.rows.clear();
        result.badLine = lineNo;
        result.MessageGbk =
            LineLabel(lineNo) + columns[c] + base::text::Gbk("长度不能超过") + std::to_string(kLimits[c]);
        return result;
      }
    }
    result.rows.push_back({columns[0], columns[1], columns[2], {}});
  }
  return result;
}

std::string FormatBuyerFile(const std::vector<BuyerRow>& rows) {
  std::string text;
  // Both TABs are written even around an empty number, which keeps the address in the third column
  // when read back.
  for (const BuyerRow& row : rows) text += row.UserName + "\t" + row.UserID + "\t" + row.String1 + "\r\n";
  return text;
}

BuyerImportResult ImportBuyerFile(BuyerStore& store, std::string_view fileGbk) {
  BuyerImportResult result;
  const BuyerFileParse parsed = ParseBuyerFile(fileGbk);
  if (parsed.badLine != 0) {
    result.MessageGbk = parsed.MessageGbk;
    return result;
  }
  size_t failed = 0;
  if (store.ReplaceByName(parsed.rows, failed) != db::kDbOk) {
    // With no rows, failed is not below the size, so the name stays empty instead of reading past
    // the end.
    const std::string name = failed < parsed.rows.size() ? parsed.rows[failed].UserName : std::string();
    result.MessageGbk = base::text::Gbk("数据保存出错，请确认导入文件格式无误！引发错误的名称是") + name;
    return result;
  }
  result.isDone = true;
  // Counts parsed rows: blank lines are left out, and two lines with the same name count as two.
  result.storedLines = parsed.rows.size();
  result.MessageGbk =
      base::text::Gbk("数据保存成功！共导出") + std::to_string(result.storedLines) + base::text::Gbk("条数据。");
  return result;
}

}  // namespace desk
