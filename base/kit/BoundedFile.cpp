/*
 * Writes a file through a plain descriptor and holds it to a byte limit. Create has to succeed
 * first; WriteAt then fills the file at any offset within the limit, Finish fixes its length and
 * flushes it, and the destructor unlinks the path unless Keep was called.
 */
#include "BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base::kit {

BoundedFile::~BoundedFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_path.empty() && !m_isKept) ::unlink(m_path.c_str());
}

bool BoundedFile::Create(const std::string& path, mode_t mode, uint64_t limitBytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Set only once the open has succeeded, so the destructor never unlinks a file that was there
  // before.
  m_path = path;
  m_fd = fd;
  m_limit = limitBytes;
  if (::fchmod(fd, mode) != 0) {
    m_errno = errno;
    return false;
  }
  return true;
}

BoundedFile::Status BoundedFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (m_fd < 0) return Status::WriteFailed;
  // The subtraction cannot wrap once the offset is within the limit: with limit 100, offset 90 and
  // n 20, 20 > 10 refuses the write.
  if (offset > m_limit || n > m_limit - offset) return Status::OverLimit;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(m_fd, bytes + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      m_errno = w < 0 ? errno : ENOSPC;
      return Status::WriteFailed;
    }
    done += static_cast<size_t>(w);
  }
  if (offset + n > m_extent) m_extent = offset + n;
  return Status::Ok;
}

bool BoundedFile::Finish() {
  if (m_fd < 0) return false;
  // A gap at the end still makes the file as long as it was written.
  bool isOk = ::ftruncate(m_fd, static_cast<off_t>(m_extent)) == 0 && ::fsync(m_fd) == 0;
  if (!isOk) m_errno = errno;
  if (::close(m_fd) != 0 && isOk) {
    m_errno = errno;
    isOk = false;
  }
  m_fd = -1;
  return isOk;
}

}  // namespace base::kit
