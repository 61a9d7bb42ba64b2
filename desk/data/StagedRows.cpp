/*
 * Builds the same value as StagedPreviewStore::Read, but from two row sets in memory, so no shared
 * dataset is opened or moved. A column added to one of the two functions belongs in the other too.
 */
#include "data/StagedRows.h"

#include <utility>

#include "data/Dataset.h"

namespace desk {

StagedPreviewInvoice StagedRowsOf(const db::RowSet& head, const db::RowSet& lines) {
  StagedPreviewInvoice invoice;
  for (size_t r = 0; r < lines.RowCount(); ++r) {
    StagedPreviewLine line;
    line.itemName = db::AsText(lines.At(r, "ItemCName"));
    line.unit = db::AsText(lines.At(r, "Item_Unit"));
    const db::Value& num = lines.At(r, "Item_Num");
    line.numText = db::AsText(num);
    line.num = db::AsDouble(num);
    line.priceFen = db::RealYuanToFen(lines.At(r, "Item_Price"));
    // Amounts arrive here as whole fen and are taken as they are, where Read converts with AsFen;
    // only the price is still in yuan.
    line.moneyFen = db::AsInt(lines.At(r, "Item_Money"));
    invoice.lines.push_back(std::move(line));
  }
  // The reads below take row 0, so an empty row set must leave here; the lines already gathered
  // are kept.
  if (head.RowCount() == 0) return invoice;
  invoice.hasHead = true;
  StagedPreviewHead& h = invoice.head;
  const auto text = [&head](const char* column) { return db::AsText(head.At(0, column)); };
  h.invoiceDate = text("Invoice_Date");
  h.checkCode = text("Check_Code");
  h.amountInWords = text("Trans_Money");
  h.moneyFen = db::AsInt(head.At(0, "Invoice_Money"));
  h.invoiceNo = text("Invoice_NO");
  h.invCode = text("Inv_No");
  h.macNo = text("MAC_NO");
  h.userName = text("UserName");
  h.payee = text("payee");
  h.customerId = text("CustomerID");
  h.string9 = text("String9");
  h.customer = text("Customer");
  h.compName = text("Comp_Name");
  h.memo1 = text("Memo1");
  h.taxNo = text("Tax_NO");
  return invoice;
}

}  // namespace desk
