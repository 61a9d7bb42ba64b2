#pragma once

#include "data/dmMain.h"

// The tables the main window holds open while it shows (the taxpayer row,
// the invoices with their lines, the tax items, the vehicle offices) and
// those it closes when it closes.
namespace desk {

void OpenWindowTables(TDm_Tax& dm);
void CloseWindowTables(TDm_Tax& dm);

}  // namespace desk
