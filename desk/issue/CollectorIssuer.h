#pragma once

// The collector side of the issue sequence over the link exports: the one
// write, and, when its answer was lost, the current number and the read-back
// that tell whether the invoice was issued after all.
#include <string>

#include "K7K8Link.h"

namespace desk {

class CollectorIssuer {
 public:
  // RetreatRegistry for a red-letter invoice, WriteRecord otherwise.
  int Write(const TrecordIn& rec, TrecordOut& out, bool redLetter);
  // The collector's next number as 8 digits, and its roll code.
  int CurrentNo(std::string& invNo, std::string& invCode);
  // The invoice `invNo` of roll `invCode` as the collector keeps it;
  // kNoSuchInvoice when the collector holds no such invoice.
  int ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data);
};

}  // namespace desk
