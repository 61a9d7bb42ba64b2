#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A file written from a source that may lie about its size (an archive
// entry, a download): every byte is counted as it is written, never the
// size announced beforehand, and a write that would take the file past its
// limit is refused before it reaches the disk. The file is removed when the
// object goes, unless Keep() was called after a successful Finish().
namespace base::kit {

class BoundedFile {
 public:
  enum class Status { Ok, OverLimit, WriteFailed };

  BoundedFile() = default;
  ~BoundedFile();
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  // Makes `path` with `mode` (the umask does not apply); never follows a
  // link and never opens a file that exists. False with errno set.
  bool Create(const std::string& path, mode_t mode, uint64_t limitBytes);
  // Writes `n` bytes at `offset`; a gap before `offset` counts as written.
  Status WriteAt(uint64_t offset, const void* data, size_t n);
  Status Append(const void* data, size_t n) { return WriteAt(m_extent, data, n); }
  // Flushes to the disk and closes. False when that failed.
  bool Finish();
  // The file stays after the object is gone.
  void Keep() { m_isKept = true; }

  uint64_t Extent() const { return m_extent; }
  // The errno of the write, flush or close that failed.
  int ErrorNumber() const { return m_errno; }

 private:
  std::string m_path;
  int m_fd = -1;
  uint64_t m_limit = 0;
  uint64_t m_extent = 0;
  int m_errno = 0;
  bool m_isKept = false;
};

}  // namespace base::kit
