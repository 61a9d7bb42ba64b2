// k7sim-taxserver: the simulated tax server on 127.0.0.1, for running the
// workstation against it without a network.
//
//   k7sim-taxserver [--other-framing] [--update-dir DIR] CARDNO SECRET [CARDNO SECRET ...]
//
// Each pair registers a card (16 hex digits) with the secret its simulated
// signature is keyed with; the collector simulator must sign with the same.
// --other-framing answers with the CRC high byte first and a length field
// that counts the whole frame. --update-dir serves the update files of DIR
// (ver.txt, usb_tax_app.bin, code.rar, install.rar) at
// /inv/downfile?file=rql<name>.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "CollectionServerSim.h"
#include "TaxServerSim.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool isOtherFraming = false;
  const char* updateDir = nullptr;
  for (;;) {
    if (argc > first && std::strcmp(argv[first], "--other-framing") == 0) {
      isOtherFraming = true;
      ++first;
    } else if (argc > first + 1 && std::strcmp(argv[first], "--update-dir") == 0) {
      updateDir = argv[first + 1];
      first += 2;
    } else {
      break;
    }
  }
  if (argc - first < 2 || (argc - first) % 2 != 0) {
    std::fprintf(stderr, "usage: %s [--other-framing] [--update-dir DIR] CARDNO SECRET [CARDNO SECRET ...]\n", argv[0]);
    return 2;
  }
  k7sim::TaxServerSim sim;
  k7sim::RegisterTaxHandlers(sim);
  if (updateDir) sim.SetUpdateDir(updateDir);
  if (isOtherFraming) sim.SetAnswerFraming(k7sim::AnswerFraming::OtherCrcOrderAndLength);
  for (int i = first; i + 1 < argc; i += 2) sim.AddCard(argv[i], argv[i + 1]);
  if (!sim.Start()) {
    std::fprintf(stderr, "k7sim-taxserver: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("Tax-server simulator listening on %s\n", sim.Address().c_str());
  std::printf("Point the workstation at it in UserFile.ini:\n");
  std::printf("  [TaxServer]\n  Host=127.0.0.1\n  Port=%d\n  TrainingHost=127.0.0.1\n  TrainingPort=%d\n", sim.Port(),
              sim.Port());
  // The collection server beside it, for the detail declaration's second
  // target.
  k7sim::CollectionServerSim collection;
  if (collection.Start()) {
    std::printf("Collection-server simulator listening on 127.0.0.1:%d\n", collection.Port());
    std::printf("  [COMMER]\n  CJIP=127.0.0.1\n  CJPort=%d\n  ([Login] WXSys=1 offers it)\n", collection.Port());
  }
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);
  while (!g_stop) ::pause();
  sim.Stop();
  return 0;
}
