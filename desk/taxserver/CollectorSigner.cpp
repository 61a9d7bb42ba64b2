#include "taxserver/Signer.h"

#include "K7K8Link.h"

namespace desk {

// The fiscal card in the collector signs the challenge.
int CollectorSigner::Sign(const std::string& DataHex, std::string& Sign) { return DataSign(DataHex, Sign); }

}  // namespace desk
