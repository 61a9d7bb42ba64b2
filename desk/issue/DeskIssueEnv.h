#pragma once

// The issue sequence's environment over the workstation's own parts: the
// collector through the session wrappers and the link, the invoice store, the
// settings of the data root. What needs the screen or the printer (the boxes,
// the preview, the print, the form's reset) is left to the entry form's
// environment, which derives from this one.
#include <string>
#include <vector>

#include "core/SessionState.h"
#include "issue/CollectorIssuer.h"
#include "issue/IssueSequence.h"

namespace desk {

class CollectorSession;
class InvoiceStore;
struct InvoiceToStage;
class SessionUi;
class TDm_Tax;

// The fixed texts test invoices carry in place of the real ones.
constexpr char kTestMachineNo[] = "XXXXXXXXXXXXXXXX";
constexpr char kTestTaxCtrlCode[] = "XXXXXXXXXXXXXXXXXXXX";
constexpr char kTestTaxNo[] = "XXXXXXXXXXXXXXXX";

// Stamps the print columns on the staged TempInvoice row: the payer and the
// taxpayer in two lines each, the remark lines and the two column captions.
// 0 or the failing status.
int StagePrintColumns(TDm_Tax& dm, const TrecordIn& rec, const std::string& compNameGbk, bool isNumPriceSwapped);

// The staging of `invoice`: the invoice's own trade type, record, answer,
// total, words, texts and tax-control code (a test invoice's placeholder),
// with the taxpayer's values of `state` (read only).
InvoiceToStage InvoiceToStageOf(const IssuedInvoice& invoice, const SessionState& state);

class DeskIssueEnv : public IssueEnv {
 public:
  DeskIssueEnv(TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui, std::string dataRoot);

  bool UseRollPrinter() override;
  bool DetailsPending() override;
  bool OnlineIssue() override;
  bool LoadUserMacInfo() override;
  bool LoadCurInvNo(std::string& invCode, std::string& invNo) override;
  bool TaxItemExists(const std::string& index) override;
  std::vector<int> InvoiceKinds(const std::string& code, const std::string& number) override;
  int RedRowsFor(const std::string& code, const std::string& number) override;
  bool OriginalFound(const std::string& code, const std::string& number) override;
  int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool redLetter) override;
  int CurrentCollectorNo(std::string& invCode, std::string& invNo) override;
  int StoreReadBack(const TInvPrtData& data, const IssuedInvoice& invoice) override;
  int CatchUpBackup(const std::string& code, const std::string& number) override;
  int MarkBatchRow(int64_t rowId) override;
  bool LoadPendingIssue(PendingIssue& pending) override;
  int SavePendingIssue(const PendingIssue& pending) override;
  int ClearPendingIssue() override;
  db::DbError LastStoreError() override;
  int ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data) override;
  std::string ErrText(int status) override;
  void UseTestHeader() override;
  int Stage(const IssuedInvoice& invoice) override;
  int StageFamilyColumns(const StagedColumns& columns) override;
  int Save(const IssuedInvoice& invoice) override;
  std::string ReadTestInvNo() override;
  void BumpTestInvNo() override;
  void SyncRollsAndManage() override;

  // How long the write may take before its answer counts as lost; the
  // session's long default unless a caller sets another.
  void SetWriteTimeOut(int timeOutMs) { m_writeTimeOutMs = timeOutMs; }

 protected:
  TDm_Tax& m_dm;
  CollectorSession& m_session;
  // The session values of the collector session above.
  SessionState& m_state;
  InvoiceStore& m_store;
  SessionUi& m_ui;
  std::string m_dataRoot;
  CollectorIssuer m_issuer;
  int m_writeTimeOutMs;
};

}  // namespace desk
