#include "taxserver/Signer.h"

namespace desk {

// The link library does not export DataSign yet. Until it does this signer
// answers -1 (the link's "no usable answer"), so a verification through it
// fails with the collector's error box instead of sending anything; the body
// becomes `return DataSign(DataHex, Sign);` once the export is there.
int CollectorSigner::Sign(const std::string& /*DataHex*/, std::string& /*Sign*/) { return -1; }

}  // namespace desk
