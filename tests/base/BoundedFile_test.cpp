/*
 * Drives a file with a byte limit through its life: Create sets path, mode and limit, Append and
 * WriteAt refuse data that would pass the limit, and the file survives its object only after
 * Finish and Keep. Each test works in its own temporary directory and checks the result through
 * the file system.
 */
#include "BoundedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(BoundedFileTest, WriteThatWouldPassTheLimitIsRefusedBeforeItReachesTheDisk) {
  k7test::TempDir dir;
  const std::string path = dir.File("entry");
  base::kit::BoundedFile file;
  ASSERT_TRUE(file.Create(path, 0644, 10));
  EXPECT_EQ(file.Append("123456", 6), base::kit::BoundedFile::Status::Ok);
  // 6 + 5 = 11 passes the limit of 10, so the whole block is refused and the size stays 6, with no
  // partial write.
  EXPECT_EQ(file.Append("12345", 5), base::kit::BoundedFile::Status::OverLimit);
  EXPECT_EQ(fs::file_size(path), 6u);
  // A gap counts as written: a block far beyond the limit is refused too.
  EXPECT_EQ(file.WriteAt(1ull << 40, "x", 1), base::kit::BoundedFile::Status::OverLimit);
  // Offset 9 plus one byte ends exactly at 10, which is still allowed. The extent includes the gap
  // left at offsets 6 to 8.
  EXPECT_EQ(file.WriteAt(9, "x", 1), base::kit::BoundedFile::Status::Ok);
  EXPECT_EQ(file.Extent(), 10u);
}

TEST(BoundedFileTest, FileIsRemovedUnlessKeptAfterItsFinish) {
  k7test::TempDir dir;
  {
    base::kit::BoundedFile refused;
    ASSERT_TRUE(refused.Create(dir.File("refused"), 0644, 4));
    refused.Append("12345", 5);
  }
  EXPECT_FALSE(fs::exists(dir.File("refused")));
  {
    base::kit::BoundedFile kept;
    ASSERT_TRUE(kept.Create(dir.File("kept"), 0755, 4));
    ASSERT_EQ(kept.Append("1234", 4), base::kit::BoundedFile::Status::Ok);
    ASSERT_TRUE(kept.Finish());
    kept.Keep();
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // whatever the umask
}

TEST(BoundedFileTest, NeverOpensAnExistingFileOrALink) {
  k7test::TempDir dir;
  // The link's target does not exist, so a create that followed the link would make "elsewhere".
  fs::create_symlink(dir.File("elsewhere"), dir.File("link"));
  base::kit::BoundedFile file;
  EXPECT_FALSE(file.Create(dir.File("link"), 0644, 4));
  EXPECT_FALSE(fs::exists(dir.File("elsewhere")));
}

}  // namespace
