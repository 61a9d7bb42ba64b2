/*
 * Holds the decisions behind the small issuing dialogs as plain functions, so the widgets only
 * pass texts in and show what comes back. One table translates between positions in the trade-type
 * list and trade type numbers. Payers travel between tab-separated GBK text and PayerStore line by
 * line, and the picker grid gets database values turned into display text. Messages are returned
 * in GBK, and no function keeps state of its own between calls.
 */
#include "entry/IssuingDialogs.h"

#include <filesystem>
#include <vector>

#include "core/TradeTypeProfile.h"
#include "core/Common.h"
#include "core/Money.h"
#include "data/PayerStore.h"
#include "data/ProductStore.h"
#include "data/dmMain.h"
#include "entry/InvoiceLines.h"
#include "issue/PreviewTexts.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace desk {

// The position in this table is the entry number, so order matters: entries 0 to 7 equal their
// trade type, while entries 8 to 11 are types 11 to 14. A new row also needs kTradeTypeChoiceCount
// raised. These texts stay UTF-8, unlike the GBK messages below.
const TradeTypeChoice kTradeTypeChoices[kTradeTypeChoiceCount] = {
    {0, "Zelmaro省国家税务局通用机打发票（微打、定长76mm*152.4mm）"},
    {1, "Zelmaro省国家税务局通用机打发票（微打、不定长76mm）"},
    {2, "Zelmaro省国家税务局通用机打发票（微打、定长76mm*127mm）"},
    {3, "Zelmaro省国家税务局通用机打发票（210mm*139.7mm）"},
    {4, "Zelmaro省国家税务局货物出口业机打发票（241mm*177.8mm）"},
    {5, "Zelmaro省国家税务局收购业机打发票（210mm*139.7mm）"},
    {6, "Zelmaro省国家税务局机动车销售统一发票(241mm*177.8mm)"},
    {7, "Zelmaro省国家税务局二手车销售统一发票(241mm*177.8mm)"},
    {11, "Zelmaro省国家税务局通用机打发票（微打、定长57mm*152.4mm）"},
    {12, "Zelmaro省国家税务局通用机打发票（微打、定长76mm*177.8mm）"},
    {13, "Zelmaro省国家税务局通用机打发票（191mm*112mm）"},
    {14, "Zelmaro省国家税务局通用机打发票（微打、不定长57mm）"},
};

int TradeTypeOfEntry(int entry) {
  // The negative test has to come first: the cast count is signed, so -1 from an empty selection
  // would otherwise pass and index before the table.
  if (entry < 0 || entry >= static_cast<int>(kTradeTypeChoiceCount)) return -1;
  return kTradeTypeChoices[entry].TradeType;
}

int EntryOfTradeType(int tradeType) {
  // Searches by value because the numbers have a gap: type 11 is found at entry 8, and type 9
  // matches nothing and gives -1.
  for (size_t i = 0; i < kTradeTypeChoiceCount; ++i) {
    if (kTradeTypeChoices[i].TradeType == tradeType) return static_cast<int>(i);
  }
  return -1;
}

std::string TemplatePicturePath(const std::string& programDir, int pictureNo) {
  return (std::filesystem::path(programDir) / "jpg" / (std::to_string(pictureNo) + ".jpg")).string();
}

// Each line is stored before the next one is read, so a refusal halfway leaves storedLines at the
// number already in the table and isDone false.
PayerImportResult ImportPayers(TDm_Tax& dm, std::string_view fileGbk) {
  PayerImportResult result;
  size_t start = 0;
  while (start < fileGbk.size()) {
    size_t end = fileGbk.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then lands one past the
    // size and ends the loop.
    if (end == std::string_view::npos) end = fileGbk.size();
    std::string_view line = fileGbk.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are passed over without being counted, so storedLines can be lower than the
    // number of lines in the file.
    if (base::text::TrimBlanks(line).empty()) continue;
    // Name and number from the left; a third field, which no column holds,
    // is left out rather than refused with a limit that does not exist.
    const size_t tab = line.find('\t');
    // With no tab, tab is npos and substr takes the whole line as the name, leaving the number
    // empty. Searching bytes for a tab cannot hit half a Chinese character, since GBK trail bytes
    // start at 0x40.
    const std::string name = base::text::TrimBlanks(line.substr(0, tab));
    std::string id;
    if (tab != std::string_view::npos) {
      std::string_view rest = line.substr(tab + 1);
      id = base::text::TrimBlanks(rest.substr(0, rest.find('\t')));
    }
    if (!FitsGbkBytes(name, kPayerNameMaxChars)) {
      result.MessageGbk = name + base::text::Gbk("长度不能超过") + std::to_string(kPayerNameMaxChars);
      return result;
    }
    if (!FitsGbkBytes(id, kPayerIdMaxChars)) {
      result.MessageGbk = id + base::text::Gbk("长度不能超过") + std::to_string(kPayerIdMaxChars);
      return result;
    }
    if (PayerStore(dm).Put(name, id) != db::kDbOk) {
      result.MessageGbk = base::text::Gbk("数据保存出错，请确认导入文件格式无误！引发错误的名称是") + name;
      return result;
    }
    ++result.storedLines;
  }
  result.isDone = true;
  result.MessageGbk =
      base::text::Gbk("数据保存成功！共导出") + std::to_string(result.storedLines) + base::text::Gbk("条数据。");
  return result;
}

