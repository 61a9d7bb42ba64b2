// The restore pull's fuzz corpus as an ordinary test: every seed goes
// through the fuzz target, whose oracle aborts on the first row brought back
// or left out against the rule.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

TEST(RestorePullCorpus, EverySeedPassesTheFuzzTarget) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RESTORE_PULL_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

}  // namespace
