/*
 * Supplies the characters behind the version constant that other sources link against.
 */
#include "platform/Version.h"

namespace base::platform {

extern const char kProgramVersion[] = "4.18";

}  // namespace base::platform
