#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <sys/wait.h>

namespace k7test {

// A fresh directory under the system temp folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "k7test-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) m_path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

// Points K7_DATA_ROOT at a directory while alive, and the user's data folder
// (where the backups go) and cache folder (where the print faces' copies are
// kept) at folders inside it, so that no test writes into the real home
// folder.
class DataRoot {
 public:
  explicit DataRoot(const std::filesystem::path& dir) {
    ::setenv("K7_DATA_ROOT", dir.c_str(), 1);
    if (const char* old = ::getenv("XDG_DATA_HOME")) m_oldXdg = old;
    m_hadXdg = ::getenv("XDG_DATA_HOME") != nullptr;
    ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
    if (const char* old = ::getenv("XDG_CACHE_HOME")) m_oldCache = old;
    m_hadCache = ::getenv("XDG_CACHE_HOME") != nullptr;
    ::setenv("XDG_CACHE_HOME", (dir / "xdg-cache").c_str(), 1);
  }
  ~DataRoot() {
    ::unsetenv("K7_DATA_ROOT");
    Restore("XDG_DATA_HOME", m_hadXdg, m_oldXdg);
    Restore("XDG_CACHE_HOME", m_hadCache, m_oldCache);
  }
  DataRoot(const DataRoot&) = delete;
  DataRoot& operator=(const DataRoot&) = delete;

 private:
  static void Restore(const char* name, bool had, const std::string& old) {
    if (had) {
      ::setenv(name, old.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::string m_oldXdg;
  bool m_hadXdg = false;
  std::string m_oldCache;
  bool m_hadCache = false;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command through the shell: its exit status, or -1 when it did not
// exit of itself.
inline int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace k7test
