/*
 * Checks the catalogue of settings, where each entry ties a file, section and key to a default.
 * Settings resolves an entry to one of its ini files under the data root, and reads and writes
 * through it. The tests cover the defaults with no files present, where written values land, and
 * which directory is used when none is given. Separate IniFile objects look at the same files, so
 * a wrong section or key shows up.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDataRoot.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

TEST(SettingsCatalogue, MissingFilesGiveEachReadersDefault) {
  TempDataRoot root;
  base::config::Settings s(root.Dir());
  namespace k = base::config::settings;
  struct TextRow {
    // A reference to the catalogue entry itself. Some entries share a key but differ in default:
    // kUserName gives an empty text where kUserNameBatch gives "admin".
    const base::config::TextSetting& setting;
    const char* expected;  // UTF-8
  } texts[] = {
      {k::kConnect, "ADO"},
      {k::kOperatorId, ""},
      {k::kInvNO, "1"},
      {k::kUserName, ""},
      {k::kUserNameBatch, "admin"},
      {k::kPayee, ""},
      {k::kPayeeBatch, "收款人"},
      {k::kCommPort, "1"},
      {k::kIP, ""},
      {k::kCJIP, base::config::kDefaultCollectionServerAddress},
      {k::kPrintPort, "USB"},
      {k::kConfig, "0baud=9600 parity=n data=8 stop=1"},
      {k::kUSBPrtName, "MP-220D"},
      {k::kBackLen, "120"},
      {k::kRestoreDir, ""},
      {k::kTaxServerHost, base::config::kDefaultTaxServerAddress},
      {k::kTaxServerPort, "7001"},
      {k::kTrainingServerHost, base::config::kDefaultTaxServerAddress},
      {k::kTrainingServerPort, "80"},
      {k::kDatabasePassword, "wexorafinlapdq"},
      {k::kInitialOperatorPassword, "580317"},
  };
  for (const TextRow& row : texts) {
    SCOPED_TRACE(row.setting.key);
    // Read returns GBK bytes, while the expected literals are UTF-8, so the value is converted
    // before comparing.
    EXPECT_EQ(base::text::GbkToUtf8(s.Read(row.setting)), row.expected);
  }
  struct IntRow {
    const base::config::IntSetting& setting;
    int expected;
  } ints[] = {
      {k::kIsPeixun, 0},  {k::kUpdateSuccess, 1}, {k::kCalculate, 0},  {k::kNumPrice, 0},
      {k::kCommType, 99}, {k::kNumberNum, 4},     {k::kInitStep, 1},   {k::kGMType, 0},
      {k::kLimitType, 2}, {k::kYJPrint, 0},       {k::kUpdateInfo, 1},
  };
  for (const IntRow& row : ints) {
    SCOPED_TRACE(row.setting.key);
    EXPECT_EQ(s.Read(row.setting), row.expected);
  }
  // All the reads above must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(s.PathOf(base::config::SettingsFileId::UserFile)));
}

TEST(SettingsCatalogue, EntriesReachTheirFileSectionAndKey) {
  TempDataRoot root;
  base::config::Settings s(root.Dir());
  namespace k = base::config::settings;
  ASSERT_TRUE(s.Write(k::kOperatorId, Gbk("王五")));
  ASSERT_TRUE(s.Write(k::kUpdateInfo, 0));
  ASSERT_TRUE(s.Write(k::kRestoreDir, "/media"));
  EXPECT_EQ(s.Read(k::kOperatorId), Gbk("王五"));
  EXPECT_EQ(s.Read(k::kUpdateInfo), 0);
  // The batch reader of the same key sees the written value, not its default.
  ASSERT_TRUE(s.Write(k::kUserName, "li"));
  // The default belongs to the entry and applies only while the key is absent; once written
  // through kUserName, "li" wins over "admin".
  EXPECT_EQ(s.Read(k::kUserNameBatch), "li");

  base::config::IniFile user(root.PathOf(base::config::kUserFileName));
  // Reads by literal section and key, bypassing the catalogue. The key is itself Chinese and has
  // to be given in GBK.
  EXPECT_EQ(user.ReadString("Login", Gbk("操作员编号"), ""), Gbk("王五"));
  EXPECT_EQ(user.ReadString("Backup", "RestoreDir", ""), "/media");
  // The fallback passed is 1, so a 0 can only come from the value written above.
  EXPECT_EQ(
      base::config::IniFile(root.PathOf(base::config::kUpdateInfoFileName)).ReadInteger("Printer", "UpdateInfo", 1), 0);
}

TEST(SettingsCatalogue, ProgramSecretsLiveOutsideTheOperatorsFile) {
  TempDataRoot root;
  base::config::Settings s(root.Dir());
  namespace k = base::config::settings;
  // Dir() ends in a slash, so the file name is simply appended.
  EXPECT_EQ(s.PathOf(base::config::SettingsFileId::Program), root.Dir() + "K7Desk.ini");
  EXPECT_EQ(s.Read(k::kArchivePassword).size(), 16u);
  base::config::IniFile(root.PathOf(base::config::kProgramConfigFileName))
      .WriteString("Database", "Password", "site key");
  // The key was written by another object after s had already read a setting, so s must pick up
  // the change and not answer with the default.
  EXPECT_EQ(s.Read(k::kDatabasePassword), "site key");
  EXPECT_FALSE(std::filesystem::exists(s.PathOf(base::config::SettingsFileId::UserFile)));
}

TEST(SettingsCatalogue, DefaultDataRootIsTheProgramDirectory) {
  TempDataRoot root;
  // Built without a directory, so root has to come first: its constructor sets the variable the
  // default is taken from.
  base::config::Settings s;
  EXPECT_EQ(s.PathOf(base::config::SettingsFileId::UserFile), root.Dir() + "UserFile.ini");
  EXPECT_EQ(s.PathOf(base::config::SettingsFileId::UpdateInfo), root.Dir() + "UpdateInfo.ini");
}

}  // namespace
