#include "taxserver/DetailRecord.h"

// Placeholder until the record layout is in: nothing can be built or parsed.
namespace desk {

bool BuildDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup&, std::string& frameHex, std::string& error) {
  frameHex.clear();
  error = invoice.InvCode + " " + invoice.InvNo;
  return false;
}

bool ParseNetData(const std::string&, uint8_t, TInvDatas&, std::string& error) {
  error = "not parsed";
  return false;
}

}  // namespace desk
