#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "issue/GbkLimit.h"

// What the small issuing dialogs decide, without their widgets: the trade
// types the chooser offers, the payer list's text file, and the check of the
// physical invoice number.
namespace desk {

class TDm_Tax;

// --- Trade-type chooser.

struct TradeTypeChoice {
  int TradeType;
  const char* TextUtf8;
};
constexpr size_t kTradeTypeChoiceCount = 12;
extern const TradeTypeChoice kTradeTypeChoices[kTradeTypeChoiceCount];

// Entry i stands for trade type i up to 7 and for i + 3 above.
int TradeTypeOfEntry(int entry);
// The entry of a trade type, -1 for a trade type the chooser does not list.
int EntryOfTradeType(int tradeType);
// The template picture of a trade type below the program directory.
std::string TemplatePicturePath(const std::string& programDir, int pictureNo);

// --- Payer list (table UserNameList): one payer a line, name, a tab and the
// taxpayer number, GBK, lines ending in CR LF.

// Limits are GBK bytes, as the collector and the print layouts count them:
// a Chinese character takes two.
constexpr size_t kPayerNameMaxChars = 200;
constexpr size_t kPayerIdMaxChars = 20;

struct PayerImportResult {
  bool isDone = false;  // every line stored
  size_t storedLines = 0;
  std::string MessageGbk;  // the box to show at the end
};

// Stores every line of `fileGbk`: the payer's earlier row gives way to the
// new one. Stops at the first line that is too long or cannot be stored;
// lines already stored stay.
PayerImportResult ImportPayers(TDm_Tax& dm, std::string_view fileGbk);
// The file text of every payer in table order, and how many lines it holds.
std::string ExportPayers(TDm_Tax& dm, size_t& lineCount);
// "数据保存成功！共导出" + n + "条数据。" after an export.
std::string ExportDoneMessage(size_t lineCount);

// --- The search-and-pick grid "编号选择".

// What the grid offers: the distinct values of `columns` of a main-database
// `table`, names the table definitions know.
struct SelectCodeQuery {
  std::string table;
  std::vector<std::string> columns;
};
// The product picker's: the catalogue's number, name and price.
SelectCodeQuery ProductCodeQuery();
// The grid's rows as texts (GBK), money in yuan. False for names the table
// definitions do not know; a table that cannot be read gives no rows.
bool ReadSelectCodeRows(TDm_Tax& dm, const SelectCodeQuery& query, std::vector<std::vector<std::string>>& rows);

// --- Physical invoice number.

// A typed number filled with "0" on the left to 8 digits; empty stays empty.
std::string PadInvoiceNo(const std::string& typed);
// Empty when the typed number is the current one, else the refusal to show.
std::string CheckPhysicalInvoiceNo(const std::string& typed, const std::string& curInvNo);

}  // namespace desk

namespace desk {

// --- Titles of the general entry form.

// The text the form's caption gets for its paper.
std::string PaperTextOf(bool isRollPrinter, int rollPaperKind, int tradeType);  // GBK
// The invoice title and its short title from RegionTitle ("Zelmaro省" and
// the region): the short title drops "省" and keeps at most 12 bytes of the
// region, or is "Zelmaro省" when there is no region.
void InvoiceTitles(const std::string& regionTitleGbk, std::string& titleGbk, std::string& shortTitleGbk);

}  // namespace desk
