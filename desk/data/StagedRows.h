#pragma once

#include "data/Database.h"
#include "data/StagedPreviewStore.h"

namespace desk {

// The staged invoice as the invoice store reads it (its TempInvoice row and
// lines, amounts in whole fen) as a value; no head for an empty row set.
StagedPreviewInvoice StagedRowsOf(const db::RowSet& head, const db::RowSet& lines);

}  // namespace desk
