#pragma once

// The issue of one general invoice, from the checks to the cleared form,
// without Qt. The entry form fills an IssueInput from its fields and hands
// the sequence an IssueEnv that reaches the collector, the store, the printer
// and the screen; tests hand it fakes or a collector simulator.
//
// Exactly once: an invoice is written to the collector at most once. Only a
// clear refusal means "not issued"; any other answer (silence, I/O failure,
// a frame that cannot be decoded, a status nobody knows) leaves the invoice in
// doubt. The doubt is settled by asking the collector, never by writing
// again: its current roll code and number, then the invoice of the number in
// doubt read back. Found: it is stored and printed once. Not found: it was not
// issued. Still unknown: a pending issue is kept in the main database and no
// invoice can be issued until a later press, or the next login, settles it.
// Once the collector has issued an invoice, a failure to stage or save falls
// back to the collector's read-back, and the form keeps its content until the
// invoice is stored.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/OperatorUi.h"
#include "core/SessionState.h"
#include "data/Database.h"
#include "issue/PreviewTexts.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"

namespace desk {

// One item line of the entry form as typed.
struct IssueLineInput {
  std::string ItemText;       // the item box's text
  bool ItemSelected = false;  // an entry of the item list is chosen
  std::string NumText;        // quantity
  std::string MoneyText;      // amount in yuan
  std::string PriceText;      // unit price in yuan
  std::string Unit;
  std::string TaxItemIndex;  // the card's, as Tax_Item keeps it ("0A")
  std::string ProductNo;
};

// One check of a family form's own fields. The first one that does not pass
// stops the press with its message; outside red-letter mode the operator is
// sent to its control.
struct IssueCheck {
  bool passes = true;
  std::string message;       // UTF-8
  std::string focusControl;  // object name of the widget to correct
};

class IssueEnv;

// The entry form's content for one invoice.
struct IssueInput {
  bool TestMode = false;
  bool RedLetter = false;
  std::string Payer;  // GBK
  std::string Remarks[3];
  std::string Drawer;
  std::string TradeName;
  std::string ReturnNo;      // red-letter: the original's number
  std::string ReturnInvNo;   // red-letter: the original's code
  std::string DiscountText;  // discount on the first line in yuan, empty when none
  std::vector<IssueLineInput> Lines;
  // The code sent as UserDTLNO; empty: "0000".
  std::string UserDTLNO;
  // The other party's identification number (String10), when the form has one.
  std::string PartyId;
  // The family's own boxes as the form holds them (SaleFields): with the
  // fields above they tell one sale on a form from another.
  std::string FamilySale;
  // The family's own checks, in their order, run after the drawer's and
  // before the sign of the total.
  std::vector<IssueCheck> FamilyChecks;
  // The batch row this invoice is issued for; 0 for an entry form's.
  int64_t BatchRowId = 0;
  // Fills the family's header and line fields once the general ones and the
  // kept lines are in the record (the first LineCount of its lines). False (having said why through the
  // environment) stops the press before the preview.
  std::function<bool(TrecordIn&, IssueEnv&)> FillFamilyFields;
};

// What a family's confirm preview shows beside the record and the record
// does not carry as such (GBK): the used-car buyer and market as the form
// holds them, the motor vehicle's price without VAT and its VAT (yuan texts).
struct FamilyPreviewTexts {
  std::string BuyerName;
  std::string BuyerAddr;
  std::string BuyerTel;
  std::string MarketName;
  std::string MarketTaxNo;
  std::string MarketAccount;
  std::string MarketAddr;
  std::string MarketTel;
  std::string PriceExclTax;
  std::string VatAmount;
};

// The invoice one press issues, as one value: what was written to the
// collector, its one total in fen, its kind, the amount in words, the print
// texts and the family's own print columns and, once the collector answered,
// its tax-control code and issue time. The sequence builds it once, from the
// form's input, before the preview: the preview shows this value, and
// staging, storing, printing, the upload and the pending record take it.
// Family extras travel as the family's print columns, which the family fills
// itself once the preview is confirmed.
struct IssuedInvoice {
  std::string InvCode;  // the roll code the invoice was staged under
  std::string InvNo;    // its number, 8 digits
  bool RedLetter = false;
  TrecordIn Record;      // what was written
  int64_t TotalFen = 0;  // the one total, negative on a red-letter invoice
  std::string AmountInWords;
  std::string DrawerName;
  std::string PayeeName;
  std::array<std::string, 3> RemarkLines;
  int TradeType = 0;
  int64_t BatchRowId = 0;  // the batch row it was issued for, 0 for none
  // The texts the page and roll layouts read beside the staged record.
  std::array<std::string, kLineTextCount> LineItemNames;
  std::array<std::string, kLineTextCount> LineAmounts;
  // The family's own print fields (export, motor vehicle, used car,
  // purchase) as the staged row takes them beside the general columns.
  StagedColumns PrintColumns;
  // What the family's confirm preview shows besides; only the preview reads
  // it, so a pending issue does not keep it.
  FamilyPreviewTexts PreviewTexts;
  // A test invoice is printed only; it never reaches the collector.
  bool TestMode = false;
  // The collector's answer (or its read-back): the tax-control code and the
  // issue time; empty while the invoice is in doubt.
  TrecordOut Out;
  std::string TaxCtrlCode;  // the code in 20 digits; empty for a test invoice
  // The invoice has been printed: a pending record kept after the print (a
  // batch row whose mark could not be written, a record that could not be
  // closed) says so, and whoever settles it does not print it again.
  bool Printed = false;
};

// An invoice the collector may or may not have issued, kept in the main
// database until it is settled: the issued invoice as it stood before the
// collector answered. It carries everything its storing, printing and upload
// need, so that settling it never takes a value from whatever invoice the
// session holds by then. Its record keeps everything but the answer (and the
// test flag: a test invoice is never in doubt).
using PendingIssue = IssuedInvoice;

// The trade type of a pending record written before it kept one: its
// environment takes the collector's.
constexpr int kTradeTypeNotKept = -1;

// The pending issue as one text for a database column, and back.
std::string EncodePendingIssue(const PendingIssue& pending);
bool DecodePendingIssue(const std::string& text, PendingIssue& pending);

// The invoice in doubt that an entry form's own press left for the sale the
// form holds: the roll code and number its pending record names, and the
// sale as the form held it then. The form keeps it for as long as it is
// open; a form opened anew, another family's form and the forms after a
// relogin start without one. The press that settles that record as issued
// clears the form as after any issue while the form holds that sale;
// settled as not issued or voided, the form keeps the sale for the clerk to
// issue. A sale typed over it meanwhile is another sale, and stays.
struct FormSaleInDoubt {
  std::string InvCode;
  std::string InvNo;
  std::string Sale;  // SaleOnForm of the press's input
  bool Names(const std::string& code, const std::string& number) const;
  void Clear() { *this = FormSaleInDoubt{}; }
};

// The sale an entry form holds, as one text: the header fields, the
// family's own boxes and the lines that would be kept (a line the press
// dropped is cleared on the form).
std::string SaleOnForm(const IssueInput& input);
// Texts of a form's boxes as one text, each kept apart from the next.
std::string SaleFields(const std::vector<std::string>& fields);

// What asking the collector told about an invoice in doubt.
enum class IssueDoubt {
  Issued,     // a normal or red-letter record of that number was read back
  Voided,     // the number holds a void record: that blank was voided, no invoice
  NotIssued,  // the collector clearly holds no record of that number
  Unknown,    // anything else, every collector error included
};

// The read-back's own answer when the collector holds no record of the
// number asked for; no collector error and no link status has this value.
constexpr int kNoSuchInvoice = -1000;

// Where a refused press sends the operator.
enum class IssueFocus { FirstAmount, Drawer, ReturnNo };

// What the sequence needs from the rest of the program.
class IssueEnv {
 public:
  virtual ~IssueEnv() = default;
  virtual bool PrinterPresent() = 0;
  virtual bool UseRollPrinter() = 0;
  virtual bool DetailsPending() = 0;
  virtual bool OnlineIssue() = 0;
  // Where this environment's boxes go: the operator kit of the screen it
  // stands for, or a test's record.
  virtual OperatorUi& Operator() = 0;
  // A modal warning box with the default caption.
  void ShowMessage(const std::string& utf8) { Operator().Warn(base::text::Utf8ToGbk(utf8)); }
  // The same with the information icon.
  void ShowInformation(const std::string& utf8) { Operator().Inform(base::text::Utf8ToGbk(utf8)); }
  // The form's information label.
  virtual void SetInfo(const std::string& utf8) = 0;
  // The field to correct after a refusal (when it is enabled).
  virtual void FocusOn(IssueFocus /*field*/) {}
  // A family check's control, by its object name.
  virtual void FocusOnControl(const std::string& /*objectName*/) {}
  // The number the invoice will take, once read from the collector.
  virtual void ShowCurInvNo(const std::string& /*invNo*/) {}
  // The focus pass over the line edits, after the printer check and the
  // pending upload: every line's exit rule runs once more and the form's
  // content is taken as it then stands. Environments without a form keep
  // the input they were given.
  virtual void CollectInput(IssueInput& /*input*/) {}
  virtual bool LoadUserMacInfo() = 0;
  // Reads the collector's current number; true when it lies in a roll.
  virtual bool LoadCurInvNo(std::string& invCode, std::string& invNo) = 0;
  virtual bool TaxItemExists(const std::string& index) = 0;
  // Rows of Invoice for the original (kind of each row) and red-letter rows
  // pointing at it.
  virtual std::vector<int> InvoiceKinds(const std::string& code, const std::string& number) = 0;
  virtual int RedRowsFor(const std::string& code, const std::string& number) = 0;
  // A red-letter invoice reverses only an original that exists (on the
  // collector or on the tax server); the check shows its own messages.
  virtual bool OriginalFound(const std::string& code, const std::string& number) = 0;
  // The print texts of the invoice about to be previewed, as this
  // environment has them: the sequence filled the words, the drawer, the
  // remarks and the line texts from the input once the record was built,
  // and the environment may take them (and the payee and the family's
  // preview texts) from where it keeps them instead.
  virtual void TakePrintTexts(IssueInput& /*input*/, IssuedInvoice& /*invoice*/) {}
  // The preview of the invoice as the sequence built it: what it shows is
  // what is sent, stored and printed. True when the operator confirmed.
  virtual bool Preview(const IssuedInvoice& invoice) = 0;
  // The collector issued the invoice: its tax-control code (five groups of
  // four) and its issue date-time, for the form to show while it is stored
  // and printed.
  virtual void ShowIssuedCode(const std::string& /*grouped*/, TDateTime /*issuedAt*/) {}
  // WriteRecord or RetreatRegistry.
  virtual int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool redLetter) = 0;
  // The collector's current roll code and number after an unclear answer.
  virtual int CurrentCollectorNo(std::string& invCode, std::string& invNo) = 0;
  // One issued invoice read back by its number (GetInvByNo): 0, kNoSuchInvoice
  // when the collector holds no record of it, or the failing status.
  virtual int ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data) = 0;
  virtual std::string ErrText(int status) = 0;
  // Stores an issued invoice from the collector's read-back in both
  // databases, under the kind and payee of `invoice`; 0 when it is in both.
  virtual int StoreReadBack(const TInvPrtData& /*data*/, const IssuedInvoice& /*invoice*/) { return 1; }
  // The rows of code and number the main database holds and the card's
  // backup database lacks, written there from the main rows; 0 when the
  // backup database holds them all. The failure is shown here.
  virtual int CatchUpBackup(const std::string& /*code*/, const std::string& /*number*/) { return 0; }
  // A settled batch invoice marks the row it was issued for; 1 when marked.
  virtual int MarkBatchRow(int64_t /*rowId*/) { return 0; }
  // The pending issue of the main database. Environments without a database
  // keep it for their own lifetime.
  virtual bool LoadPendingIssue(PendingIssue& pending) {
    if (!m_hasPending) return false;
    pending = m_pending;
    return true;
  }
  virtual int SavePendingIssue(const PendingIssue& pending) {
    m_pending = pending;
    m_hasPending = true;
    return 0;
  }
  virtual int ClearPendingIssue() {
    m_hasPending = false;
    return 0;
  }
  // The environment keeps the pending record on purpose once the invoice is
  // stored (a batch row whose mark could not be written): the sequence then
  // writes into it whether the invoice was printed instead of closing it.
  virtual bool KeepsPendingRecord() { return false; }
  // Why the main database refused its last write, in the database layer's
  // words (GBK; a full disk named with its folder); empty where unknown.
  virtual db::DbError LastStoreError() { return {}; }
  // The family's print fields of the invoice about to be sent, taken once
  // the preview was confirmed: they travel with the invoice, so that an
  // invoice settled later prints them whatever the form holds by then.
  virtual StagedColumns FamilyPrintColumns(const TrecordIn& /*rec*/) { return {}; }
  // Staging, saving and printing of the invoice; 0 on success. Staging
  // takes the invoice as the sequence built it: record, answer, total,
  // words and print texts are its own.
  virtual int Stage(const IssuedInvoice& invoice) = 0;
  // Writes the family's print fields into the invoice just staged; 0 on
  // success.
  virtual int StageFamilyColumns(const StagedColumns& /*columns*/) { return 0; }
  // Stores the invoice just staged in both databases; 0 on success.
  virtual int Save(const IssuedInvoice& invoice) = 0;
  // Prints the invoice just staged on the printer and in the layout its own
  // trade type and code call for, whatever the session holds; the job is
  // named and marked after `invoice`, the layouts print the staged rows.
  virtual int Print(const IssuedInvoice& invoice) = 0;
  virtual std::string ReadTestInvNo() = 0;  // 8 digits, empty when unreadable
  // Test invoices carry placeholders for the machine, the taxpayer and the
  // tax-control code, and today's date.
  virtual void UseTestHeader() {}
  virtual void BumpTestInvNo() = 0;
  virtual void SyncRollsAndManage() = 0;
  virtual void ResetForm() = 0;
  // The invoice in doubt of the sale on the entry form this environment
  // stands for; none where no form holds a sale (a start, a batch run).
  virtual FormSaleInDoubt* FormSale() { return nullptr; }

 private:
  PendingIssue m_pending;
  bool m_hasPending = false;
};

