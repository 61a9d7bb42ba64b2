#pragma once

namespace base::platform {

// The program's version text, as the send log and the about box show it.
// Defined once, in Version.cpp, alone there: a build of another release
// links its own definition in its place.
extern const char kProgramVersion[];

}  // namespace base::platform
