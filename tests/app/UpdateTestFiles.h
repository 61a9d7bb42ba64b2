#pragma once

// Files of a program folder or data root, as the update's end-to-end tests
// compare them before and after an update.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace k7test {

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Every regular file below `dir` with its bytes, by relative name.
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFileBytes(e.path());
  }
  return files;
}

// The settings files and the databases of a data root.
inline std::map<std::string, std::string> SettingsAndDatabases(const std::filesystem::path& root) {
  std::map<std::string, std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".ini")
      kept[e.path().filename().string()] = ReadFileBytes(e.path());
  }
  for (const auto& [name, bytes] : FilesBelow(root / "DB")) kept["DB/" + name] = bytes;
  return kept;
}

// An INI text without its UpdateKPRJ line.
inline std::string WithoutUpdateKprj(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.rfind("UpdateKPRJ=", 0) != 0) out += line;
    at = end;
  }
  return out;
}

}  // namespace k7test
