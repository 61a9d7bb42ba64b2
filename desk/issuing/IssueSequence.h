#pragma once

// The issue of one general invoice, from the checks to the cleared form,
// without Qt. The entry form fills an IssueInput from its fields and hands
// the sequence an IssueEnv that reaches the collector, the store, the printer
// and the screen; tests hand it fakes or a collector simulator.
//
// Exactly once: an invoice is written to the collector at most once per press.
// When the write's answer is lost (silence, I/O failure, damaged frame) the
// sequence does not write again; it asks the collector for its current
// number and, when the number moved on, reads the invoice back and stores and
// prints it as issued. Once the collector has issued an invoice, a failure to
// stage, save or print is shown with its code and number and never leads to a
// second issue.

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "taxserver/InvoiceUploader.h"

namespace desk {

// One item line of the entry form as typed.
struct IssueLineInput {
  std::string ItemText;      // the item box's text
  bool ItemSelected = false; // an entry of the item list is chosen
  std::string NumText;       // quantity
  std::string MoneyText;     // amount in yuan
  std::string PriceText;     // unit price in yuan
  std::string Unit;
  std::string TaxItemIndex;
  std::string ProductNo;
};

// The entry form's content for one invoice.
struct IssueInput {
  bool TestMode = false;
  bool RedLetter = false;
  std::string Payer;            // GBK
  std::string Remarks[3];
  std::string Drawer;
  std::string TradeName;
  std::string ReturnNo;         // red-letter: the original's number
  std::string ReturnInvNo;      // red-letter: the original's code
  std::string DiscountText;     // discount on the first line in yuan, empty when none
  std::vector<IssueLineInput> Lines;
};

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
  // A modal warning box (the caption is the environment's).
  virtual void ShowMessage(const std::string& utf8) = 0;
  // The same with the information icon.
  virtual void ShowInformation(const std::string& utf8) { ShowMessage(utf8); }
  // The form's information label.
  virtual void SetInfo(const std::string& utf8) = 0;
  // The field to correct after a refusal (when it is enabled).
  virtual void FocusOn(IssueFocus /*field*/) {}
  // The number the invoice will take, once read from the collector.
  virtual void ShowCurInvNo(const std::string& /*invNo*/) {}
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
  // The preview; true when the operator confirmed.
  virtual bool Preview(const TrecordIn& rec) = 0;
  // The collector issued the invoice: its tax-control code (five groups of
  // four) and its issue date-time, for the form to show while it is stored
  // and printed.
  virtual void ShowIssuedCode(const std::string& /*grouped*/, TDateTime /*issuedAt*/) {}
  // WriteRecord or RetreatRegistry.
  virtual int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool redLetter) = 0;
  // The collector's current number after a lost answer (empty when unknown).
  virtual int CurrentCollectorNo(std::string& invNo) = 0;
  // One issued invoice read back by its number (GetInvByNo).
  virtual int ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data) = 0;
  virtual std::string ErrText(int status) = 0;
  // Staging, saving and printing of the invoice; 0 on success.
  virtual int Stage(const TrecordIn& rec, const TrecordOut& out, const std::string& invCode,
                    const std::string& invNo) = 0;
  virtual int Save() = 0;
  virtual int Print(bool roll) = 0;
  virtual std::string ReadTestInvNo() = 0;  // 8 digits, empty when unreadable
  // Test invoices carry placeholders for the machine, the taxpayer and the
  // tax-control code, and today's date.
  virtual void UseTestHeader() {}
  virtual void BumpTestInvNo() = 0;
  virtual void SyncRollsAndManage() = 0;
  virtual void ResetForm() = 0;
};

// How one press ended.
enum class IssueOutcome {
  Stopped,        // nothing issued
  Issued,         // issued, stored and printed
  IssuedWithFault,// issued; a later step failed and was shown
  Recovered,      // the answer was lost; the invoice was read back and kept
};

// Quantity text as the collector takes it: "3" -> ("2","300"), "1.5" -> ("1","15").
bool QuantityFields(const std::string& text, std::string& numDec, std::string& itemNum);
// A yuan amount typed as decimal text in fen, exact (no floating point).
// False for text that is no number or has more than two decimals beyond zeros.
bool TextToFen(const std::string& text, int64_t& fen);

class IssueSequence {
 public:
  IssueSequence(IssueEnv& env, InvoiceUploader& uploader) : m_env(env), m_uploader(uploader) {}

  IssueOutcome Run(IssueInput& input);

  const TrecordIn& RecordIn() const { return m_recordIn; }
  const TrecordOut& RecordOut() const { return m_recordOut; }
  const std::string& TaxCtrlCode() const { return m_taxCtrlCode; }
  const std::string& CurInvNo() const { return m_curInvNo; }
  const std::string& CurInvCode() const { return m_curInvCode; }
  // The invoice this press issued (empty when it issued none).
  const std::string& IssuedInvNo() const { return m_issuedInvNo; }
  const std::string& IssuedInvCode() const { return m_issuedInvCode; }

  static constexpr int64_t kMaxFen = 4294967295LL;

 private:
  bool Validate(IssueInput& input, int64_t& totalFen);
  bool BuildRecord(IssueInput& input);
  bool IsTransportFailure(int status) const { return status == -1 || status == -5 || status == -11; }
  IssueOutcome AfterIssue(bool recovered);

  IssueEnv& m_env;
  InvoiceUploader& m_uploader;
  TrecordIn m_recordIn;
  TrecordOut m_recordOut;
  std::string m_taxCtrlCode;
  std::string m_curInvNo;
  std::string m_curInvCode;
  std::string m_issuedInvNo;
  std::string m_issuedInvCode;
  bool m_redLetter = false;
  bool m_testMode = false;
};

}  // namespace desk
