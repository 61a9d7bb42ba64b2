#pragma once

#include <functional>
#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/ServerUi.h"
#include "taxserver/TaxBusiness.h"

// The upload flows over the tax server's business commands and the
// collector link: the undeclared invoice details in batches, the void data,
// the notice after an upload with its limit tag, and the storing of
// downloaded invoice details.
namespace desk {

// Invoices per detail request: twenty records keep one request, encrypted
// and framed, inside the exchange's buffers.
constexpr int kDetailBatchSize = 20;

class InvoiceUploadFlow : public InvoiceUploader {
 public:
  // `readTradeType` reads the collector's trade type into CurTradeType's
  // place (the session wrapper's, which shows its own failure).
  InvoiceUploadFlow(SessionState& state, TDm_Tax& dm, TaxBusiness& business, InvoiceStore& store, ServerUi& ui,
                    std::function<int(uint8_t&)> readTradeType);

  // 0 when the details were declared (DetailsPending is then clear); -1 when
  // identity verification failed (box shown); else the failing status of
  // DeclareDetails, shown unless a box already told it. The void data goes
  // after the details either way; its failure is written to the send log.
  int UploadInvoices() override;
  int UploadAfterIssue(const std::string& issuedGbk) override;
  // 0 when there was nothing to declare or every batch was accepted and
  // recorded on the collector; else the first failing status: the
  // collector's (box shown), the server's refusal (kServerRefused, its text
  // in ServerErrText), the exchange's, or kServerFailed for a record that
  // could not be built or a batch the collector could not record.
  int DeclareDetails() override;
  bool SendInvDetails(TInvDatas& List, std::string& Batch) override;
  // 0, or the failing status with Text set; an empty void list sends nothing
  // and succeeds.
  int UploadVoidData(std::string& Text) override;
  int NetGetNotice(std::string& text) override;
  bool ApplyLimitTag(std::string& text) override;
  int AnalyseNetData(const std::string& Data) override;

  // The status of the last SendInvDetails: 0, or what stopped it.
  int LastSendStatus() const { return m_sendStatus; }

  // The ending of an invoice a press left in doubt (the issue sequence's
  // settling: its box, its storing and its print), handed what a detail
  // upload finds pending before the upload stores the collector's invoices:
  // stored from the collector alone it would lack what the counter typed
  // (the payee, the family's print fields), and be closed by no one.
  void SetPendingEnding(std::function<void()> ending) { m_pendingEnding = std::move(ending); }

 private:
  // Verifies identity when IdentityChecked is clear: 0 or the status.
  int EnsureIdentity();
  void Warn(const std::string& textGbk);
  // "发票上传失败！…" with the server's text, after this upload's lead.
  void ShowUploadFailed();

  SessionState& m_state;
  TDm_Tax& m_dm;
  TaxBusiness& m_business;
  InvoiceStore& m_store;
  ServerUi& m_ui;
  std::function<int(uint8_t&)> m_readTradeType;
  int m_sendStatus = 0;
  // The failure that ended the last SendInvDetails has been shown already.
  bool m_isSendFailureShown = false;
  std::function<void()> m_pendingEnding;
  // The ending runs (and may upload its invoice): it is not handed over again.
  bool m_isEnding = false;
  // What every box of this upload begins with (GBK): the invoice an issue
  // stored just before it.
  std::string m_boxLead;
};

}  // namespace desk
