#pragma once

#include <string>
#include <string_view>

namespace base::config {

// One settings file in the INI layout, text in GBK. Nothing is cached: every
// read opens the file afresh, so a value that one form wrote is what the next
// reader sees. Section and key names match without regard to the case of
// their ASCII letters (the program spells some of them differently in
// different places). A missing or unreadable file reads as empty, so every
// key takes its reader's default.
class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return m_path; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal (or "$"/"0x" hex) text; anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

  // Each write lands at once and whole: the new file is written under a
  // temporary name, flushed and renamed over the old one, so a crash or a
  // second program never sees half a file. False when the file could not be
  // written, or when a name or value holds a line break the layout cannot
  // store; the file is then unchanged.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);

 private:
  std::string m_path;
};

// ASCII case-insensitive equality that leaves the second byte of a GBK
// double-byte character alone (it may fall in the ASCII letter range).
bool SameIniName(std::string_view a, std::string_view b);

}  // namespace base::config
