#include "issue/CollectorIssuer.h"

#include "K7K8CollectorStatus.h"
#include "issue/IssueSequence.h"
#include "session/CommonSession.h"

#include "text/TextRules.h"

namespace desk {

int CollectorIssuer::Write(const TrecordIn& rec, TrecordOut& out, bool redLetter) {
  return redLetter ? RetreatRegistry(rec, out) : WriteRecord(rec, out);
}

int CollectorIssuer::CurrentNo(std::string& invNo, std::string& invCode) {
  std::string no, code;
  const int status = GetCurrInvNO(no, code);
  if (status != 0) return status;
  invNo = no.size() < 8 ? std::string(8 - no.size(), '0') + no : no;
  invCode = code;
  return 0;
}

int CollectorIssuer::ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data) {
  TInvDatas list;
  const int status = GetInvByNo(invNo, invNo, invCode, list);
  // The collector's "no matching record" is the one clear answer that it
  // holds no such invoice; every other error leaves the question open.
  if (k7link::ErCodeOf(status) == k7link::kErNoMatchingRecord) return kNoSuchInvoice;
  if (status != 0) return status;
  for (const auto& item : list.Items) {
    if (base::text::IsDigitNumber(item.InvNo) && base::text::IsDigitNumber(invNo) &&
        std::stoull(item.InvNo) == std::stoull(invNo)) {
      data = item;
      return 0;
    }
  }
  // A clear answer without that number: distinct from every collector error,
  // which leaves the invoice in doubt.
  return kNoSuchInvoice;
}

}  // namespace desk
