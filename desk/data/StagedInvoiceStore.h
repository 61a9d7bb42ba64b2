#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The print columns of the staged invoice (the TempInvoice row every print
// path prints from, and its TempInvoice_Dtl lines), written by plain values:
// the issue sequence's general print fields, a family's own columns, the
// void preview's additions. Texts are GBK.
namespace desk {

class TDm_Tax;

namespace db {
class Dataset;
}

// What the page layout prints for the payer, the taxpayer, the remarks and
// the two column headings, as the preview leaves it in the staged row.
struct PreviewPrintFields {
  std::pair<std::string, std::string> payer;     // String1, String2
  std::pair<std::string, std::string> taxpayer;  // String4, String5
  std::array<std::string, 3> remarks;            // String11..String13
  std::string numberCaption;                     // String8
  std::string priceCaption;                      // String3
};

// TempInvoice column -> text (GBK), in the order written: a family's print
// columns, as its preview stages them and an invoice in doubt keeps them.
using StagedColumns = std::vector<std::pair<std::string, std::string>>;

// Edits the current row of the staged invoice dataset with `fields` and posts
// it. kDbOk or the dataset's status; a failed post leaves the row unchanged.
int WritePreviewPrintFields(db::Dataset& tempInvoice, const PreviewPrintFields& fields);

// Edits the current row of `tempInvoice` with `columns` and posts it; kDbOk
// or the status (the row is then unchanged).
int WriteStagedColumns(db::Dataset& tempInvoice, const StagedColumns& columns);

// What the void preview reads of a staged invoice.
struct StagedInvoiceSummary {
  int tradeType = 0;
  std::string compName;  // the taxpayer's name as stored
  size_t lineCount = 0;  // the staged lines of the header
};

// The party columns the used-car layout prints: the taxpayer's name in two
// pieces, the buyer and the taxpayer's details.
struct StagedUsedCarParties {
  std::string compNameFirst, compNameSecond;
  std::string buyerName, buyerAddr, buyerTel;
  std::string compTel, compAccount, compBank, compAddr;
};

// What a used-car invoice prints from its staged row, beyond the parties:
// the market block, the remark and the vehicle of the invoice's line.
struct StagedUsedCarPrint {
  StagedUsedCarParties parties;
  std::string marketName, marketAddr, marketTaxNo, marketAccount, marketTel;
  std::string remark;
  bool hasVehicle = false;  // the vehicle's four texts below are written
  std::string frameNo, registrationNo, plateNo, vehicleType;
};

// The staged row's columns of `print`, in the order they are written.
StagedColumns UsedCarPrintColumnsOf(const StagedUsedCarPrint& print);

class StagedInvoiceStore {
 public:
  explicit StagedInvoiceStore(TDm_Tax& dm) : m_dm(dm) {}

  // The general print fields into the staged header (the current row of the
  // staging dataset, opened when it is not). 0, kDbError when nothing is
  // staged, or the failing status.
  int WritePrintFields(const PreviewPrintFields& fields);
  // A family's print columns into the staged header, which the staging left
  // open; 0, kDbError when none is open and staged, or the failing status.
  int WriteFamilyColumns(const StagedColumns& columns);
  // A family preview's print columns into the first staged row; the staging
  // copy is opened when it is not. 0, kDbNotOpen without a staging copy,
  // kDbError when nothing is staged, or the failing status.
  int WritePreviewColumns(const StagedColumns& columns);

  // Reads the staging tables afresh (after a statement staged a stored
  // invoice), the header current, and answers what the void preview needs.
  // 1 when an invoice is staged, 0 when none is, or a negative status.
  int Reload(StagedInvoiceSummary& summary);
  // Adds the line that closes the item area on paper ("(以下空白)") as line
  // `itemNo` of the staged header: in the product number column on the
  // export layout, in the item name column on the others. kDbOk or the
  // status (nothing added then).
  int AppendFillerLine(size_t itemNo, bool isExportLayout);

 private:
  // The staging copy, opened when it is not; kDbOk with a staged row.
  int OpenHeader(db::Dataset*& header);

  TDm_Tax& m_dm;
};

}  // namespace desk
