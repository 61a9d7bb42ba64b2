// The program's end over a print-face cache holding something else than
// files of its own, under the Noto CJK faces alone: their first face prints
// from a readable copy that the cache keeps.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BoundedRun.h"
#include "FaceCacheEntries.h"
#include "TempDir.h"
#include "app/Program.h"

namespace {

namespace fs = std::filesystem;

class ProgramFacesTest : public ::testing::TestWithParam<k7test::FaceCacheEntry> {
 protected:
  void SetUp() override {
    if (*K7_NOTO_CJK_DIR == '\0') GTEST_SKIP() << "not installed here: fonts-noto-cjk";
    ASSERT_TRUE(k7test::WriteFontConfig(m_dir.File("fonts.conf"), {K7_NOTO_CJK_DIR}, K7_FONT_CACHE_DIR));
  }

  // The program started on a data root of its own, made to quit by itself:
  // its wait status, nullopt when it did not end within a generous while.
  std::optional<int> RunProgram() {
    const fs::path root = m_dir.Path() / "root";
    fs::create_directories(root);
    const std::vector<std::string> env = k7test::EnvironmentWith({
        "K7_DATA_ROOT=" + root.string() + "/",
        "QT_QPA_PLATFORM=offscreen",
        "XDG_DATA_HOME=" + (root / "xdg-data").string(),
        "XDG_CACHE_HOME=" + m_cache.string(),
        "FONTCONFIG_FILE=" + m_dir.File("fonts.conf"),
        std::string(desk::kQuitAfterVariable) + "=300",
    });
    return k7test::RunWithin({K7DESK_PATH}, env, std::chrono::seconds(120));
  }

  fs::path Kept() const { return m_cache / "K7Desk" / "print-faces"; }

  k7test::TempDir m_dir;
  fs::path m_cache = m_dir.Path() / "xdg-cache";
};

// With a FIFO in place of a check file the faces' thread never came back
// from its open, and the program never ended: its lock held, the next start
// was refused as a second workstation.
TEST_P(ProgramFacesTest, AnEntryThatIsNoRegularFileLeavesTheProgramEnding) {
  const std::optional<int> first = RunProgram();
  ASSERT_TRUE(first.has_value() && WIFEXITED(*first) && WEXITSTATUS(*first) == 0);
  int replaced = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Kept(), ec)) {
    if (!e.path().filename().string().ends_with(GetParam().ending)) continue;
    fs::remove(e.path());
    GetParam().make(e.path());
    ++replaced;
  }
  if (replaced == 0) GTEST_SKIP() << "the first start had not kept its copy when it ended";
  const std::optional<int> second = RunProgram();
  ASSERT_TRUE(second.has_value()) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*second) && WEXITSTATUS(*second) == 0) << *second;
  // and the next start is no second workstation
  const std::optional<int> third = RunProgram();
  ASSERT_TRUE(third.has_value()) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*third) && WEXITSTATUS(*third) == 0) << *third;
}

INSTANTIATE_TEST_SUITE_P(Entries, ProgramFacesTest, ::testing::ValuesIn(k7test::kFaceCacheEntries),
                         k7test::FaceCacheEntryName);

}  // namespace
