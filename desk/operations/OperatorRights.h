#pragma once

#include <string>
#include <string_view>

// An operator's four rights as the Operator table stores them: "-1;" granted
// or "0;" not, for the system menu, the functions menu, invoices and queries.
namespace desk {

struct OperatorRights {
  bool system = false;
  bool functions = false;
  bool invoices = false;
  bool queries = false;
};

// A missing or unreadable flag counts as not granted: "-1" (any non-zero
// number, or "True") grants, "0" does not.
OperatorRights ParseOperatorRight(std::string_view text);
std::string FormatOperatorRight(const OperatorRights& rights);

// One flag of a rights string.
bool RightFlagGranted(std::string_view flag);

// The rights of the operator created in an empty table.
constexpr char kBuiltInOperatorRight[] = "-1;-1;-1;-1;";

}  // namespace desk
