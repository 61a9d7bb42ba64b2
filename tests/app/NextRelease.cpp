// The workstation as its next release: linked in place of the version of
// the tree, it makes the program the update test's package brings.
#include "platform/Version.h"

namespace base::platform {

extern const char kProgramVersion[] = "4.19";

}  // namespace base::platform
