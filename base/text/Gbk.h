#pragma once

#include <string>
#include <string_view>

namespace base::text {

// The one conversion pair between the program's inner text (GBK bytes) and
// UTF-8, used at the edges only: widgets, the database, source literals.
// Bytes that do not convert become '?' so a damaged text never aborts a caller.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// A UTF-8 source literal as GBK bytes, for the system's fixed texts.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

}  // namespace base::text
