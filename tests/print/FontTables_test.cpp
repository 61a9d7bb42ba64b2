#include "print/FontTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace desk::print {
namespace {

// Big-endian fields, as the OpenType tables are written.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
uint32_t U16(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) << 16 | U16(s, at + 2); }

// A format 4 segment as the OpenType cmap table describes it: an idDelta, or
// glyphs reached through idRangeOffset.
struct Seg {
  uint16_t start, end;
  int delta;
  std::vector<uint16_t> glyphs;
};

// A "cmap" table with one Windows Unicode format 4 subtable.
std::string Format4Cmap(std::vector<Seg> segs) {
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  const size_t n = segs.size();
  std::string sub;
  Put16(sub, 4);
  Put16(sub, 0);  // length, set below
  Put16(sub, 0);
  Put16(sub, static_cast<uint32_t>(2 * n));
  Put16(sub, 0);
  Put16(sub, 0);
  Put16(sub, 0);
  for (const Seg& s : segs) Put16(sub, s.end);
  Put16(sub, 0);
  for (const Seg& s : segs) Put16(sub, s.start);
  for (const Seg& s : segs) Put16(sub, static_cast<uint32_t>(s.delta) & 0xFFFF);
  size_t arrayAt = 0;
  for (size_t i = 0; i < n; ++i) {
    // From this idRangeOffset word to the segment's first glyph.
    Put16(sub, segs[i].glyphs.empty() ? 0 : static_cast<uint32_t>(2 * (n - i) + 2 * arrayAt));
    arrayAt += segs[i].glyphs.size();
  }
  for (const Seg& s : segs)
    for (uint16_t g : s.glyphs) Put16(sub, g);
  sub[2] = static_cast<char>(sub.size() >> 8);
  sub[3] = static_cast<char>(sub.size() & 0xFF);
  std::string cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  return cmap + sub;
}

// A face whose radicals U+2F00 and U+2F26 draw with the glyphs of 一 and 子,
// and whose radical U+2E81 has a glyph of its own.
std::string SharingCmap() {
  return Format4Cmap({{0x2E81, 0x2E81, 9 - 0x2E81, {}},
                      {0x2F00, 0x2F00, 5 - 0x2F00, {}},
                      {0x2F26, 0x2F26, 0, {7}},
                      {0x4E00, 0x4E02, 0, {5, 6, 8}},
                      {0x5B50, 0x5B50, 7 - 0x5B50, {}}});
}

TEST(FontTables, ReadsAFormat4MapAndFindsTheRadicalsThatShareAnIdeographsGlyph) {
  CharMap map;
  ASSERT_TRUE(ReadCharMap(SharingCmap(), map));
  const CharMap want = {{0x2E81, 9}, {0x2F00, 5}, {0x2F26, 7}, {0x4E00, 5}, {0x4E01, 6}, {0x4E02, 8}, {0x5B50, 7}};
  EXPECT_EQ(map, want);
  EXPECT_EQ(SharedRadicals(map), (std::vector<uint32_t>{0x2F00, 0x2F26}));
}

TEST(FontTables, ATableWithoutAUnicodeMapIsRefused) {
  CharMap map;
  EXPECT_FALSE(ReadCharMap("", map));
  std::string macOnly = SharingCmap();
  macOnly[5] = 1;  // platform 3 -> 1 (Macintosh)
  macOnly[4] = 0;
  EXPECT_FALSE(ReadCharMap(macOnly, map));
  std::string cut = SharingCmap();
  cut.resize(30);  // the segments run past the table's end
  EXPECT_FALSE(ReadCharMap(cut, map));
}

// The subtable of `cmap` for platform/encoding alone, as a table of its own.
std::string SubtableAlone(const std::string& cmap, uint16_t platform, uint16_t encoding) {
  for (uint32_t i = 0; i < U16(cmap, 2); ++i) {
    const size_t rec = 4 + 8 * i;
    if (U16(cmap, rec) != platform || U16(cmap, rec + 2) != encoding) continue;
    const uint32_t at = U32(cmap, rec + 4);
    const uint32_t len = U16(cmap, at) == 12 ? U32(cmap, at + 4) : U16(cmap, at + 2);
    std::string alone;
    Put16(alone, 0);
    Put16(alone, 1);
    Put16(alone, platform);
    Put16(alone, encoding);
    Put32(alone, 12);
    return alone + cmap.substr(at, len);
  }
  return {};
}

TEST(FontTables, WrittenMapReadsBackWholeFromBothItsFormats) {
  // Runs of consecutive glyphs, glyphs out of order, gaps, and a character
  // beyond the basic plane (format 12 only).
  CharMap map;
  for (uint32_t c = 0x20; c < 0x7F; ++c) map.push_back({c, static_cast<uint16_t>(c - 0x1D)});
  for (uint32_t c = 0x4E00; c < 0x4E40; ++c) map.push_back({c, static_cast<uint16_t>(3000 + (c * 7919) % 500)});
  map.push_back({0x9875, 42});
  map.push_back({0xFFFD, 1});
  map.push_back({0x20000, 4321});
  const std::string written = WriteCharMap(map, {});

  CharMap full;
  ASSERT_TRUE(ReadCharMap(SubtableAlone(written, 3, 10), full));
  EXPECT_EQ(full, map);
  CharMap bmp;
  ASSERT_TRUE(ReadCharMap(SubtableAlone(written, 3, 1), bmp));
  CharMap wantBmp(map.begin(), map.end() - 1);
  EXPECT_EQ(bmp, wantBmp);
  EXPECT_EQ(SubtableAlone(written, 0, 3), SubtableAlone(written, 3, 1).replace(4, 4, std::string("\0\0\0\3", 4)));
}

