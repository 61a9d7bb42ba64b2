#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace base::platform {

// Owns one file or socket descriptor and closes it on every path out.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Writes every byte of `bytes` to `fd`, again after an interrupted or a
// partial write; false when the descriptor refuses the rest (errno says
// why).
inline bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace base::platform
