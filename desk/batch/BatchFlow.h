#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "batch/BatchIssue.h"
#include "data/BatchInvStore.h"

// What the batch form shows and stores, without its widgets: the prepared
// invoices of the batch table, the checks before a run and the run itself
// over the batch and the catalogue.
namespace desk {

class InvoiceUploader;
struct SessionState;
class TDm_Tax;

class BatchFlow {
 public:
  BatchFlow(TDm_Tax& dm, SessionState& state);

  // The grid's columns left to right.
  static const std::vector<BatchGridColumn>& GridColumns() { return BatchGridColumns(); }
  // The batch rows in number order.
  std::vector<BatchRow> Rows();
  // The rows not issued yet.
  int CountUnissued();
  // The unissued rows marked for a run (below zero: not read).
  int CountMarked();
  // Puts `rows` in place of the batch, all or none; false when not written.
  bool Replace(const std::vector<BatchRow>& rows);
  // The writes of the grid; each answers the store's status (below zero:
  // not written).
  int Update(const BatchRow& row);
  int Remove(int64_t listNo);
  int SetCanprint(int64_t listNo, bool isMarked);
  int SetCanprintAll(bool isMarked);

  // True when the catalogue has tax items to issue against.
  bool HasTaxItems();
  // True when the page printer has a layout for the current trade type.
  bool HasPageLayout();
  // True when an invoice issued earlier is still in doubt.
  bool IssuePending();

  // The run over this batch through `env`; its catalogue numbers new
  // products with the taxpayer's width.
  std::unique_ptr<BatchRun> MakeRun(BatchIssueEnv& env, InvoiceUploader& uploader, BatchProgress& progress);

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  BatchInvStore m_store;
  std::unique_ptr<StoreBatchCatalogue> m_catalogue;
};

}  // namespace desk
