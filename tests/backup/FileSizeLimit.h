#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>

namespace k7test {

// Lowers the process's file-size limit while it lives, as if the disk had
// only that much room for any one file: a write past it fails with EFBIG
// (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0) return;
    rlimit lowered = m_old;
    lowered.rlim_cur = m_old.rlim_max == RLIM_INFINITY ? bytes : std::min<rlim_t>(bytes, m_old.rlim_max);
    m_isSet = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (m_isSet) ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool IsSet() const { return m_isSet; }

 private:
  rlimit m_old{};
  bool m_isSet = false;
  void (*m_oldHandler)(int) = SIG_DFL;
};

}  // namespace k7test
