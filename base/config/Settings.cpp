/*
 * Turns catalogue entries into reads and writes of the INI file they name, and runs the
 * test-invoice counter on top of that. PathOf picks the file and FileOf wraps it in a new IniFile
 * for a single call. The Read and Write overloads convert keys and text defaults to GBK on the
 * way.
 */
#include "config/Settings.h"

#include <charconv>
#include <limits>

#include "text/Gbk.h"
#include "text/TextRules.h"

namespace base::config {

Settings::Settings(std::string dataRoot) : m_dataRoot(std::move(dataRoot)) {
  if (m_dataRoot.empty() || m_dataRoot.back() != '/') m_dataRoot += '/';
}

std::string Settings::PathOf(SettingsFileId file) const {
  switch (file) {
    case SettingsFileId::UpdateInfo:
      return m_dataRoot + kUpdateInfoFileName;
    case SettingsFileId::Program:
      return m_dataRoot + kProgramConfigFileName;
    case SettingsFileId::UserFile:
      break;
  }
  return m_dataRoot + kUserFileName;
}

IniFile Settings::FileOf(SettingsFileId file) const { return IniFile(PathOf(file)); }

// The section is passed on unconverted, unlike the key, so a catalogue section has to be plain
// ASCII.
std::string Settings::Read(const TextSetting& s) const {
  return FileOf(s.file).ReadString(s.section, base::text::Gbk(s.key), base::text::Gbk(s.defaultText));
}

int Settings::Read(const IntSetting& s) const {
  return FileOf(s.file).ReadInteger(s.section, base::text::Gbk(s.key), s.defaultValue);
}

bool Settings::Write(const TextSetting& s, std::string_view valueGbk) {
  return FileOf(s.file).WriteString(s.section, base::text::Gbk(s.key), valueGbk);
}

bool Settings::Write(const IntSetting& s, int value) {
  return FileOf(s.file).WriteInteger(s.section, base::text::Gbk(s.key), value);
}

namespace {}  // namespace

bool ReadTestInvNo(const Settings& settings, std::string& number) {
  long long value = 0;
  if (!base::text::ParseSpacedNumber(settings.Read(settings::kInvNO), value) || value < 0) return false;
  number = std::to_string(value);
  // A value of 123 gives 00000123; nine digits or more stay whole.
  if (number.size() < 8) number.insert(0, 8 - number.size(), '0');
  return true;
}

bool BumpTestInvNo(Settings& settings) {
  long long value = 0;
  // 2147483646 is still raised to 2147483647; from there on the call refuses.
  if (!base::text::ParseSpacedNumber(settings.Read(settings::kInvNO), value) ||
      value >= std::numeric_limits<int32_t>::max()) {
    return false;
  }
  return settings.Write(settings::kInvNO, std::to_string(value + 1));
}

}  // namespace base::config
