#pragma once

#include <string>

#include "core/ui/FormServices.h"

namespace k7test {

// What a form built on its own in a test gets: the data module, the session
// values and (where the form reads settings) the data root, nothing else.
inline desk::FormServices FormServicesOf(desk::TDm_Tax& dm, desk::SessionState& state, std::string dataRoot = {}) {
  desk::FormServices services;
  services.Dm = &dm;
  services.State = &state;
  services.DataRoot = std::move(dataRoot);
  return services;
}

}  // namespace k7test
