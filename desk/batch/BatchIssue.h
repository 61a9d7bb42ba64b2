#pragma once

#include <optional>

// Batch issuing without Qt: a prepared invoice turned into the issue
// sequence's input, the sequence's environment for a run without a form,
// and the run over the marked rows. Each invoice goes through the same
// IssueSequence as the entry forms, so a lost answer is settled by reading
// back, never by writing again.
#include <array>
#include <cstdint>
#include <string>

#include "data/BatchInvStore.h"
#include "data/ProductStore.h"
#include "issue/DeskIssueEnv.h"
#include "issue/IssueSequence.h"

namespace desk {

// Where the items of a batch invoice are found or catalogued.
class BatchCatalogue {
 public:
  virtual ~BatchCatalogue() = default;
  // The first product of exactly that name.
  virtual bool FindProduct(const std::string& nameGbk, std::string& productNo, std::string& taxItemIndex) = 0;
  // The tax item of exactly that name.
  virtual bool FindTaxItem(const std::string& nameGbk, TaxItemRow& item) = 0;
  // Catalogues a new product under `item` with the next free number;
  // false when no number is left or the row cannot be stored.
  virtual bool AddProduct(const std::string& nameGbk, const std::string& unit, const TaxItemRow& item,
                          std::string& productNo) = 0;
};

// The catalogue of the main database.
class StoreBatchCatalogue : public BatchCatalogue {
 public:
  StoreBatchCatalogue(TDm_Tax& dm, int productNoWidth) : m_dm(dm), m_width(productNoWidth) {}
  bool FindProduct(const std::string& nameGbk, std::string& productNo, std::string& taxItemIndex) override;
  bool FindTaxItem(const std::string& nameGbk, TaxItemRow& item) override;
  bool AddProduct(const std::string& nameGbk, const std::string& unit, const TaxItemRow& item,
                  std::string& productNo) override;

 private:
  TDm_Tax& m_dm;
  int m_width;
};

// One prepared invoice ready for the issue sequence, with the texts the
// print layouts read.
struct BatchInvoice {
  IssueInput Input;
  std::array<std::string, kBatchLines> LineItemNames;
  std::array<std::string, kBatchLines> LineAmounts;  // "%.2f", empty for a line of no amount
  std::string Payee;
  int64_t TotalFen = 0;  // the lines less the discount: what the collector receives
};

// The first reason a run would refuse the row's figures (GBK), and the file
// field it lies in (0-based, the import's numbering); nothing when the
// figures can be issued. Checked when the file is imported, so that a run
// never stops at a row whose numbers it cannot issue.
struct BatchAmountFault {
  std::string WarningGbk;
  size_t Field = 0;
};
std::optional<BatchAmountFault> BatchAmountFaultOf(const BatchRow& row);

// The row as the issue sequence's input; false with the message to show
// (GBK) when the row cannot be issued.
bool BuildBatchInvoice(const BatchRow& row, BatchCatalogue& catalogue, int productNoWidth, BatchInvoice& invoice,
                       std::string& messageGbk);

// The sequence's environment for a batch run: no preview, no pending
// details to upload first, no upload after; the row is marked issued the
// moment the collector answers that it issued the invoice, before staging
// and printing, so that no later fault can make it be issued again.
class BatchIssueEnv : public DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;

  // The row the next issue belongs to, and the store it is marked in.
  void SetCurrentRow(BatchInvStore* store, int64_t listNo) {
    m_batchStore = store;
    m_listNo = listNo;
    m_isMarked = false;
    m_markFailed = false;
    m_noNextNumber = false;
    m_unmarkedRow = 0;
  }
  bool RowMarked() const { return m_isMarked; }
  bool MarkFailed() const { return m_markFailed; }
  // After the invoice the collector had no next number in a roll.
  bool NoNextNumber() const { return m_noNextNumber; }

  bool DetailsPending() override { return false; }
  bool OnlineIssue() override { return false; }
  // The texts the invoice of the next row prints beside its record, as the
  // row gives them before the sequence cuts its input.
  void SetRowTexts(const BatchInvoice& invoice);
  void TakePrintTexts(IssueInput& input, IssuedInvoice& invoice) override;
  bool Preview(const IssuedInvoice&) override { return true; }
  void ShowIssuedCode(const std::string& grouped, TDateTime issuedAt) override;
  // The payer and the taxpayer in lines of 30 and 42 bytes, and quantity
  // always before price.
  StagedColumns FamilyPrintColumns(const TrecordIn& rec) override;
  int Stage(const IssuedInvoice& invoice) override;
  int MarkBatchRow(int64_t rowId) override;
  // The record of an invoice whose row is not marked issued stays: the next
  // run reads the invoice back and marks the row it names before anything
  // else, so the row is never issued twice.
  int ClearPendingIssue() override;
  bool KeepsPendingRecord() override { return m_unmarkedRow != 0; }
  void SyncRollsAndManage() override;
  void ResetForm() override {}

 protected:
  void MarkRow();

 private:
  IssuedInvoice m_rowTexts;
  bool m_hasRowTexts = false;
  BatchInvStore* m_batchStore = nullptr;
  int64_t m_listNo = 0;
  bool m_isMarked = false;
  bool m_markFailed = false;
  bool m_noNextNumber = false;
  // The row whose invoice the collector issued but whose mark failed.
  int64_t m_unmarkedRow = 0;
};

// What a run shows between invoices.
class BatchProgress {
 public:
  virtual ~BatchProgress() = default;
  virtual void RowIssued(int64_t /*listNo*/, int /*done*/) {}
  virtual void CurInvNoChanged(const std::string& /*invNo*/) {}
  // The pause after an invoice; true when the operator asked to stop.
  virtual bool PauseAndCheckStop(int /*ms*/) { return false; }
};

enum class BatchEnd { Done, Stopped, Failed };

struct BatchResult {
  int Issued = 0;
  // Rows whose invoice an earlier run left in doubt and this run found
  // issued before it went on: settled, not issued anew.
  int Settled = 0;
  BatchEnd End = BatchEnd::Done;
};

class BatchRun {
 public:
  BatchRun(SessionState& state, BatchIssueEnv& env, InvoiceUploader& uploader, BatchInvStore& store,
           BatchCatalogue& catalogue, BatchProgress& progress)
      : m_state(state),
        m_env(env),
        m_uploader(uploader),
        m_store(store),
        m_catalogue(catalogue),
        m_progress(progress) {}

  // Pauses after the first invoice and after each later one (ms).
  void SetPauses(int firstMs, int laterMs) {
    m_firstPauseMs = firstMs;
    m_laterPauseMs = laterMs;
  }

  // Issues up to `count` of the marked, unissued rows in ListNO order.
  BatchResult IssueMarked(int count);
  // Issues one row, marked or not; nothing for an issued row.
  BatchResult IssueOne(int64_t listNo);

 private:
  // Settles an invoice an earlier run left in doubt, counting its row in
  // `result` when the collector had issued it; false when the run cannot go
  // on.
  bool SettleEarlier(BatchResult& result);
  // Issues the row; false when the run stops after it.
  bool IssueRow(const BatchRow& row, bool& issued);

  SessionState& m_state;
  BatchIssueEnv& m_env;
  InvoiceUploader& m_uploader;
  BatchInvStore& m_store;
  BatchCatalogue& m_catalogue;
  BatchProgress& m_progress;
  int m_firstPauseMs = 10000;
  int m_laterPauseMs = 7000;
};

}  // namespace desk
