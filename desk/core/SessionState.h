#pragma once

#include <string>

// Process-wide session values of unit Common. The program has one GUI thread
// that does all the work, so they are plain variables without locking.
namespace desk {

// Set while the operator issues a red-letter invoice; amounts in words then
// carry the red-letter mark.
extern bool RedInvoiceMode;

// Operating-system family as the login dialog reads it ("32s", "95", "98",
// "NT", "2000"); left empty on a system outside those families.
extern std::string OSName;

}  // namespace desk
