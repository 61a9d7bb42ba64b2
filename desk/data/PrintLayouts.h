#pragma once

#include "data/Database.h"

// The page layouts a new workstation starts with: one PrintInfo row and a set
// of PrintItemInfo rows for every trade type, so that the first invoice prints
// without a visit to the print setup. The rows derive from the const tables in
// PrintLayouts.cpp; the operator adjusts them afterwards.
namespace desk::db {

// The trade types the workstation knows, 0..kLastTradeType.
constexpr int kLastTradeType = 14;

// Adds the default layout of every trade type that has no PrintInfo row yet,
// in one transaction, so that a database gains either all of a trade type's
// rows or none. A small page's row still at the 241 x 139.7 mm page an
// earlier default gave it takes its form's size, and its items their places
// on the form while the operator has changed none of them. kDbOk or the
// failing status.
int AddDefaultPrintLayouts(Database& db);

}  // namespace desk::db
