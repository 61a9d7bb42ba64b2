#pragma once

#include <string>
#include <string_view>

namespace k7wire {

// The send step: opens the link, checks the frame (hex text, upper-cased
// here), exchanges it with the collector and closes the link again.
// 0 with `answerHex` set: the answer text (the first part's status, flag,
// length and data, then the data of every further part; an ER part replaces
// all before it). Otherwise -1 (no OK/ER answer, silence, no HID collector),
// -5 (link write or read failed), -11 (CRC or length wrong), -13 (frame empty
// or not a request), -15 (serial port cannot be opened).
int SendRequest(std::string_view frameHex, std::string& answerHex);

// The common run of a command export: frames `payloadHex` under `cmd`, sends
// it and classifies the answer. 0 with `dataHex` holding the answer's data
// (answer text from character 11); the collector's error code for an ER
// answer; -1 for any other answer (also an ER answer with code 0, which is no
// success); -13 when the payload cannot be framed; transport codes as they
// come.
int RunCommand(uint8_t cmd, std::string_view payloadHex, std::string& dataHex);

// The classification step of RunCommand alone, for exports that must act as
// soon as an answer arrived, before its status is looked at.
int ClassifyAnswer(std::string_view answerHex, std::string& dataHex);

}  // namespace k7wire
