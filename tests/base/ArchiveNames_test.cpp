/*
 * Exercises the two name helpers on literal bytes. NameFault returns an empty string for a usable
 * name and some text otherwise, judged against the encoding passed in; ShownName turns a raw name
 * into printable ASCII.
 */
#include "ArchiveNames.h"

#include <gtest/gtest.h>

namespace {

using base::kit::NameEncoding;

TEST(ArchiveNamesTest, NameFaultTellsNamesFromBytesThatAreNone) {
  struct Row {
    const char* name;
    // A std::string, so a row can hold a NUL: the "NUL byte" row passes length 8 to keep the "x"
    // behind it.
    std::string raw;
    NameEncoding encoding;
    bool isName;
  } rows[] = {
      {"ASCII", "libK7K8Link.so", NameEncoding::Gbk, true},
      {"GBK Chinese", "\xC9\xFD\xBC\xB6.txt", NameEncoding::Gbk, true},
      {"UTF-8 Chinese", "\xE5\x8D\x87\xE7\xBA\xA7.txt", NameEncoding::Utf8, true},
      {"NUL byte", std::string("K7Desk\0x", 8), NameEncoding::Utf8, false},
      {"tab", "K7\tDesk", NameEncoding::Gbk, false},
      {"DEL",
       "K7\x7F"
       "Desk",
       NameEncoding::Utf8, false},
      {"C1 control in UTF-8",
       "K7\xC2\x9B"
       "Desk",
       NameEncoding::Utf8, false},
      {"lone GBK lead byte", "K7\xC9", NameEncoding::Gbk, false},
      {"0xFF in GBK",
       "K7\xFF"
       "Desk",
       NameEncoding::Gbk, false},
      {"overlong UTF-8 slash",
       "K7\xC0\xAF"
       "Desk",
       NameEncoding::Utf8, false},
      {"UTF-8 surrogate", "K7\xED\xA0\x80", NameEncoding::Utf8, false},
      {"GBK bytes read as UTF-8", "\xC9\xFD\xBC\xB6", NameEncoding::Utf8, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only emptiness is compared, so the wording of a fault can change without breaking this test.
    EXPECT_EQ(base::kit::NameFault(row.raw, row.encoding).empty(), row.isName);
  }
}

TEST(ArchiveNamesTest, ShownNameEscapesEveryByteThatIsNotPrintableAscii) {
  // Length 7 keeps the NUL and what follows it. The backslash is escaped too, as \x5C, so a
  // literal one cannot be mistaken for the start of an escape.
  EXPECT_EQ(base::kit::ShownName(std::string("K7\0D\x1b\xC9\\", 7)), "K7\\x00D\\x1B\\xC9\\x5C");
}

}  // namespace
