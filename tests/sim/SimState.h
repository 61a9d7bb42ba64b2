#pragma once

// The simulated collector's state in a file of its own, so that the
// simulator program keeps one collector between runs. One line a value,
// "key=hex of the value's text"; keys the file lacks keep their defaults and
// keys this build does not know are ignored, so a state file survives new
// fields.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SimDevice.h"

namespace k7sim {

struct StateField {
  const char* key;
  std::function<std::string(const SimDevice&)> save;
  std::function<bool(SimDevice&, std::string_view)> load;  // false: value refused
};

// Every family's fields. A family adds its own through its Append function.
std::vector<StateField> StateFields();
void AppendLinkStateFields(std::vector<StateField>& fields);
void AppendDeviceStateFields(std::vector<StateField>& fields);
void AppendTaxControlStateFields(std::vector<StateField>& fields);
void AppendIssueStateFields(std::vector<StateField>& fields);

std::string SaveDeviceText(const SimDevice& device);
// false when a known key holds a value it refuses, or the values read do not
// make one collector (a roll in use that is not held); the fields read before
// stay set.
bool LoadDeviceText(std::string_view text, SimDevice& device);

// Written to a temporary name and renamed, so a crash never leaves half a file.
bool SaveDeviceFile(const SimDevice& device, const std::string& path);
// false when the file cannot be read or holds a refused value; a missing file
// is a fresh collector and answers true.
bool LoadDeviceFile(const std::string& path, SimDevice& device);

}  // namespace k7sim
