/*
 * Writes print texts into the staged TempInvoice row and a closing line into TempInvoice_Dtl,
 * through the data module's shared datasets. Header writes all end in EditAndPost, which gives the
 * row its whole set of columns or none of them. The store's methods differ in how they reach the
 * row: two go through OpenHeader, which opens the dataset when needed, while WriteFamilyColumns
 * accepts only one that is already open. Reload rereads the staging tables and puts the header on
 * its first row, the position later calls on the same dataset start from.
 */
#include "data/StagedInvoiceStore.h"

#include <cstdint>

#include "data/Dataset.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace desk {

namespace {

constexpr char kStagedFillerText[] = "(以下空白)";

// Edits the current row with `values` and posts it; a failure cancels the
// edit, so the row stays as it was.
template <typename Values>
int EditAndPost(db::Dataset& table, const Values& values) {
  // A refused Edit has begun nothing, so it returns without Cancel; every failing exit after this
  // one cancels.
  int status = table.Edit();
  if (status != db::kDbOk) return status;
  for (const auto& [column, value] : values) {
    // The first refused column ends the loop: if the second of three fails, the third is not tried
    // and Cancel drops the first.
    status = table.SetField(column, value);
    if (status != db::kDbOk) {
      table.Cancel();
      return status;
    }
  }
  status = table.Post();
  if (status != db::kDbOk) table.Cancel();
  return status;
}

}  // namespace

int WritePreviewPrintFields(db::Dataset& tempInvoice, const PreviewPrintFields& fields) {
  // The pairs hold references into `fields`, which outlives the call, so the texts are not copied
  // here.
  const std::pair<const char*, const std::string&> values[] = {
      {"String11", fields.remarks[0]},     {"String12", fields.remarks[1]},   {"String13", fields.remarks[2]},
      {"String1", fields.payer.first},     {"String2", fields.payer.second},  {"String4", fields.taxpayer.first},
      {"String5", fields.taxpayer.second}, {"String8", fields.numberCaption}, {"String3", fields.priceCaption},
  };
  return EditAndPost(tempInvoice, values);
}

int WriteStagedColumns(db::Dataset& tempInvoice, const StagedColumns& columns) {
  return EditAndPost(tempInvoice, columns);
}

StagedColumns UsedCarPrintColumnsOf(const StagedUsedCarPrint& print) {
  const StagedUsedCarParties& p = print.parties;
  // The same columns carry other texts in WritePreviewPrintFields: String4 is a taxpayer line
  // there and the market's account here. What a column means therefore depends on the layout the
  // row is staged for.
  StagedColumns c = {{"String21", p.compNameFirst},    {"String22", p.compNameSecond}, {"String1", p.buyerName},
                     {"String2", p.buyerAddr},         {"String3", p.buyerTel},        {"String5", p.compTel},
                     {"String6", p.compAccount},       {"String7", p.compBank},        {"String8", p.compAddr},
                     {"String18", print.marketName},   {"String20", print.marketAddr}, {"String19", print.marketTaxNo},
                     {"String4", print.marketAccount}, {"String17", print.marketTel},  {"String11", print.remark}};
  // Without a vehicle the list has 15 columns and String12 to String15 keep what the row already
  // held; with one it has 19.
  if (print.hasVehicle) {
    c.insert(c.end(), {{"String12", print.frameNo},
                       {"String13", print.registrationNo},
                       {"String14", print.plateNo},
                       {"String15", print.vehicleType}});
  }
  return c;
}

// Writes to whichever row is current, without moving to the first as the two column writers below
// do.
int StagedInvoiceStore::WritePrintFields(const PreviewPrintFields& fields) {
  db::Dataset* header = nullptr;
  if (const int rc = OpenHeader(header); rc != db::kDbOk) return rc;
  return WritePreviewPrintFields(*header, fields);
}

int StagedInvoiceStore::WritePreviewColumns(const StagedColumns& columns) {
  db::Dataset* header = nullptr;
  // `header` may be null or closed after a failure, so it is used only once OpenHeader has
  // answered kDbOk.
  if (const int rc = OpenHeader(header); rc != db::kDbOk) return rc;
  header->First();
  return WriteStagedColumns(*header, columns);
}

int StagedInvoiceStore::OpenHeader(db::Dataset*& header) {
  header = m_dm.Table("TempInvoice");
  if (header == nullptr) return db::kDbNotOpen;
  if (!header->IsOpen()) {
    const int rc = header->Open();
    // Only a negative status counts as a failed Open; any other goes on to the check for an empty
    // table.
    if (rc < 0) return rc;
  }
  if (header->IsEmpty()) return db::kDbError;
  return db::kDbOk;
}

int StagedInvoiceStore::WriteFamilyColumns(const StagedColumns& columns) {
  db::Dataset* header = m_dm.Table("TempInvoice");
  if (header == nullptr || !header->IsOpen() || header->IsEmpty()) return db::kDbError;
  header->First();
  return WriteStagedColumns(*header, columns);
}

int StagedInvoiceStore::Reload(StagedInvoiceSummary& summary) {
  // Cleared first, so a failed read or an empty staging table leaves no values of an earlier
  // invoice with the caller.
  summary = StagedInvoiceSummary{};
  db::RowSet head, lines;
  const int rc = InvoiceStore(m_dm).ReadTempInvoice(head, lines);
  if (rc < 0) return rc;
  db::Dataset* staged = m_dm.Table("TempInvoice");
  // Done before the answer for an empty table, so the shared dataset drops rows that are gone as
  // well as picking up new ones.
  if (staged != nullptr) {
    staged->Close();
    staged->Open();
    staged->First();
  }
  if (rc == 0) return 0;
  summary.tradeType = static_cast<int>(db::AsInt(head.At(0, "Trade_Type")));
  summary.compName = db::AsText(head.At(0, "Comp_Name"));
  summary.lineCount = lines.RowCount();
  return 1;
}

int StagedInvoiceStore::AppendFillerLine(size_t itemNo, bool isExportLayout) {
  db::Dataset* staged = m_dm.Table("TempInvoice");
  db::Dataset* stagedLines = m_dm.Table("TempInvoice_Dtl");
  // The header must already be open with a row, because the new line takes its keys from it; the
  // lines dataset is reopened here in any case.
  if (staged == nullptr || stagedLines == nullptr || !staged->IsOpen() || staged->IsEmpty()) return db::kDbError;
  stagedLines->Close();
  stagedLines->Open();
  int status = stagedLines->Append();
  if (status != db::kDbOk) return status;
  const std::pair<const char*, db::Value> values[] = {
      {"Inv_No", staged->Field("Inv_No")},
      {"Invoice_NO", staged->Field("Invoice_NO")},
      {"Invoice_Type", staged->Field("Invoice_Type")},
      {"Item_NO", static_cast<int64_t>(itemNo)},
      {"Item_Money", db::FenValue(0)},
      {isExportLayout ? "Product_NO" : "ItemCName", base::text::Gbk(kStagedFillerText)}};
  for (const auto& [column, value] : values) {
    // The same all-or-nothing rule as EditAndPost, but after Append: Cancel here drops the whole
    // new line.
    status = stagedLines->SetField(column, value);
    if (status != db::kDbOk) {
      stagedLines->Cancel();
      return status;
    }
  }
  status = stagedLines->Post();
  if (status != db::kDbOk) stagedLines->Cancel();
  return status;
}

}  // namespace desk
