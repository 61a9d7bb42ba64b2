#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "InstallJournal.h"

// The updater's work, without its window: check the downloaded package
// against the description, wait for the workstation to end, unpack the
// package into a staging folder inside the program directory, check the new
// workstation program, keep dated copies of what it replaces together with
// the settings and the databases, and move the new files into place. From
// the moment the workstation lets go of its lock until the new files are in
// place the updater holds that lock, and a journal says what it is about to
// replace, so that a failure, or a crash, leaves the old files or the new
// ones, never a mixture.
namespace k7renew {

struct RenewPaths {
  std::string programDir;  // the executables, ending in "/"
  std::string dataRoot;    // settings, databases and the lock, ending in "/"
  std::string backupRoot;  // the description, the package and the copies
};

enum class RenewOutcome {
  PackageMismatch,     // the package's MD5 differs from line 6: nothing touched
  DeskStillRunning,    // the workstation did not end: nothing touched
  PackageRefused,      // unreadable, too large or hostile: nothing touched
  UnpackFailed,        // the staging folder could not be written: nothing touched
  SettingsUnreadable,  // UserFile.ini exists but cannot be read whole: nothing touched
  ProgramMismatch,     // the unpacked K7Desk differs from line 7: nothing touched
  InstallFailed,       // replacing failed: every file was put back
  RollbackIncomplete,  // replacing failed and some file could not be put back
  Installed,
};

struct RenewResult {
  RenewOutcome outcome = RenewOutcome::PackageMismatch;
  std::string detail;     // why a package was refused, which file failed
  std::string backupDir;  // the dated copies of an installation
  // A package refused for its size: the entry (as ShownName gives it) and
  // the limit in bytes it passed.
  std::string entry;
  uint64_t limitBytes = 0;
  std::string settingsFile;                       // the settings file that could not be read
  std::vector<base::kit::RestoredFile> rollback;  // file by file, after a failed replacing
};

struct RenewHooks {
  // How long the workstation gets to release its lock, and again after it
  // was asked to end.
  int lockWaitMs = 60000;
  int endWaitMs = 10000;
  // Asks a workstation process to end.
  std::function<bool(pid_t)> endProcess;
  // Called at the steps of the replacing: "journal-unpacking-written" and
  // "journal-replacing-written" (each journal flushed under its temporary
  // name, not yet renamed), "before-renames" (journal written),
  // "between-renames" (after the first rename), "after-renames" (after the
  // last), "journal-removed" (the installation done, the settings not yet
  // written) and "flag-written".
  std::function<void(const char* step)> onStep;
};

// Package limits: an archive beyond them is refused whole.
constexpr size_t kMaxEntries = 4096;
constexpr uint64_t kMaxEntryBytes = 256ull * 1024 * 1024;
constexpr uint64_t kMaxTotalBytes = 512ull * 1024 * 1024;
// The settings file is read whole before anything is replaced.
constexpr uint64_t kMaxUserFileBytes = 1024 * 1024;

enum class UnpackStatus { Ok, Unreadable, Hostile, TooLarge, WriteFailed };

struct UnpackReport {
  std::vector<std::string> files;  // the staged names
  std::string why;                 // the reason of a refusal
  std::string entry;               // TooLarge: the entry, as ShownName gives it
  uint64_t limitBytes = 0;         // TooLarge: the limit it passed
};

// Unpacks every file of `package` (any archive format libarchive reads)
// into `stagingDir` under its bare name, as the package's folders do not
// matter. Settings, databases, logs and the lock are never taken from a
// package. An absolute name, a ".." part, a name with a NUL byte, a control
// character or bytes that are not text in the archive's encoding, a link
// that leaves the folder, a device or pipe, a set-user-id, set-group-id or
// world-writable file, or a file written through a link refuses the package
// whole before anything is written. Bytes are counted as they are written:
// an entry is refused the moment it passes its declared size or the
// per-entry limit, the package when it passes the total. The workstation
// and the companions are installed runnable, the libraries readable,
// whatever their entries say.
UnpackStatus UnpackPackage(const std::string& package, const std::string& stagingDir, UnpackReport& report);

// The mode a staged file gets: 0755 for the programs and for entries with
// a run bit, 0644 for the libraries and everything else.
unsigned InstalledMode(const std::string& name, unsigned entryPerm);

// Whether `path` is a program this system can start: a regular file with
// the run bit for this user that begins as an executable or a script does.
// `why` says what is missing.
bool IsStartable(const std::string& path, std::string& why);

// True for the names a package must not bring: the workstation's settings,
// databases, logs and lock.
bool IsProtectedName(const std::string& name);

RenewResult RunUpdate(const RenewPaths& paths, const RenewHooks& hooks);

}  // namespace k7renew
