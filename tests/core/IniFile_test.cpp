/*
 * Checks the ini file reader and writer on real files in a temporary root, then the catalogue of
 * settings built on top of it. Writes are judged by reading back and often by the exact bytes on
 * disk, since other programs share these files. A setting carries its file, section, key and
 * default, so the catalogue tests check the defaults with no files present and then look at
 * written values through a plain IniFile.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDataRoot.h"
#include "core/Settings.h"
#include "text/Gbk.h"

namespace {

using k7text::Gbk;

// The member order matters: path is built from root and ini from path, and members are initialised
// in the order they are declared.
class IniFileTest : public testing::Test {
 protected:
  // Binary mode lets a test choose its own line ends, with no translation on the way to disk.
  void WriteRaw(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
  TempDataRoot root;
  std::string path = root.PathOf("UserFile.ini");
  desk::IniFile ini{path};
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
  // The section is found despite its different case, so the key joins [BackUp] and no second
  // section appears.
  ASSERT_TRUE(ini.WriteString("Backup", "Other", "1"));
  EXPECT_EQ(root.ReadFile("UserFile.ini"), "[BackUp]\r\nRestoreDir=/media/usb\r\nOther=1\r\n");
}

TEST_F(IniFileTest, GbkKeyAndValueSurviveRoundTrip) {
  const std::string key = Gbk("操作员编号");
  const std::string value = Gbk("张三丰");
  ASSERT_TRUE(ini.WriteString("Login", key, value));
  // A new IniFile reads this back, so the value has to come from the disk and not from anything
  // the first object holds.
  EXPECT_EQ(desk::IniFile(path).ReadString("Login", key, ""), value);
  // Stored as GBK bytes, as the workstation's other programs read them.
  EXPECT_NE(root.ReadFile("UserFile.ini").find(key + "=" + value), std::string::npos);
}

TEST_F(IniFileTest, TrailBytesInLetterRangeAreNotCaseFolded) {
  // 81 41 and 81 61 are two different characters whose trail bytes are "A"
  // and "a".
  ASSERT_TRUE(ini.WriteString("Login", "\x81\x41", "first"));
  // Folding case byte by byte would make this the same key as the one above and replace "first".
  ASSERT_TRUE(ini.WriteString("Login", "\x81\x61", "second"));
  EXPECT_EQ(ini.ReadString("Login", "\x81\x41", ""), "first");
  EXPECT_EQ(ini.ReadString("Login", "\x81\x61", ""), "second");
}

// Reading must not create the file, which is why its absence is checked between the reads and the
// first write.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  EXPECT_EQ(ini.ReadString("Login", "InvNO", "1"), "1");
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 99);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(ini.WriteInteger("COMMER", "CommType", 1));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 1);
}

// A new key goes after the last entry of its section and before the blank line that parts it from
// the next one. Untouched lines keep their bytes, so "Connect = ado" keeps its blanks although
// reading it gives "ado".
TEST_F(IniFileTest, WriteKeepsOtherLinesAndLeavesNoTemporary) {
  WriteRaw("; kept\r\n[Login]\r\nConnect = ado\r\n\r\n[Printer]\r\nPrintPort=COM1\r\n");
  ASSERT_TRUE(ini.WriteString("Login", "IsPeixun", "1"));
  ASSERT_TRUE(ini.WriteString("Printer", "PrintPort", "USB"));
  EXPECT_EQ(root.ReadFile("UserFile.ini"),
            "; kept\r\n[Login]\r\nConnect = ado\r\nIsPeixun=1\r\n\r\n[Printer]\r\nPrintPort=USB\r\n");
  EXPECT_EQ(ini.ReadString("LOGIN", "connect", ""), "ado");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root.Dir())) {
    (void)entry;
    ++files;
  }
  // Just the ini file may remain in the directory; a second entry would be a leftover from
  // writing.
  EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, IntegerThatDoesNotParseGivesDefault) {
  // The lines end in \n alone here, which the reader must accept too. "$1F" is hex and gives 31,
  // while 99999999999 doesn't fit in a 32-bit int and gives the default, as do letters and an
  // empty value.
  WriteRaw("[COMMER]\nCommType=abc\nNumberNum=\nInitStep=3\nPort=$1F\nBig=99999999999\n");
  EXPECT_EQ(ini.ReadInteger("COMMER", "CommType", 99), 99);
  EXPECT_EQ(ini.ReadInteger("COMMER", "NumberNum", 4), 4);
  EXPECT_EQ(ini.ReadInteger("COMMER", "InitStep", 1), 3);
  EXPECT_EQ(ini.ReadInteger("COMMER", "Port", 0), 31);
  EXPECT_EQ(ini.ReadInteger("COMMER", "Big", 7), 7);
}

TEST_F(IniFileTest, FailedWriteReportsFalseAndCreatesNothing) {
  desk::IniFile nowhere(root.PathOf("missing-dir/UserFile.ini"));
  // Captures what the failing write may print so that it doesn't clutter the test output. The
  // capture has to be ended by GetCapturedStderr before another one can start.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(nowhere.WriteString("Login", "InvNO", "2"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(root.PathOf("missing-dir")));
}

TEST_F(IniFileTest, LineBreakInValueIsRefusedRatherThanInjectingAKey) {
  ASSERT_TRUE(ini.WriteString("Login", "Payee", "wang"));
  // Written as it stands, this value would add a line of its own and set IsPeixun. The refusal
  // must also leave the earlier "wang" in place.
  EXPECT_FALSE(ini.WriteString("Login", "Payee", "x\r\nIsPeixun=1"));
  EXPECT_EQ(ini.ReadString("Login", "Payee", ""), "wang");
  EXPECT_EQ(ini.ReadString("Login", "IsPeixun", "none"), "none");
}

// Defaults belong to the setting and not to the key: kUserName and kUserNameBatch share a key, yet
// a missing file gives "" for one and "admin" for the other. Changing a default here changes what
// a workstation without that entry does.
TEST(SettingsCatalogue, MissingFilesGiveEachReadersDefault) {
  TempDataRoot root;
  desk::Settings s(root.Dir());
  namespace k = desk::settings;
  struct TextRow {
    const desk::TextSetting& setting;
    const char* expected;  // UTF-8
  } texts[] = {
      {k::kConnect, "ADO"},      {k::kOperatorId, ""},      {k::kInvNO, "1"},
      {k::kUserName, ""},        {k::kUserNameBatch, "admin"}, {k::kPayee, ""},
      {k::kPayeeBatch, "收款人"}, {k::kCommPort, "1"},        {k::kIP, ""},
      {k::kCJIP, desk::kDefaultCollectionServerAddress},     {k::kPrintPort, "USB"},
      {k::kConfig, "0baud=9600 parity=n data=8 stop=1"},     {k::kUSBPrtName, "MP-220D"},
      {k::kBackLen, "120"},      {k::kRestoreDir, ""},
  };
  for (const TextRow& row : texts) {
    SCOPED_TRACE(row.setting.key);
    EXPECT_EQ(k7text::GbkToUtf8(s.Read(row.setting)), row.expected);
  }
  struct IntRow {
    const desk::IntSetting& setting;
    int expected;
  } ints[] = {
      {k::kIsPeixun, 0},   {k::kUpdateSuccess, 1}, {k::kCalculate, 0}, {k::kNumPrice, 0},
      {k::kCommType, 99},  {k::kNumberNum, 4},     {k::kInitStep, 1},  {k::kGMType, 0},
      {k::kLimitType, 2},  {k::kYJPrint, 0},       {k::kUpdateInfo, 1},
  };
  for (const IntRow& row : ints) {
    SCOPED_TRACE(row.setting.key);
    EXPECT_EQ(s.Read(row.setting), row.expected);
  }
  // Going through all these defaults must not have created the file.
  EXPECT_FALSE(std::filesystem::exists(s.PathOf(desk::SettingsFileId::UserFile)));
}

TEST(SettingsCatalogue, EntriesReachTheirFileSectionAndKey) {
  TempDataRoot root;
  desk::Settings s(root.Dir());
  namespace k = desk::settings;
  ASSERT_TRUE(s.Write(k::kOperatorId, Gbk("王五")));
  ASSERT_TRUE(s.Write(k::kUpdateInfo, 0));
  ASSERT_TRUE(s.Write(k::kRestoreDir, "/media"));
  EXPECT_EQ(s.Read(k::kOperatorId), Gbk("王五"));
  EXPECT_EQ(s.Read(k::kUpdateInfo), 0);
  // The batch reader of the same key sees the written value, not its default.
  ASSERT_TRUE(s.Write(k::kUserName, "li"));
  EXPECT_EQ(s.Read(k::kUserNameBatch), "li");

  // Reading past the catalogue with literal names proves where the values went. Writing and
  // reading through the same entry would agree even if its section or key were wrong.
  desk::IniFile user(root.PathOf(desk::kUserFileName));
  EXPECT_EQ(user.ReadString("Login", Gbk("操作员编号"), ""), Gbk("王五"));
  EXPECT_EQ(user.ReadString("Backup", "RestoreDir", ""), "/media");
  EXPECT_EQ(desk::IniFile(root.PathOf(desk::kUpdateInfoFileName)).ReadInteger("Printer", "UpdateInfo", 1), 0);
}

TEST(SettingsCatalogue, DefaultDataRootIsTheProgramDirectory) {
  TempDataRoot root;
  // Without an argument the settings take their directory from the current data root, so the
  // TempDataRoot has to exist first. Its Dir() ends in a separator, as the file names are joined
  // straight on.
  desk::Settings s;
  EXPECT_EQ(s.PathOf(desk::SettingsFileId::UserFile), root.Dir() + "UserFile.ini");
  EXPECT_EQ(s.PathOf(desk::SettingsFileId::UpdateInfo), root.Dir() + "UpdateInfo.ini");
}

}  // namespace
