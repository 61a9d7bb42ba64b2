#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/Decimal.h"
#include "core/OperatorUi.h"
#include "data/StagedPreviewStore.h"
#include "data/dmMain.h"

// The invoice store: the one place where invoices reach the tables Invoice
// and Invoice_Dtl of the main and the backup database, and the staging tables
// TempInvoice/TempInvoice_Dtl every print path prints from.
//
// - WriteTempInvoice stages the invoice just issued; SaveInvoiceData copies
//   the staged invoice into both databases and moves Curr_Inv_no on.
// - SaveFromInvData/SaveFromInvDataBk and InsertInvoice store invoices read
//   back from the collector or downloaded from the tax server.
//
// The store reads no session value: what it needs of the invoice being issued
// or of the taxpayer comes in as a value. Each database's part of one invoice
// is one transaction: an invoice is in a database whole or not at all.
namespace desk {

// Store statuses beyond the database layer's codes.
constexpr int kStoreBadNumber = -30;  // a number field of the record is no number
constexpr int kStoreNoBackup = -31;   // the backup database is not connected

// A progress bar of the calling form.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void Step() = 0;  // one further and repainted
};

// The invoice just issued, as the entry form and the collector leave it.
struct InvoiceToStage {
  int tradeType = 0;
  bool isRed = false;   // a red-letter invoice: amounts negative, the original named
  bool isTest = false;  // a test invoice: today's date, the session's tax-control code
  std::string invCode;  // the roll's code; its last 12 characters are stored
  std::string invNo;    // eight digits
  std::string machineNo;
  std::string taxNo;
  std::string stationNo;
  std::string taxpayerName;  // GBK
  std::string drawerName;
  std::string payeeName;
  std::string compBank;
  int64_t totalFen = 0;  // the sign is the store's
  std::string amountInWords;
  std::array<std::string, 3> remarkLines;
  std::string taxCtrlCode;  // the code a test invoice carries
  int invLineCount = 0;     // the lines a page of the trade type holds
  TrecordIn recordIn;
  TrecordOut recordOut;
};

// The staged invoice `invoice` becomes, as the previews read it back, made
// without writing it: the rows WriteTempInvoice writes, each value as the
// staging tables store it (the filler line left out). False when a number
// of the record is no number, which the staging refuses too.
bool StagedAsWritten(const InvoiceToStage& invoice, StagedPreviewInvoice& staged);

// Invoice numbers by what they finally are.
struct InvoiceTally {
  int Normal = 0, RedLetter = 0, Voided = 0;
  int64_t NormalFen = 0;  // the normal invoices' amounts
  int64_t RedFen = 0;     // the red-letter invoices' amounts, negative
};

// The session values an invoice read back or downloaded is stored under.
struct InvoiceIssuer {
  // The kind of a record whose kind is neither normal nor red-letter words
  // its amount as the entry form's current mode does.
  bool isRedMode = false;
  std::string payeeName;
  TUserMacTime macTime;
  // The entry form's levy rate, used for a used-goods invoice without a rate.
  Decimal levyRate;
};

// What a vehicle invoice stores beyond the common invoice columns.
struct StoredVehicleFields {
  std::string CustomerID, String2, String3, String9, String10, String12, String13, String14, String15;
  std::string FromAddr, ToAddr, HTNO, MYFS, BZ, Memo1, Tax_No, Comp_Name, UserName;
  int64_t YBFFen = 0;  // the price without tax, negative on a red-letter invoice
  int64_t Invoice_MoneyFen = 0;
  // The first line.
  std::string DtlString1, DtlString2, DtlString3, DtlString4;
  int64_t Item_MoneyFen = 0;
};

// The export header of a stored export-goods invoice, trimmed.
struct StoredExportFields {
  std::string FromAddr;
  std::string ToAddr;
  int64_t YBFFen = 0;  // freight and insurance
  std::string BZ;
  std::string HTNo;
  std::string RQ;  // yyyy-MM-dd as stored
  std::string MYFS;
};

class InvoiceStore {
 public:
  InvoiceStore(TDm_Tax& dm, StoreWarnings& ui) : m_dm(dm), m_ui(&ui) {}
  // A store that only reads, or whose caller shows the failures itself.
  explicit InvoiceStore(TDm_Tax& dm) : m_dm(dm) {}

  // Empties and refills the staging tables from `invoice`; TempInvoice then
  // holds the staged header as its current row. A discount adds a line, and
  // `invoice.recordIn.LineCount` then counts it. 0, or the failing status
  // (nothing is staged then).
  int WriteTempInvoice(InvoiceToStage& invoice);
  // Empties the staging tables. 0 or a database status.
  int ClearTempInvoice();
  // The staged header (the first TempInvoice row) and its lines in line
  // order, every column. 1 when an invoice is staged, 0 when none is, or a
  // negative status.
  int ReadTempInvoice(db::RowSet& head, db::RowSet& lines);
  // The staged invoice into Invoice/Invoice_Dtl of both databases, then
  // Curr_Inv_no := curInvNo + 1. Shows its own failure; 0 or that status.
  int SaveInvoiceData(const std::string& curInvNo);

