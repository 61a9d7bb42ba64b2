/*
 * Tests the update helpers: file checksums, version numbers, the version file's lines, single-key
 * edits of ini text, the workstation lock and the choice of backup directory. Files are prepared
 * with Write in a temporary directory and handed to the kit by path, while the ini edit works on
 * text in memory. The lock test relies on scope: the lock lasts as long as its DeskLock object.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "UpdateKit.h"

namespace {

using k7test::TempDir;

// The stream closes on return, so the bytes can be read by the kit straight after the call.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(UpdateKit, Md5OfAFileIsUpperCaseHexAndEmptyWhenMissing) {
  TempDir dir;
  Write(dir.File("a.bin"), "abc");
  EXPECT_EQ(base::kit::GetFileMD5(dir.File("a.bin")), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(base::kit::GetFileMD5(dir.File("none.bin")), "");
}

TEST(UpdateKit, EmptyMd5NeverMatchesAndCaseCounts) {
  struct Row {
    const char* name;
    const char* expected;
    const char* actual;
    bool isMatch;
  } rows[] = {
      {"equal", "900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F72", true},
      {"lower case line", "900150983cd24fb0d6963f7d28e17f72", "900150983CD24FB0D6963F7D28E17F72", false},
      {"trailing blank", "900150983CD24FB0D6963F7D28E17F72 ", "900150983CD24FB0D6963F7D28E17F72", false},
      {"missing line and file", "", "", false},
      {"missing file", "900150983CD24FB0D6963F7D28E17F72", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Two empty texts are equal yet must not match; otherwise a missing checksum line and a
    // missing file would pass as a good download.
    EXPECT_EQ(base::kit::IsMd5Match(row.expected, row.actual), row.isMatch);
  }
}

TEST(UpdateKit, VersionsCompareAsHundredthsFromTheirDigits) {
  struct Row {
    const char* text;
    // Empty for text that is not a plain version number, such as one with a sign or a second dot.
    std::optional<int> value;
  } rows[] = {{"4.18", 418},
              {"4.19", 419},
              {"10.02", 1002},
              {"10.54", 1054},
              {"4.1", 410},
              {"4", 400},
              {" 4.18\r", 418},
              {"4.185", 419},
              {"", std::nullopt},
              {"4.x", std::nullopt},
              {"-4.18", std::nullopt},
              {"4.18.1", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // "4.1" counts as 4.10 and gives 410, and a third decimal rounds, so "4.185" gives 419. As
    // integers, 10.02 (1002) ranks above 4.19 (419), which a text comparison would get wrong.
    EXPECT_EQ(base::kit::VersionHundredths(row.text), row.value);
  }
}

TEST(UpdateKit, LinesNeedSixLinesAndKeepTheirBlanks) {
  TempDir dir;
  Write(dir.File("ver.txt"), "4.19\r\n10.54\r\nvital\r\n\r\n\r\n MD5 \r\n");
  // Line numbers start at 0, so 5 is the sixth line. The line end is removed, but the blanks
  // around MD5 stay.
  EXPECT_EQ(base::kit::ReadVerFileLine(dir.File("ver.txt"), 5), " MD5 ");
  EXPECT_EQ(base::kit::ReadVerFileLine(dir.File("ver.txt"), 6), "");
  Write(dir.File("short.txt"), "4.19\n10.54\n\n\nx\n");
  EXPECT_EQ(base::kit::ReadVerFileLine(dir.File("short.txt"), 4), "");
  const base::kit::VerFileHead head = base::kit::ReadVerFile(dir.File("short.txt"));
  EXPECT_EQ(head.programVersion, "4.19");
  EXPECT_EQ(head.firmwareVersion, "10.54");
}

TEST(UpdateKit, SettingOneKeyKeepsEveryOtherByte) {
  const std::string text =
      "[Login]\r\nUserName=\xd5\xc5\xc8\xfd\r\nUpdateKPRJ = 1\r\nx=y\r\n[COMMER]\r\nCommPort=3\r\n";
  // Names match without regard to case, but the file's spelling stays. Everything after the equals
  // sign is replaced, so "UpdateKPRJ = 1" becomes "UpdateKPRJ =0", and the GBK bytes pass through
  // unchanged.
  EXPECT_EQ(base::kit::WithIniValue(text, "login", "updatekprj", "0"),
            "[Login]\r\nUserName=\xd5\xc5\xc8\xfd\r\nUpdateKPRJ =0\r\nx=y\r\n[COMMER]\r\nCommPort=3\r\n");
  // A missing key joins its section; a missing section is appended.
  EXPECT_EQ(base::kit::WithIniValue("[Login]\nA=1\n[B]\nC=2\n", "Login", "UpdateKPRJ", "0"),
            "[Login]\nA=1\nUpdateKPRJ=0\n[B]\nC=2\n");
  // The last line has no line end, so one is added before the new section; it is CRLF like the
  // rest of the text.
  EXPECT_EQ(base::kit::WithIniValue("[B]\r\nC=2", "Login", "UpdateKPRJ", "0"),
            "[B]\r\nC=2\r\n[Login]\r\nUpdateKPRJ=0\r\n");
  // Reading drops the blank that the file has before the 1.
  EXPECT_EQ(base::kit::IniValue(text, "LOGIN", "UpdateKPRJ"), "1");
}

TEST(UpdateKit, LockIsSeenHeldUntilReleased) {
  TempDir dir;
  EXPECT_FALSE(base::kit::IsDeskLockHeld(dir.Path().string()));
  {
    base::kit::DeskLock lock;
    ASSERT_TRUE(lock.Acquire(dir.Path().string()));
    pid_t holder = 0;
    EXPECT_TRUE(base::kit::IsDeskLockHeld(dir.Path().string(), &holder));
    EXPECT_EQ(holder, ::getpid());
    base::kit::DeskLock second;
    // The second attempt comes from the same process, so the lock must also conflict between two
    // objects of one program.
    EXPECT_FALSE(second.Acquire(dir.Path().string()));
    EXPECT_FALSE(base::kit::WaitForDeskLockRelease(dir.Path().string(), 200));
  }
  // The inner scope has ended and destroyed the lock, with no explicit release call.
  EXPECT_TRUE(base::kit::WaitForDeskLockRelease(dir.Path().string(), 200));
}

TEST(UpdateKit, OnlyThisDirectorysWorkstationIsRecognisedByItsPid) {
  // This test program is no K7Desk of any directory.
  EXPECT_FALSE(base::kit::IsDeskProcessOf(::getpid(), base::kit::ExecutableDir()));
  EXPECT_FALSE(base::kit::IsDeskProcessOf(0, base::kit::ExecutableDir()));
}

TEST(UpdateKit, BackupRootPrefersTheSettingThenTheDataRoot) {
  TempDir dir;
  EXPECT_EQ(base::kit::BackupRootFor(" /srv/bak ", dir.Path().string()), "/srv/bak");
  std::filesystem::create_directories(dir.Path() / "TellmarBakDir");
  // With no setting, a TellmarBakDir already present under the data root is chosen, which is why
  // it is created first.
  EXPECT_EQ(base::kit::BackupRootFor("", dir.Path().string()), (dir.Path() / "TellmarBakDir").string());
  Write(dir.File("UserFile.ini"), "[BackUp]\r\nBackupDir=/srv/other\r\n");
  // BackupRootDir takes the setting from UserFile.ini itself, and it wins although TellmarBakDir
  // still exists.
  EXPECT_EQ(base::kit::BackupRootDir(dir.Path().string()), "/srv/other");
}

}  // namespace
