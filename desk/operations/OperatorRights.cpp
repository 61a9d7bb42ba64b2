#include "operations/OperatorRights.h"

#include <charconv>
#include <vector>

#include "data/dmMain.h"
#include "core/IniFile.h"

namespace desk {

bool RightFlagGranted(std::string_view flag) {
  while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
  while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
  if (SameIniName(flag, "True")) return true;
  long long value = 0;
  const auto [end, ec] = std::from_chars(flag.data(), flag.data() + flag.size(), value);
  return ec == std::errc() && end == flag.data() + flag.size() && value != 0;
}

OperatorRights ParseOperatorRight(std::string_view text) {
  std::vector<std::string> flags;
  TDm_Tax::SplitToList(text, ";", flags);
  auto at = [&](size_t i) { return i < flags.size() && RightFlagGranted(flags[i]); };
  return {at(0), at(1), at(2), at(3)};
}

std::string FormatOperatorRight(const OperatorRights& rights) {
  std::string text;
  for (bool flag : {rights.system, rights.functions, rights.invoices, rights.queries}) text += flag ? "-1;" : "0;";
  return text;
}

}  // namespace desk
