#include "platform/Version.h"

namespace desk {

extern const char kProgramVersion[] = "4.18";

}  // namespace desk
