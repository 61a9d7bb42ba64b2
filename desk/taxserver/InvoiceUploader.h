#pragma once

#include <string>

#include "K7K8Link.h"

// The tax-server flows the forms call: the invoice-detail upload (pending
// details before an invoice, the new one after it in online issuing), the
// void data, the notice the server answers after an upload, and the storing
// of downloaded invoice details. This base class is the workstation without
// a tax server: nothing is uploaded and every answer is "not succeeded",
// which the forms treat as the server does.
namespace desk {

class InvoiceUploader {
 public:
  virtual ~InvoiceUploader() = default;
  // Verifies identity when needed, declares the details, then the void data.
  // 0 when the details were declared (DetailsPending is then clear), -1 when
  // the verification failed, else DeclareDetails' status.
  virtual int UploadInvoices() { return 1; }
  // The same right after an invoice was issued and stored: every box it
  // shows begins with `issuedGbk`, which says so, lest a failure of the
  // upload read as a failed sale.
  virtual int UploadAfterIssue(const std::string& /*issuedGbk*/) { return UploadInvoices(); }
  // Reads the collector's undeclared invoices, stores them in both databases
  // and uploads them. 0 when there was nothing to declare or every batch was
  // accepted and recorded on the collector.
  virtual int DeclareDetails() { return 1; }
  // Uploads List in batches of 20 detail records, each recorded on the
  // collector once the server took it. True when every batch was; false at
  // the first that was not (Batch then holds that batch's records as hex).
  virtual bool SendInvDetails(TInvDatas& /*List*/, std::string& Batch) {
    Batch.clear();
    return false;
  }
  // The collector's void data to the server. 0, or a status with Text set to
  // the message for the caller to show.
  virtual int UploadVoidData(std::string& Text) {
    Text.clear();
    return 1;
  }
  // The server's notice after an upload: 0 and its text on success.
  virtual int NetGetNotice(std::string& text) {
    text.clear();
    return 1;
  }
  // True when the notice held a limit tag (then removed from `text`) that was
  // applied or already in force.
  virtual bool ApplyLimitTag(std::string& /*text*/) { return false; }
  // Parses the invoices of a 0x71 answer's data and stores them in both
  // databases; sets OrigInvFound. 0, or 253 when the data did not parse (a
  // box has been shown and nothing is stored).
  virtual int AnalyseNetData(const std::string& /*Data*/) { return 253; }
};

}  // namespace desk