// How one press ended.
enum class IssueOutcome {
  Stopped,          // nothing issued
  Issued,           // issued, stored and printed
  IssuedWithFault,  // issued; a later step failed and was shown
  Recovered,        // the answer was lost; the invoice was read back and kept
  Settled,          // an earlier invoice in doubt was found issued and kept; this press issued nothing
  Pending,          // whether the collector issued it cannot be told yet
};

// Quantity text as the collector takes it: "3" -> ("2","300"), "1.5" -> ("1","15").
bool QuantityFields(const std::string& text, std::string& numDec, std::string& itemNum);

// A refusal by the collector, or before anything was sent; every other
// non-zero status of a command that writes leaves its outcome in doubt, to be
// settled by reading back.
inline bool IsClearCollectorRefusal(int status) { return status > 0 || status == -7 || status == -13 || status == -15; }

class IssueSequence {
 public:
  // `state` takes the test invoice's number, the total in figures and words
  // and, after a failed upload, the need to verify the identity again.
  IssueSequence(SessionState& state, IssueEnv& env, InvoiceUploader& uploader)
      : m_state(state), m_env(env), m_uploader(uploader) {}

  IssueOutcome Run(IssueInput& input);
  // Settles a pending issue without the form (at login): asks the collector
  // and, when it issued the invoice, stores and prints it. Stopped when none
  // was pending or the collector had not issued it.
  IssueOutcome SettlePending();