std::string ExportPayers(TDm_Tax& dm, size_t& lineCount) {
  lineCount = 0;
  std::string text;
  std::vector<PayerRow> payers;
  // A failed read gives the same result as an empty table, no text and a count of 0, so the caller
  // cannot tell the two apart from here.
  if (PayerStore(dm).List(payers) < 0) return text;
  for (const PayerRow& payer : payers) {
    text += payer.UserName + "\t" + payer.UserID + "\r\n";
    ++lineCount;
  }
  return text;
}

std::string ExportDoneMessage(size_t lineCount) {
  return base::text::Gbk("数据保存成功！共导出") + std::to_string(lineCount) + base::text::Gbk("条数据。");
}

SelectCodeQuery ProductCodeQuery() { return {ProductStore::PickerTable(), ProductStore::PickerColumns()}; }

bool ReadSelectCodeRows(TDm_Tax& dm, const SelectCodeQuery& query, std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  std::vector<std::vector<db::Value>> values;
  std::vector<bool> isMoney;
  if (!ProductStore(dm).DistinctValues(query.table, query.columns, values, isMoney)) return false;
  for (const std::vector<db::Value>& cells : values) {
    std::vector<std::string> row;
    for (size_t c = 0; c < cells.size(); ++c) {
      // Money comes back in fen; the grid shows yuan.
      row.push_back(isMoney[c] ? FenGeneralText(db::AsInt(cells[c])) : db::AsText(cells[c]));
    }
    rows.push_back(std::move(row));
  }
  return true;
}

std::string PadInvoiceNo(const std::string& typed) {
  const std::string trimmed = base::text::TrimBlanks(typed);
  // Returned before padding, so that an empty edit does not turn into "00000000". A typed "123"
  // becomes "00000123".
  if (trimmed.empty()) return trimmed;
  return base::text::PadStr(trimmed, "0", "L", 8);
}

std::string CheckPhysicalInvoiceNo(const std::string& typed, const std::string& curInvNo) {
  // Only the typed side is padded, so curInvNo must already be in its padded form. An empty edit
  // matches only an empty current number.
  if (PadInvoiceNo(typed) == curInvNo) return {};
  return base::text::Gbk("您输入的实物发票号码与系统当前号码不一致，\r请检查并使用与系统当前一致的实物发票。");
}

}  // namespace desk

namespace desk {

// Roll paper is chosen by rollPaperKind and ignores the trade type; flat paper does the reverse.
// The kinds are positions in kRollTexts, not trade types: kind 3 is the 57mm*152.4mm roll that the
// chooser lists as type 11. A kind outside 0 to 5 gives an empty text.
std::string PaperTextOf(bool isRollPrinter, int rollPaperKind, int tradeType) {
  static const char* const kRollTexts[] = {"定长卷式(76mm*152.4mm)", "不定长卷式(76mm)",       "定长卷式(76mm*127mm)",
                                           "定长卷式(57mm*152.4mm)", "定长卷式(76mm*177.8mm)", "不定长卷式(57mm)"};
  if (isRollPrinter) {
    if (rollPaperKind >= 0 && rollPaperKind < 6) return base::text::Gbk(kRollTexts[rollPaperKind]);
    return {};
  }
  return base::text::Gbk(TradeTypeProfileOf(tradeType).isSmallPage ? "平推式（191mm*112mm）"
                                                                   : "平推式（210mm*139.7mm）");
}

void InvoiceTitles(const std::string& regionTitleGbk, std::string& titleGbk, std::string& shortTitleGbk) {
  titleGbk = InvoiceTitle(regionTitleGbk);
  shortTitleGbk = InvoiceShortTitle(regionTitleGbk);
}

}  // namespace desk
