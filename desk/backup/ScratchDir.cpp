#include "backup/ScratchDir.h"

#include <errno.h>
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

// An open descriptor of the folder, its lock taken when `isLocked`; -1 when
// the folder cannot be opened or another run holds it. A file system that
// keeps no locks leaves the folder unlocked: a run there still works, and
// its leftovers stay, since nothing there tells a dead run from a living one.
int OpenFolder(const std::string& path, bool& isLocked) {
  isLocked = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    isLocked = true;
    return fd;
  }
  if (errno != EWOULDBLOCK) return fd;
  ::close(fd);
  return -1;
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
  bool isLocked = false;
  m_fd = OpenFolder(m_path, isLocked);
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
    bool isLocked = false;
    const int fd = OpenFolder(path.string(), isLocked);
    if (fd < 0) continue;
    if (isLocked && fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace desk
