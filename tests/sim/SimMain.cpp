// k7sim: a simulated tax data collector on a pseudo-terminal, for running the
// workstation or the link library without a device attached.

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "CollectorSim.h"
#include "PtyCollector.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main() {
  k7sim::CollectorSim sim;
  k7sim::PtyCollector pty(sim);
  if (!pty.IsOpen()) {
    std::fprintf(stderr, "k7sim: cannot open a pseudo-terminal\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("Collector simulator listening on %s\n", pty.SlavePath().c_str());
  std::printf("Point the link at it with:  export K7_SERIAL_DEVICE=%s\n", pty.SlavePath().c_str());
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);
  while (!g_stop) ::pause();
  return 0;
}