  // The invoice of the last press (or of the settling), as built.
  const IssuedInvoice& Invoice() const { return m_invoice; }
  const TrecordIn& RecordIn() const { return m_invoice.Record; }
  const TrecordOut& RecordOut() const { return m_invoice.Out; }
  const std::string& TaxCtrlCode() const { return m_invoice.TaxCtrlCode; }
  const std::string& CurInvNo() const { return m_invoice.InvNo; }
  const std::string& CurInvCode() const { return m_invoice.InvCode; }
  // The invoice this press issued (empty when it issued none).
  const std::string& IssuedInvNo() const { return m_issuedInvNo; }
  const std::string& IssuedInvCode() const { return m_issuedInvCode; }
  // The invoice's one total in fen: the kept lines plus the discount.
  int64_t TotalFen() const { return m_invoice.TotalFen; }

  static constexpr int64_t kMaxFen = 4294967295LL;

 private:
  bool Validate(IssueInput& input, int64_t& totalFen);
  bool BuildRecord(IssueInput& input);
  static bool IsClearRefusal(int status) { return IsClearCollectorRefusal(status); }
  IssueDoubt Resolve(const std::string& invCode, const std::string& invNo, TInvPrtData& data);
  // Asks the collector about the pending issue; nullopt-like Stopped when the
  // press may go on (nothing pending). What the collector said of the
  // record, and the record's name, are kept for the press.
  bool SettleOnPress(IssueOutcome& outcome);
  // One press once no invoice is in doubt any more.
  IssueOutcome IssueOnPress(IssueInput& input);
  // The press left the pending record of its own sale: the form learns it.
  void NoteFormSaleInDoubt();
  // `goesOn`: the invoice was stored and printed and its record is closed
  // now; a press issues the sale on its form.
  IssueOutcome SettleFound(const PendingIssue& pending, const TInvPrtData& data, bool& goesOn);
  // The print texts of the invoice, from the input and then the
  // environment, before the preview shows them.
  void BuildPrintTexts(IssueInput& input);
  // `storedAlready`: the invoice the program stopped on was found in both
  // databases; it is staged and printed, never stored again.
  IssueOutcome AfterIssue(bool recovered, const TInvPrtData* readBack, bool storedAlready = false);
  // The collector's read-back into the databases after staging or saving
  // failed; true when stored.
  bool StoreFromReadBack(const TInvPrtData* readBack);

  SessionState& m_state;
  IssueEnv& m_env;
  InvoiceUploader& m_uploader;
  IssuedInvoice m_invoice;
  std::string m_issuedInvNo;
  std::string m_issuedInvCode;
  // Settling an earlier invoice: the form's reset is left to the press,
  // which knows whether that invoice was the form's own sale.
  bool m_settling = false;
  // The sale this press took from the form (SaleOnForm).
  std::string m_sale;
  // What the last settling found of the pending record, and its name.
  bool m_settledAny = false;
  IssueDoubt m_settledAs = IssueDoubt::Unknown;
  std::string m_settledCode;
  std::string m_settledNo;
  // The settled invoice's batch row could not be marked: its pending record
  // stays once the invoice is stored.
  bool m_keepsPending = false;
};

}  // namespace desk
