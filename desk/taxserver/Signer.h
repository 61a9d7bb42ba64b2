#pragma once

#include <string>

// The fiscal card's signature of the tax server's challenge. The collector
// signs through its DataSign command; tests put the simulated card here.
namespace desk {

class Signer {
 public:
  virtual ~Signer() = default;
  // Sign = the card's 128-byte signature of the bytes DataHex spells, as 256
  // upper-case hex digits. 0, or the collector's status (as the link library
  // answers it) when the card could not sign.
  virtual int Sign(const std::string& DataHex, std::string& Sign) = 0;
};

// Signs through the link library's DataSign export.
class CollectorSigner : public Signer {
 public:
  int Sign(const std::string& DataHex, std::string& Sign) override;
};

}  // namespace desk
