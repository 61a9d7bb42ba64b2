/*
 * Pins down how IniFile reads and rewrites a settings file: names match without regard to case,
 * text is kept as GBK bytes, and a write changes one key while leaving the other lines alone.
 * Tests go through the fixture's ini object and then compare the raw bytes on disk, or prepare
 * those bytes first with WriteRaw. Unreadable, malformed or missing values fall back to the
 * default the caller passes.
 */
#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDataRoot.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

class IniFileTest : public testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the bytes are on disk before ini
  // reads them. Binary mode keeps line ends as given.
  void WriteRaw(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
  // Must stay declared before path and ini: members are initialised in this order, and each of
  // those two is built from the one above it.
  TempDataRoot root;
  std::string path = root.PathOf("UserFile.ini");
  base::config::IniFile ini{path};
};

TEST_F(IniFileTest, KeyNamesIgnoreCase) {
  ASSERT_TRUE(ini.WriteString("Login", "UserName", "zhang"));
  EXPECT_EQ(ini.ReadString("Login", "Username", "none"), "zhang");
  ASSERT_TRUE(ini.WriteString("Login", "USERNAME", "li"));
  EXPECT_EQ(ini.ReadString("login", "username", "none"), "li");
  // One key: the second write replaced the first, in its first spelling.
  EXPECT_EQ(root.ReadFile("UserFile.ini"), "[Login]\r\nUserName=li\r\n");
}

TEST_F(IniFileTest, SectionNamesIgnoreCase) {
  ASSERT_TRUE(ini.WriteString("BackUp", "RestoreDir", "/media/usb"));
  EXPECT_EQ(ini.ReadString("Backup", "RestoreDir", ""), "/media/usb");
  ASSERT_TRUE(ini.WriteString("Backup", "Other", "1"));
  // The new key joins the existing section under its first spelling; no second [Backup] section
  // appears.
  EXPECT_EQ(root.ReadFile("UserFile.ini"), "[BackUp]\r\nRestoreDir=/media/usb\r\nOther=1\r\n");
}

TEST_F(IniFileTest, GbkKeyAndValueSurviveRoundTrip) {
  const std::string key = Gbk("操作员编号");
  const std::string value = Gbk("张三丰");
  ASSERT_TRUE(ini.WriteString("Login", key, value));
  // A second object on the same path shows that the value comes from the file and not from memory
  // held by ini.
  EXPECT_EQ(base::config::IniFile(path).ReadString("Login", key, ""), value);
  // Stored as GBK bytes, as the workstation's other programs read them.
  EXPECT_NE(root.ReadFile("UserFile.ini").find(key + "=" + value), std::string::npos);
}

TEST_F(IniFileTest, TrailBytesInLetterRangeAreNotCaseFolded) {
  // 81 41 and 81 61 are two different characters whose trail bytes are "A"
  // and "a".
  ASSERT_TRUE(ini.WriteString("Login", "\x81\x41", "first"));
  // Folding byte by byte would turn 0x41 into 0x61, make both keys equal, and let this write
  // replace "first".
  ASSERT_TRUE(ini.WriteString("Login", "\x81\x61", "second"));
  EXPECT_EQ(ini.ReadString("Login", "\x81\x41", ""), "first");
  EXPECT_EQ(ini.ReadString("Login", "\x81\x61", ""), "second");
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  EXPECT_EQ(ini.ReadString("Login", "InvNO", "1"), "1");
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 99);
  // Reading alone must not create the file.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(ini.WriteInteger("COMMER", "CommType", 1));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 1);
}

TEST_F(IniFileTest, WriteKeepsOtherLinesAndLeavesNoTemporary) {
  WriteRaw("; kept\r\n[Login]\r\nConnect = ado\r\n\r\n[Printer]\r\nPrintPort=COM1\r\n");
  ASSERT_TRUE(ini.WriteString("Login", "IsPeixun", "1"));
  ASSERT_TRUE(ini.WriteString("Printer", "PrintPort", "USB"));
  // The new key goes in after the last key of [Login], ahead of the blank line that separates the
  // sections. "Connect = ado" keeps its spacing because only the written key's line changes.
  EXPECT_EQ(root.ReadFile("UserFile.ini"),
            "; kept\r\n[Login]\r\nConnect = ado\r\nIsPeixun=1\r\n\r\n[Printer]\r\nPrintPort=USB\r\n");
  EXPECT_EQ(ini.ReadString("LOGIN", "connect", ""), "ado");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root.Dir())) {
    (void)entry;
    ++files;
  }
  // A leftover temporary file beside the ini would make this 2.
  EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, IntegerThatDoesNotParseGivesDefault) {
  WriteRaw("[COMMER]\nCommType=abc\nNumberNum=\nInitStep=3\nPort=$1F\nBig=99999999999\n");
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 99);
  EXPECT_EQ(ini.ReadInteger("COMMER", "NumberNum", 4), 4);
  EXPECT_EQ(ini.ReadInteger("COMMER", "InitStep", 1), 3);
  // A leading $ marks hexadecimal: $1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("COMMER", "Port", 0), 31);
  // 99999999999 does not fit a 32-bit int (at most 2147483647), so the default comes back, not a
  // cut-off number.
  EXPECT_EQ(ini.ReadInteger("COMMER", "Big", 7), 7);
}

TEST_F(IniFileTest, FailedWriteReportsFalseAndCreatesNothing) {
  base::config::IniFile nowhere(root.PathOf("missing-dir/UserFile.ini"));
  // Keeps anything the failed write prints out of the test output; the captured text is dropped.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(nowhere.WriteString("Login", "InvNO", "2"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(root.PathOf("missing-dir")));
}

TEST_F(IniFileTest, LineBreakInValueIsRefusedRatherThanInjectingAKey) {
  ASSERT_TRUE(ini.WriteString("Login", "Payee", "wang"));
  // Written as is, this value would end its line and leave IsPeixun=1 as a key of its own in the
  // section.
  EXPECT_FALSE(ini.WriteString("Login", "Payee", "x\r\nIsPeixun=1"));
  EXPECT_EQ(ini.ReadString("Login", "Payee", ""), "wang");
  EXPECT_EQ(ini.ReadString("Login", "IsPeixun", "none"), "none");
}

// A pipe in place of UserFile.ini held the start at its first read: opening
// a pipe waits for a writer that never comes.
TEST_F(IniFileTest, FifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(ini.ReadString("COMMER", "CommPort", "1"), "1");
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 99);
  EXPECT_FALSE(ini.WriteString("COMMER", "CommPort", "3"));
  EXPECT_TRUE(std::filesystem::is_fifo(path)) << "refused, not replaced";
}

}  // namespace
