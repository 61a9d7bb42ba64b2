#pragma once

#include <functional>
#include <string>
#include <vector>

// What the updater writes down before it changes the program folder, and
// the repair of an installation cut short (power lost, the updater killed
// between two renames). The updater holds the workstation's lock for the
// whole installation; whoever starts next (the updater or the workstation)
// finds the journal, puts the old files back from their copies and removes
// the staging folder, so that a folder of old and new files never runs.
// Plain C++ without Qt, called by K7Renew and at the start of K7Desk.
namespace base::kit {

// Both live in the program folder, beside the files they concern.
constexpr char kInstallJournalName[] = ".k7renew-journal";
constexpr char kStagingDirName[] = ".k7renew-staging";

struct InstallJournal {
  enum class Phase {
    Unpacking,  // the package is being staged: the folder is untouched
    Replacing,  // renames may have begun: `files` says what each replaces
  };
  struct File {
    std::string name;
    bool hadOld = false;  // a copy of the old file is in backupDir/program
  };
  Phase phase = Phase::Unpacking;
  std::string backupDir;
  std::vector<File> files;
};

// Writes the journal of `programDir` (ending in "/") under a temporary
// name, flushes it and the folder, then renames it into place (calling
// `beforeRename` between the two, when given). False when any of that
// failed. A writer stopped halfway leaves the temporary, which the next
// repair removes.
bool WriteInstallJournal(const std::string& programDir, const InstallJournal& journal,
                         const std::function<void()>& beforeRename = nullptr);
// False when the journal exists but cannot be read or is not whole;
// `exists` tells whether there is one at all.
bool ReadInstallJournal(const std::string& programDir, InstallJournal& journal, bool& exists);

// One file of a rollback: put back (or left alone, as it was never
// replaced), or not, with the reason.
struct RestoredFile {
  std::string name;
  bool isBack = false;
  std::string why;
};

// Puts the program folder back as the journal's copies hold it: every file
// not still waiting in the staging folder is copied back from the copies
// (or removed, when it is new), each by a rename over its name. Answers one
// line per file of the journal.
std::vector<RestoredFile> RollBackInstall(const std::string& programDir, const InstallJournal& journal);

enum class InstallRepair {
  Nothing,     // no journal, no staging folder, no journal half written
  Cleaned,     // cut short before any rename: staging and temporaries removed
  RolledBack,  // every file is back; journal and staging removed
  Incomplete,  // some file could not be put back: the journal stays
  Unreadable,  // a journal that cannot be read: nothing touched
  Running,     // an updater holds the lock over its journal
};

struct InstallRepairResult {
  InstallRepair how = InstallRepair::Nothing;
  std::vector<RestoredFile> files;
  bool isProgramChanged = false;  // some file of the folder was put back
  std::string backupDir;          // where the journal's copies are
};

// Finishes what a journal of `programDir` left: removes the staging folder
// of an installation cut short before its renames, or rolls the renames
// back. The caller holds the workstation's lock.
InstallRepairResult RepairInterruptedInstall(const std::string& programDir);

// The same at the workstation's start: when a journal is there, waits up
// to `waitMs` for the updater that may hold the lock of `dataRoot`, takes
// the lock for the repair and lets it go again. Running when the lock stays
// held. No journal and no staging folder: Nothing, without touching the
// lock.
InstallRepairResult RepairInstallAtStart(const std::string& programDir, const std::string& dataRoot, int waitMs);

}  // namespace base::kit