  // The list into the main database: an invoice already stored under the same
  // code, number and kind is updated in the columns the collector holds (the
  // payer, drawer and payee typed at the counter stay), others are added; so
  // a normal invoice read back as void gets a second row of kind 3. Blank
  // fields of the list are filled in place. Shows a failure with the
  // invoice's code and number; 0 or the first failing status (the other
  // invoices are stored all the same).
  int SaveFromInvData(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar = nullptr);
  // The same into the backup database, without a message.
  int SaveFromInvDataBk(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar = nullptr);
  // SaveFromInvDataBk, its failure shown once with the invoice's code and
  // number; 0 or the first failing status.
  int SaveBackupShown(TInvDatas& list, const InvoiceIssuer& issuer);
  // The box SaveBackupShown shows for the backup database's last failure.
  void ShowBackupFailure();
  // Adds every invoice of the list to both databases (the caller removed the
  // date range first). Shows a failure; 0 or the first failing status.
  int InsertInvoice(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar = nullptr);

  // Main, then backup; a backup failure is shown with the invoice's code and
  // number while the main rows stay. 0 or the first failing status.
  int StoreReadBack(TInvDatas& list, const InvoiceIssuer& issuer);
  // The list as the dataset writers store it, into the main and then the
  // backup database, each database's part as one transaction: a failure
  // rolls that database back (the main one failing leaves the backup
  // untouched) and is shown with the invoice's code and number. 0 or the
  // failing status.
  int StoreRange(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar = nullptr);

  // Every row of code (its last 12 characters are stored) and number that
  // the main database holds and the backup database lacks, copied there
  // from the main row with its lines, as one transaction. 0 when the backup
  // database holds them all afterwards (nothing to copy included), or the
  // failing status with its text in LastErrorText().
  int CatchUpBackup(const std::string& invCode, const std::string& invNo);

  // The code (Inv_No) of the invoice stored last in the main database; false
  // when it has none.
  bool LastInvoiceCode(std::string& invCode);
  // The number of invoices of the main database; a negative status.
  int64_t CountInvoices();
  // The invoice numbers issued from `fromIso` (included) to `toIso`
  // (excluded), each counted once: a number with a void row is void whatever
  // other row it has, and then carries no amount. Every count, sum and list
  // of issued invoices goes by this rule. 0 or a negative status.
  int TallyNumbers(const std::string& fromIso, const std::string& toIso, InvoiceTally& tally);
  // The kinds (Invoice_Type) of the invoices stored under code and number,
  // empty when none is or the table cannot be read.
  std::vector<int> InvoiceKinds(const std::string& invCode, const std::string& invNo);
  // The number of invoices stored against the original code and number
  // (a red-letter invoice names its original); a negative status.
  int CountAgainstOriginal(const std::string& oldInvCode, const std::string& oldInvNo);
  // The purchase fields of a normal invoice of the main database: its
  // category code (UserDTLNO) and the other party's number (String10,
  // trimmed). False when no normal invoice has that code and number.
  bool FindPurchaseFields(const std::string& invCode, const std::string& invNo, std::string& userDtlNo,
                          std::string& partyId);
  // The columns of a normal invoice of the main database that the vehicle
  // families add to the common ones, with those of its first line, as stored
  // (untrimmed). False when no normal invoice has that code and number.
  bool FindVehicleFields(const std::string& invCode, const std::string& invNo, StoredVehicleFields& out);

  // Stages a stored invoice for its preview: empties the staging tables and
  // copies into them every main-database row of code and number with its
  // lines, as one transaction. 1 when a row was staged, 0 when none is
  // stored, or a negative status (nothing staged then).
  int StageStoredInvoice(const std::string& invCode, const std::string& invNo);
  // The issue date-time text of the invoice stored under code, number and
  // kind; false when none is.
  bool InvoiceDate(const std::string& invCode, const std::string& invNo, int kind, std::string& dateText);

  // The row of a voided blank invoice; the same in both databases.
  struct BlankVoidRow {
    std::string invCode;  // the roll's code; its last 12 characters are stored
    std::string invNo;    // the voided number, stored in eight digits
    std::string macNo;
    int tradeType = 0;
    TDateTime voidTime = 0;    // as the collector answered it
    std::string checkCode;     // the tax-control code, in groups of four
    std::string operatorName;  // who voided it, as the collector's record names them (GBK)
  };
  // Adds the row to the main (`isBackup` false) or the backup database, in
  // one transaction. kDbOk or the failing status.
  int AddBlankVoid(const BlankVoidRow& row, bool isBackup);

  // The text of the last failure (GBK).
  const std::string& LastErrorText() const { return m_errorText; }
  // A text (GBK) every box of the store begins with until it is set again
  // (empty: none): what a caller's step has done already, such as an
  // invoice issued and stored before an upload stores it once more.
  void SetWarningLead(std::string leadGbk) { m_warningLead = std::move(leadGbk); }
  // The export header of a normal invoice of the main database; false when
  // no normal invoice has that code and number.
  bool FindExportFields(const std::string& invCode, const std::string& invNo, StoredExportFields& fields);

 private:
  enum class Target { Main, Backup };
  int SaveRecords(TInvDatas& list, const InvoiceIssuer& issuer, Target target, ProgressBar* bar, bool isStatement,
                  size_t* failedIndex);

  void Warn(const std::string& textGbk) {
    if (m_ui != nullptr) m_ui->Warn(m_warningLead + textGbk);
  }

  TDm_Tax& m_dm;
  StoreWarnings* m_ui = nullptr;
  std::string m_errorText;
  std::string m_warningLead;
};

}  // namespace desk
