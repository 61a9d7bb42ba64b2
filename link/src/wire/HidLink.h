#pragma once

#include <string>

namespace k7wire {

constexpr size_t kHidReportBytes = 64;

// Enumerates the HID devices through the current backend, fills the identity
// list and opens the first "VID=0483 PID=5750" as the collector. Answers
// false when the enumeration itself failed.
bool SelectHidCollector();

// Writes request bytes as 64-byte reports (the last one zero-padded), pacing
// 10 ms after every full report. 0, or -5 when a write fails or no collector
// is selected.
int HidWriteReports(std::string_view bytes);

// Reads one whole answer: as many reports as its length field asks for, each
// waited for at most the link time-out. 0 with `answer` holding the whole
// reports, -1 when the collector stayed silent or none is selected, -5 when a
// read failed. `secret` keeps the answer's data out of the link log.
int HidReadAnswer(std::string& answer, bool secret);

}  // namespace k7wire
