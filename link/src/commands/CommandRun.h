#pragma once

// The run that every command export of the roll and declaration families
// shares: a request built from the arguments (or refused), one exchange, and
// the answer's data handed to the export's decoder.

#include <cstdint>
#include <string>
#include <string_view>

#include "wire/Exchange.h"
#include "K7K8LinkStatus.h"

namespace k7cmd {

struct CmdRequest {
  uint8_t cmd = 0;
  std::string payloadHex;
};

// `decode(dataHex)` answers 0 or a decoding failure code.
template <typename Decode>
int RunRequest(const CmdRequest& request, Decode&& decode) {
  std::string data;
  int rc = k7wire::RunCommand(request.cmd, request.payloadHex, data);
  if (rc != 0) return rc;
  return decode(std::string_view(data));
}

inline int RunRequest(const CmdRequest& request) {
  return RunRequest(request, [](std::string_view) { return 0; });
}

// A command whose request is refused answers `k7link::kBadRequest` without exchange.
template <typename Decode>
int RunBuilt(bool built, const CmdRequest& request, Decode&& decode) {
  if (!built) return k7link::kBadRequest;
  return RunRequest(request, decode);
}

inline int RunBuilt(bool built, const CmdRequest& request) {
  if (!built) return k7link::kBadRequest;
  return RunRequest(request);
}

}  // namespace k7cmd
