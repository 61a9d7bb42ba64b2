// The restore pull's fuzz corpus as an ordinary test: every seed goes
// through the fuzz target, whose oracle aborts on the first row brought back
// or left out against the rule.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

TEST(RestorePullCorpus, EverySeedPassesTheFuzzTarget) {
  // The target's databases go into a folder of this run, removed at its end.
  std::string work = (std::filesystem::temp_directory_path() / "k7-pull-corpus-XXXXXX").string();
  ASSERT_NE(::mkdtemp(work.data()), nullptr);
  ASSERT_EQ(::setenv("TMPDIR", work.c_str(), 1), 0);
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } removeWork{work};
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
