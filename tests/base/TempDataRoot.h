#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Platform.h"

// A fresh data root for one test: a new temporary directory named in
// K7_DATA_ROOT, removed again with everything in it.
class TempDataRoot {
 public:
  TempDataRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "k7root.XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    m_dir += '/';
    if (const char* old = std::getenv(base::platform::kDataRootVariable)) {
      m_hadOld = true;
      m_old = old;
    }
    ::setenv(base::platform::kDataRootVariable, m_dir.c_str(), 1);
    // The backups' default folder lies in the user's data folder: a test's
    // stays inside its own root.
    if (const char* oldXdg = std::getenv("XDG_DATA_HOME")) {
      m_hadOldXdg = true;
      m_oldXdg = oldXdg;
    }
    ::setenv("XDG_DATA_HOME", (m_dir + "xdg-data").c_str(), 1);
  }
  ~TempDataRoot() {
    if (m_hadOldXdg) {
      ::setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    if (m_hadOld) {
      ::setenv(base::platform::kDataRootVariable, m_old.c_str(), 1);
    } else {
      ::unsetenv(base::platform::kDataRootVariable);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  TempDataRoot(const TempDataRoot&) = delete;
  TempDataRoot& operator=(const TempDataRoot&) = delete;

  const std::string& Dir() const { return m_dir; }
  std::string PathOf(const std::string& name) const { return m_dir + name; }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string m_dir;
  std::string m_old;
  bool m_hadOld = false;
  std::string m_oldXdg;
  bool m_hadOldXdg = false;
};
