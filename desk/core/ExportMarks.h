#pragma once

#include <string>

// The marks and numbers of an export-goods line (trade type 4): the line's
// product number column holds either the clerk's free marks text or the
// catalogue number of the goods. The entry form and the page layout decide
// alike which it is.
namespace desk {

// A free marks text rather than a product number: not empty after trimming
// and at least one character that is no decimal digit (a blank counts).
bool IsMarksText(const std::string& text);
// What the marks cell of a line shows and prints: the marks, or nothing when
// the line's product number column holds a catalogue number (digits only).
std::string MarksCellText(const std::string& productNo);

}  // namespace desk
