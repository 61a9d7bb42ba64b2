// The updater's work in a process of its own, for the tests that kill it or
// bound what it may write:
//   renew_driver <programDir> <dataRoot> <backupRoot> <killAt> <maxFileBytes>
// <killAt> names a step of the replacing at which the process kills itself
// ("-" for none); <maxFileBytes> > 0 caps every file it writes, as a full
// disk does, or as a file-size limit does that ends the process when
// <killAt> is "on-file-size-limit". The exit code is the outcome's number.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RenewFlow.h"

int main(int argc, char** argv) {
  if (argc != 6) return 100;
  k7renew::RenewPaths paths{argv[1], argv[2], argv[3]};
  const std::string killAt = argv[4];
  const unsigned long long maxFileBytes = std::strtoull(argv[5], nullptr, 10);
  if (maxFileBytes > 0) {
    // The write past the cap fails with EFBIG instead of ending the process.
    if (killAt != "on-file-size-limit") ::signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{maxFileBytes, maxFileBytes};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) return 101;
  }
  k7renew::RenewHooks hooks;
  hooks.lockWaitMs = 1000;
  hooks.endWaitMs = 1000;
  hooks.onStep = [&killAt](const char* step) {
    if (killAt == step) ::raise(SIGKILL);
  };
  const k7renew::RenewResult result = k7renew::RunUpdate(paths, hooks);
  std::printf("%s\n%s\n%llu\n", result.detail.c_str(), result.entry.c_str(),
              static_cast<unsigned long long>(result.limitBytes));
  return static_cast<int>(result.outcome);
}