// The tables of a file, by tag.
std::map<std::string, std::string> TablesOf(const std::string& file) {
  std::map<std::string, std::string> tables;
  for (uint32_t i = 0; i < U16(file, 4); ++i) {
    const size_t rec = 12 + 16 * i;
    tables[file.substr(rec, 4)] = file.substr(U32(file, rec + 8), U32(file, rec + 12));
  }
  return tables;
}

TEST(FontTables, FontFileHasItsTablesSortedAlignedAndTheWholeFileChecksumTheHeadAsks) {
  std::string head(54, '\x11');
  const std::string file = WriteFontFile({{"maxp", std::string(6, '\x01')},
                                          {"head", head},
                                          {"CFF ", std::string("\x01\x02\x03", 3)},
                                          {"cmap", SharingCmap()}});
  EXPECT_EQ(file.substr(0, 4), "OTTO");
  EXPECT_EQ(U16(file, 4), 4u);
  std::vector<std::string> tags;
  for (uint32_t i = 0; i < 4; ++i) {
    tags.push_back(file.substr(12 + 16 * i, 4));
    EXPECT_EQ(U32(file, 12 + 16 * i + 8) % 4, 0u) << tags.back();
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"CFF ", "cmap", "head", "maxp"}));
  EXPECT_EQ(TablesOf(file)["cmap"], SharingCmap());
  EXPECT_EQ(TablesOf(file)["CFF "], std::string("\x01\x02\x03", 3));
  // The head's checkSumAdjustment makes the file's words add up to 0xB1B0AFBA.
  std::string padded = file;
  padded.resize((padded.size() + 3) / 4 * 4, '\0');
  uint32_t sum = 0;
  for (size_t at = 0; at < padded.size(); at += 4) sum += U32(padded, at);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  // Each table's checksum is its own with the adjustment counted as 0.
  const std::string written = TablesOf(file)["head"];
  uint32_t headSum = 0;
  std::string zeroed = written;
  zeroed.replace(8, 4, std::string(4, '\0'));
  zeroed.resize(56, '\0');
  for (size_t at = 0; at < zeroed.size(); at += 4) headSum += U32(zeroed, at);
  for (uint32_t i = 0; i < 4; ++i) {
    if (file.substr(12 + 16 * i, 4) == "head") {
      EXPECT_EQ(U32(file, 12 + 16 * i + 4), headSum);
    }
  }
}

// The tables of a small face.
std::map<std::string, std::string> Face(const std::string& cmap) {
  return {{"cmap", cmap},
          {"head", std::string(54, '\0')},
          {"hhea", std::string(36, '\0')},
          {"hmtx", std::string(40, '\0')},
          {"maxp", std::string(6, '\0')},
          {"CFF ", std::string(20, '\x05')},
          {"GSUB", std::string(12, '\x06')}};
}

std::string CopyOf(const std::map<std::string, std::string>& face) {
  return ReadableFaceCopy(
      [&face](const std::string& tag) {
        const auto it = face.find(tag);
        return it == face.end() ? std::string_view() : std::string_view(it->second);
      },
      "Noto Serif CJK SC Print", "Bold");
}

TEST(FontTables, CopyOfAFaceWhoseRadicalsShareGlyphsDropsThemAndKeepsTheRest) {
  const std::string copy = CopyOf(Face(SharingCmap()));
  ASSERT_FALSE(copy.empty());
  auto tables = TablesOf(copy);
  CharMap map;
  ASSERT_TRUE(ReadCharMap(tables["cmap"], map));
  const CharMap want = {{0x2E81, 9}, {0x4E00, 5}, {0x4E01, 6}, {0x4E02, 8}, {0x5B50, 7}};
  EXPECT_EQ(map, want);
  EXPECT_EQ(tables["GSUB"], std::string(12, '\x06'));
  EXPECT_EQ(tables["CFF "], std::string(20, '\x05'));
  // The copy's name: family (1) and style (2) in UTF-16.
  const std::string& name = tables["name"];
  std::map<uint32_t, std::string> names;
  for (uint32_t i = 0; i < U16(name, 2); ++i) {
    const size_t rec = 6 + 12 * i;
    names[U16(name, rec + 6)] = name.substr(U16(name, 4) + U16(name, rec + 10), U16(name, rec + 8));
  }
  auto utf16 = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
  };
  EXPECT_EQ(names[1], utf16("Noto Serif CJK SC Print"));
  EXPECT_EQ(names[2], utf16("Bold"));
}

TEST(FontTables, FaceThatReadsBackAsItIsOrHasNoOutlinesGetsNoCopy) {
  EXPECT_EQ(CopyOf(Face(Format4Cmap({{0x2F00, 0x2F00, 0, {9}}, {0x4E00, 0x4E02, 0, {5, 6, 8}}}))), "");
  auto noOutlines = Face(SharingCmap());
  noOutlines.erase("CFF ");
  EXPECT_EQ(CopyOf(noOutlines), "");
}

}  // namespace
}  // namespace desk::print
