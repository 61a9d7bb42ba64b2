#pragma once

#include <string>
#include <string_view>

namespace k7wire {

// Appends one line to the link log "W730Log.Txt": date and time, "-", the
// file's size in 128-byte blocks before the line, ",   ", then the text. A log
// of more than 102399 blocks is emptied first. Best effort: a log that cannot
// be written never fails the request that logs.
void WriteLinkLog(std::string_view textGbk);

// Convenience for the fixed texts, written in the source as UTF-8.
void WriteLinkLogUtf8(std::string_view labelUtf8, std::string_view tail = {});

// Where the log goes: $K7_DATA_ROOT when set, else the directory of the
// library file when it is the link library, else the current directory.
std::string LinkLogPath();

// One log line's date-time text ("yyyy/mm/dd hh:nn:ss"; the time is left out
// at exactly midnight).
std::string LogDateTimeText();

}  // namespace k7wire
