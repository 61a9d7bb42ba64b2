#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The updater's work, without its window: check the downloaded package
// against the description, wait for the workstation to end, unpack the
// package into a staging folder inside the program directory, check the new
// workstation program, keep dated copies of what it replaces together with
// the settings and the databases, and move the new files into place. A
// failure on the way puts the copies back.
namespace k7renew {

struct RenewPaths {
  std::string programDir;  // the executables, ending in "/"
  std::string dataRoot;    // settings, databases and the lock, ending in "/"
  std::string backupRoot;  // the description, the package and the copies
};

enum class RenewOutcome {
  PackageMismatch,   // the package's MD5 differs from line 6: nothing touched
  DeskStillRunning,  // the workstation did not end: nothing touched
  PackageRefused,    // unreadable, too large or hostile: nothing touched
  ProgramMismatch,   // the unpacked K7Desk differs from line 7: nothing touched
  InstallFailed,     // replacing failed: the copies were put back
  Installed,
};

struct RenewResult {
  RenewOutcome outcome = RenewOutcome::PackageMismatch;
  std::string detail;     // why a package was refused, which file failed
  std::string backupDir;  // the dated copies of an installation
};

struct RenewHooks {
  // How long the workstation gets to release its lock, and again after it
  // was asked to end.
  int lockWaitMs = 60000;
  int endWaitMs = 10000;
  // Asks a workstation process to end.
  std::function<bool(pid_t)> endProcess;
};

// Package limits: an archive beyond them is refused whole.
constexpr size_t kMaxEntries = 4096;
constexpr uint64_t kMaxEntryBytes = 256ull * 1024 * 1024;
constexpr uint64_t kMaxTotalBytes = 512ull * 1024 * 1024;

enum class UnpackStatus { Ok, Unreadable, Hostile, TooLarge, WriteFailed };

// Unpacks every file of `package` (any archive format libarchive reads)
// into `stagingDir` under its bare name, as the package's folders do not
// matter. Settings, databases, logs and the lock are never taken from a
// package. An absolute name, a ".." part, a link that leaves the folder, a
// device or pipe, or a file written through a link refuses the package
// whole. `files` receives the staged names, `why` the reason of a refusal.
UnpackStatus UnpackPackage(const std::string& package, const std::string& stagingDir,
                           std::vector<std::string>& files, std::string& why);

// True for the names a package must not bring: the workstation's settings,
// databases, logs and lock.
bool IsProtectedName(const std::string& name);

RenewResult RunUpdate(const RenewPaths& paths, const RenewHooks& hooks);

}  // namespace k7renew
