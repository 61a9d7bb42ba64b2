#pragma once

namespace desk {

// Environment variable that makes the program end by itself after this many
// milliseconds, closing any box still open (tests and CI start it this way).
constexpr char kQuitAfterVariable[] = "K7DESK_QUIT_AFTER_MS";

// The program block: application title, data module, main window, event
// loop. Answers the process exit code: 0 after a normal end, 1 when another
// program holds the data root's lock or the main database could not be
// opened (the reason was shown).
int RunK7Desk(int argc, char** argv);

class TDm_Tax;
// Tells why the main database was refused at the start: a damaged one with
// the offer of a restore from a backup, any other cause in a box.
void TellRefusedMainDatabase(TDm_Tax& dm);

}  // namespace desk
