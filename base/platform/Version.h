#pragma once

namespace desk {

// The program's version text, as the send log and the about box show it.
constexpr char kProgramVersion[] = "4.18";

}  // namespace desk
