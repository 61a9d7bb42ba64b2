#include "core/SessionState.h"

namespace desk {

bool RedInvoiceMode = false;
std::string OSName;

}  // namespace desk
