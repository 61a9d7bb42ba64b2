#pragma once

// The pending issue in the main database: at most one invoice whose issue
// the collector has not yet confirmed or denied. It outlives the program, so
// that the next login settles it before anything else is issued.
#include "data/Database.h"
#include "issue/IssueSequence.h"

namespace desk {

// True when one is pending (and it could be read).
bool LoadPendingIssue(db::Database& conn, PendingIssue& pending);
// Replaces whatever was pending; 0 or the failing status.
int SavePendingIssue(db::Database& conn, const PendingIssue& pending);
int ClearPendingIssue(db::Database& conn);
// True while an issue waits to be settled, or when that cannot be told.
bool IssuePending(db::Database& conn);

}  // namespace desk
