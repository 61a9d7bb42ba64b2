/*
 * Loads an invoice in steps: the header row first, then its lines by the key found in that header,
 * then a tax item name for each line. Amounts leave here in fen, whichever unit their column uses.
 */
#include "data/InvoiceLookup.h"

#include "core/CardTaxIndex.h"
#include "core/Money.h"
#include "data/Dataset.h"
#include "text/TextRules.h"

namespace desk {

// `out` keeps its old content when no header is found or that query fails. If reading the lines
// fails, it already holds the new header, so callers must go by the status.
int InvoiceLookup::Find(const std::string& invCode, const std::string& invNo, StoredInvoice& out) {
  db::RowSet head;
  // Both sides are reduced to twelve characters, so a longer stored code still matches. If several
  // rows share code and number, the lowest rowid is taken, whatever its type.
  int rc = m_db.Query(
      "Select Inv_No, Invoice_NO, Invoice_Type, Trade_Type, Customer, CustomerID, String9, UserName, payee, Memo1, "
      "Invoice_Money From Invoice Where substr(Inv_No, -12) = ? And Invoice_NO = ? Order By rowid",
      {base::text::LastTwelve(invCode), invNo}, head);
  if (rc <= 0) return rc;
  out = StoredInvoice{};
  out.Inv_No = db::AsText(head.At(0, "Inv_No"));
  out.Invoice_NO = db::AsText(head.At(0, "Invoice_NO"));
  out.Invoice_Type = static_cast<int>(db::AsInt(head.At(0, "Invoice_Type")));
  out.Trade_Type = static_cast<int>(db::AsInt(head.At(0, "Trade_Type")));
  out.Customer = db::AsText(head.At(0, "Customer"));
  out.CustomerID = db::AsText(head.At(0, "CustomerID"));
  out.String9 = db::AsText(head.At(0, "String9"));
  out.UserName = db::AsText(head.At(0, "UserName"));
  out.payee = db::AsText(head.At(0, "payee"));
  out.Memo1 = db::AsText(head.At(0, "Memo1"));
  out.Invoice_MoneyFen = db::AsInt(head.At(0, "Invoice_Money"));
  db::RowSet lines;
  // The key comes from the header row, not from the arguments: the stored code may be longer than
  // the one asked for, and the type keeps out lines of another invoice under the same number.
  rc = m_db.Query(
      "Select d.ItemCName, d.Item_Unit, d.Product_NO, d.ItemTaxIndex, d.Item_Num, d.Item_Price, d.Item_Money, "
      "d.DtlNumber1 From Invoice_Dtl d "
      "Where d.Inv_No = ? And d.Invoice_NO = ? And d.Invoice_Type = ? Order By d.Item_NO",
      {out.Inv_No, out.Invoice_NO, static_cast<int64_t>(out.Invoice_Type)}, lines);
  if (rc < 0) return rc;
  for (size_t r = 0; r < lines.RowCount(); ++r) {
    StoredInvoiceLine line;
    line.ItemCName = db::AsText(lines.At(r, "ItemCName"));
    line.Item_Unit = db::AsText(lines.At(r, "Item_Unit"));
    line.Product_NO = db::AsText(lines.At(r, "Product_NO"));
    line.ItemTaxIndex = db::AsText(lines.At(r, "ItemTaxIndex"));
    // A line keeps the index as the collector booked it, in decimal; Tax_Item
    // keeps the card's spelling.
    const std::string cardIndex = CardTextOfNumber(line.ItemTaxIndex);
    db::RowSet item;
    // A failed or empty lookup only leaves TaxItemName blank; the line and the invoice still count
    // as found.
    if (!cardIndex.empty() &&
        m_db.Query("Select ItemCName From Tax_Item Where TaxItemIndex = ?", {cardIndex}, item) > 0) {
      line.TaxItemName = db::AsText(item.At(0, 0));
    }
    line.Item_Num = db::AsDouble(lines.At(r, "Item_Num"));
    // The table keeps the price and the discount in yuan as real numbers.
    line.Item_PriceFen = db::RealYuanToFen(lines.At(r, "Item_Price"));
    // This column already holds fen, unlike the two converted beside it: a price of 12.5 yuan
    // becomes 1250, while 1250 here stays 1250.
    line.Item_MoneyFen = db::AsInt(lines.At(r, "Item_Money"));
    line.DtlNumber1Fen = db::RealYuanToFen(lines.At(r, "DtlNumber1"));
    out.Lines.push_back(std::move(line));
  }
  return 1;
}

}  // namespace desk
