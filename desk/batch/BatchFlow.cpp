/*
 * Passes the batch form's reads and writes to the batch table's store, and turns the checks before
 * a run into plain yes or no answers. The store lives as long as the flow; the catalogue is made
 * anew for each run.
 */
#include "batch/BatchFlow.h"

#include "core/SessionState.h"
#include "data/PrintLayoutStore.h"
#include "data/ProductStore.h"
#include "data/dmMain.h"
#include "issue/PendingIssueStore.h"

namespace desk {

BatchFlow::BatchFlow(TDm_Tax& dm, SessionState& state) : m_dm(dm), m_state(state), m_store(dm) {}

std::vector<BatchRow> BatchFlow::Rows() {
  std::vector<BatchRow> rows;
  m_store.List(rows);
  return rows;
}

int BatchFlow::CountUnissued() { return m_store.CountUnissued(); }

int BatchFlow::CountMarked() { return m_store.CountMarked(); }

bool BatchFlow::Replace(const std::vector<BatchRow>& rows) { return m_store.Replace(rows) == db::kDbOk; }

int BatchFlow::Update(const BatchRow& row) { return m_store.Update(row); }

int BatchFlow::Remove(int64_t listNo) { return m_store.Remove(listNo); }

int BatchFlow::SetCanprint(int64_t listNo, bool isMarked) { return m_store.SetCanprint(listNo, isMarked); }

int BatchFlow::SetCanprintAll(bool isMarked) { return m_store.SetCanprintAll(isMarked); }

bool BatchFlow::HasTaxItems() { return ProductStore(m_dm).HasTaxItems(); }

// A count of zero and a negative status both come out as "no layout".
bool BatchFlow::HasPageLayout() {
  db::RowSet page;
  return PrintLayoutStore(m_dm.ADOConnect()).FindPage(m_state.taxpayer.CurTradeType, page) > 0;
}

// The qualifier reaches the free function; the bare name would find this method.
bool BatchFlow::IssuePending() { return desk::IssuePending(m_dm.ADOConnect()); }

// The flow, not the run, owns the catalogue, and each call destroys the one before. Finish with an
// earlier run before making another.
std::unique_ptr<BatchRun> BatchFlow::MakeRun(BatchIssueEnv& env, InvoiceUploader& uploader, BatchProgress& progress) {
  m_catalogue = std::make_unique<StoreBatchCatalogue>(m_dm, m_state.taxpayer.ProductNoWidth);
  return std::make_unique<BatchRun>(m_state, env, uploader, m_store, *m_catalogue, progress);
}

}  // namespace desk
