#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "CollectorSim.h"

namespace k7sim {

// Serves a CollectorSim on a pseudo-terminal. The host opens SlavePath() as
// its serial port; the simulator keeps its own slave descriptor open so the
// host may open and close the port around every request.
class PtyCollector {
 public:
  explicit PtyCollector(CollectorSim& sim);
  ~PtyCollector();
  PtyCollector(const PtyCollector&) = delete;
  PtyCollector& operator=(const PtyCollector&) = delete;

  bool IsOpen() const { return m_master >= 0; }
  const std::string& SlavePath() const { return m_slavePath; }

 private:
  void Run();
  bool WriteAll(const std::string& bytes);

  CollectorSim& m_sim;
  int m_master = -1;
  int m_slave = -1;
  int m_stopPipe[2] = {-1, -1};
  std::string m_slavePath;
  std::thread m_thread;
};

}  // namespace k7sim
