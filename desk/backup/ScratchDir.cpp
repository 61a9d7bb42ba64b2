#include "backup/ScratchDir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace desk {

namespace fs = std::filesystem;

namespace {

// An open descriptor of the folder holding the folder's lock; -1 when the
// folder cannot be opened or another run holds it.
int LockFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string ScratchPrefix(ScratchKind kind) {
  switch (kind) {
    case ScratchKind::Backup:
      return "~K7Backup-";
    case ScratchKind::Restore:
      return "~K7Restore-";
    case ScratchKind::Compact:
      return "~K7Compact-";
    case ScratchKind::ReadBack:
      return "~K7ReadBack-";
  }
  return "~K7Scratch-";
}

ScratchDir::ScratchDir(const std::string& parent, ScratchKind kind) {
  std::string folder = parent.empty() ? std::string(".") : parent;
  if (folder.back() != '/') folder += '/';
  std::string pattern = folder + ScratchPrefix(kind) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return;
  m_path = name.data();
  m_fd = LockFolder(m_path);
  if (m_fd < 0) {
    std::error_code ec;
    fs::remove_all(m_path, ec);
    m_path.clear();
  }
}

ScratchDir::~ScratchDir() { Remove(); }

void ScratchDir::Remove() {
  if (m_fd < 0) return;
  std::error_code ec;
  fs::remove_all(m_path, ec);
  ::close(m_fd);
  m_fd = -1;
}

std::string ScratchDir::File(const std::string& name) const { return m_path + "/" + name; }

int ScratchDir::RemoveLeftovers(const std::string& parent, ScratchKind kind) {
  const std::string prefix = ScratchPrefix(kind);
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(parent.empty() ? "." : parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->symlink_status(ec).type() == fs::file_type::directory) {
      found.push_back(it->path());
    }
  }
  int removed = 0;
  for (const fs::path& path : found) {
    // A folder whose lock can be taken belongs to no living run.
    const int fd = LockFolder(path.string());
    if (fd < 0) continue;
    if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace desk
