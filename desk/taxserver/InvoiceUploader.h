#pragma once

#include <string>

// The tax-server client's invoice-detail upload as the issuing forms use it:
// pending details before an invoice, the new one after it in online issuing,
// and the notice the server answers after an upload. The upload flows come
// with their own exchanges; until they are in place nothing is uploaded and
// every answer is "not succeeded", which the forms treat as the server does.
namespace desk {

class InvoiceUploader {
 public:
  virtual ~InvoiceUploader() = default;
  // 0 when the pending details were uploaded (DetailsPending is then clear).
  virtual int UploadInvoices() { return 1; }
  // The server's notice after an upload: 0 and its text on success.
  virtual int NetGetNotice(std::string& text) {
    text.clear();
    return 1;
  }
  // True when the notice held a limit tag that was applied or in force.
  virtual bool ApplyLimitTag(const std::string& /*text*/) { return false; }
};

}  // namespace desk
