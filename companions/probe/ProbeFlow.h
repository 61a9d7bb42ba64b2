#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// The collector check beside the installer: a HID collector must be there
// and the installer must not be older than the installed program. The
// installer learns the outcome from the exit code.
namespace k7probe {

constexpr int kExitPassed = 0;
constexpr int kExitRefused = 1;

// The installer's version: everything between "Vesmoria" and the file's
// extension ("Vesmoria4.18.run" and "Vesmoria10.02" give 4.18 and 10.02).
// None when the name holds no "Vesmoria".
std::optional<std::string> InstallerVersion(const std::string& fileName);

// The installer is the process that started the check: the file name of its
// executable, or of the first of its arguments, that contains "Vesmoria"
// (an installer run by a shell is an argument of it). Empty when none.
std::string FindInstallerName(pid_t parent);

struct ProbeChecks {
  std::function<int(int)> SetCommType;
  std::function<bool(int)> InitReader;
  std::string verFile;        // the description: line 0 is the installed version
  std::string installerName;  // as FindInstallerName gives it
};

struct ProbeOutcome {
  bool isRefused = false;
  std::string lbInfo;   // UTF-8
  std::string lbInfo2;  // UTF-8
};

ProbeOutcome RunChecks(const ProbeChecks& checks);

}  // namespace k7probe
