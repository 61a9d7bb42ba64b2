#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace k7test {

// What may stand in the print-face cache in place of a kept copy or its
// check file: nothing that must hold a print or the program's end.
struct FaceCacheEntry {
  const char* name;
  const char* ending;  // of the files it replaces
  std::function<void(const std::filesystem::path& path)> make;
};

inline void PrintTo(const FaceCacheEntry& e, std::ostream* os) { *os << e.name; }

inline const FaceCacheEntry kFaceCacheEntries[] = {
    {"PipeForTheCheck", ".check", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"PipeForTheCopy", ".otf", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"LinkToDevZeroForTheCheck", ".check",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    {"LinkToDevZeroForTheCopy", ".otf",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    {"FolderForTheCheck", ".check", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    {"FolderForTheCopy", ".otf", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
};

inline std::string FaceCacheEntryName(const ::testing::TestParamInfo<FaceCacheEntry>& info) { return info.param.name; }

}  // namespace k7test
