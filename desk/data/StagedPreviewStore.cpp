/*
 * Gives the previews the staged invoice as a plain value and takes their print texts back into the
 * same row. Reopen comes first when the tables were written by other means, since Read walks the
 * datasets as they stand and opens nothing itself. WritePrintTexts hands the texts to
 * WritePreviewPrintFields, which edits and posts the row. All of it works on datasets shared
 * through the data module, so Read and WritePrintTexts move cursors that other users of them see.
 */
#include "data/StagedPreviewStore.h"

#include <utility>

#include "core/Money.h"
#include "data/StagedInvoiceStore.h"
#include "data/dmMain.h"

namespace desk {

namespace {

std::string Text(const db::Dataset& t, const char* name) { return db::AsText(t.Field(name)); }

int64_t FenOf(const db::Dataset& t, const char* name) { return db::AsFen(t.Field(name)); }

}  // namespace

void StagedPreviewStore::Reopen() {
  for (const char* name : {"TempInvoice_Dtl", "TempInvoice"}) {
    if (db::Dataset* t = m_dm.Table(name)) t->Close();
  }
  // The Close in this loop matters for PrintInfo and PrintItemInfo, which the first loop leaves
  // alone; without it they would not be read afresh.
  for (const char* name : {"TempInvoice", "TempInvoice_Dtl", "PrintInfo", "PrintItemInfo"}) {
    if (db::Dataset* t = m_dm.Table(name)) {
      t->Close();
      t->Open();
    }
  }
}

StagedPreviewInvoice StagedPreviewStore::Read() {
  StagedPreviewInvoice invoice;
  db::Dataset* lines = m_dm.Table("TempInvoice_Dtl");
  db::Dataset* head = m_dm.Table("TempInvoice");
  // Lines are collected before the header is looked at, so a result without a head can still hold
  // lines; hasHead decides whether `head` means anything.
  if (lines == nullptr || head == nullptr) return invoice;
  for (lines->First(); !lines->Eof(); lines->Next()) {
    StagedPreviewLine line;
    line.itemName = Text(*lines, "ItemCName");
    line.unit = Text(*lines, "Item_Unit");
    const db::Value num = lines->Field("Item_Num");
    line.numText = db::AsText(num);
    line.num = db::AsDouble(num);
    // The price is stored as a real number of yuan, hence its own conversion: 12.5 becomes 1250
    // fen.
    line.priceFen = db::RealYuanToFen(lines->Field("Item_Price"));
    line.moneyFen = FenOf(*lines, "Item_Money");
    invoice.lines.push_back(std::move(line));
  }
  head->First();
  if (head->Eof()) return invoice;
  invoice.hasHead = true;
  StagedPreviewHead& h = invoice.head;
  h.invoiceDate = Text(*head, "Invoice_Date");
  h.checkCode = Text(*head, "Check_Code");
  h.amountInWords = Text(*head, "Trans_Money");
  h.moneyFen = FenOf(*head, "Invoice_Money");
  h.invoiceNo = Text(*head, "Invoice_NO");
  h.invCode = Text(*head, "Inv_No");
  h.macNo = Text(*head, "MAC_NO");
  h.userName = Text(*head, "UserName");
  h.payee = Text(*head, "payee");
  h.customerId = Text(*head, "CustomerID");
  h.string9 = Text(*head, "String9");
  h.customer = Text(*head, "Customer");
  h.compName = Text(*head, "Comp_Name");
  h.memo1 = Text(*head, "Memo1");
  h.taxNo = Text(*head, "Tax_NO");
  return invoice;
}

int StagedPreviewStore::WritePrintTexts(const StagedPrintTexts& texts) {
  db::Dataset* head = m_dm.Table("TempInvoice");
  if (head == nullptr) return db::kDbNotOpen;
  head->First();
  // Filled by position, in the field order of PreviewPrintFields. Swapping the two captions would
  // still compile and would exchange String8 and String3.
  const PreviewPrintFields fields = {{texts.payer[0], texts.payer[1]},
                                     {texts.taxpayer[0], texts.taxpayer[1]},
                                     texts.remarks,
                                     texts.numberCaption,
                                     texts.priceCaption};
  return WritePreviewPrintFields(*head, fields);
}

std::string StagedPreviewStore::LastErrorText() const { return m_dm.ADOConnect().LastError().text; }

}  // namespace desk
