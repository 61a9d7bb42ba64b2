/*
 * Converts an operator's rights between four booleans and semicolon-separated text, reading
 * several spellings but writing one, so "True;0;1" is written back as "-1;0;-1;0;".
 */
#include "operations/OperatorRights.h"

#include <charconv>
#include <vector>

#include "data/dmMain.h"
#include "config/IniFile.h"
#include "text/TextRules.h"

using base::config::SameIniName;

namespace desk {

bool RightFlagGranted(std::string_view flag) {
  const std::string trimmed = base::text::TrimSpaces(flag);
  if (SameIniName(trimmed, "True")) return true;
  long long value = 0;
  return base::text::ParseWholeNumber(trimmed, value) && value != 0;
}

OperatorRights ParseOperatorRight(std::string_view text) {
  std::vector<std::string> flags;
  TDm_Tax::SplitToList(text, ";", flags);
  // The bounds check makes a short list refuse the rights it lacks; flags past the fourth are
  // ignored.
  auto at = [&](size_t i) { return i < flags.size() && RightFlagGranted(flags[i]); };
  return {at(0), at(1), at(2), at(3)};
}

std::string FormatOperatorRight(const OperatorRights& rights) {
  std::string text;
  for (bool flag : {rights.system, rights.functions, rights.invoices, rights.queries}) text += flag ? "-1;" : "0;";
  return text;
}

}  // namespace desk
