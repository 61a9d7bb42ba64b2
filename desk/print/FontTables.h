#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The tables of an OpenType or TrueType face, as far as the printed page
// needs them: its character map read and written, and a copy of the face
// whose character map gives every glyph one character.
//
// A PDF's text layer names the character of each glyph, and the PDF writer
// takes the lowest code point the face maps to that glyph. The common CJK
// faces draw a Kangxi radical with the glyph of its ideograph (U+2F26 and
// U+5B50 share one), so "子" would read back as "⼦". The copy drops those
// radical code points, and the glyph reads back as the ideograph drawn.
namespace desk::print {

struct CharGlyph {
  uint32_t code = 0;  // code point
  uint16_t glyph = 0;
  bool operator==(const CharGlyph&) const = default;
};
// The mapped code points in ascending order, each once.
using CharMap = std::vector<CharGlyph>;

// The Unicode mapping of a "cmap" table: its format 12 subtable when it has
// one, else its format 4 subtable; glyph 0 (none) left out. False when
// neither can be read.
bool ReadCharMap(const std::string& cmap, CharMap& map);

// The code points of the radical blocks (CJK radicals supplement, Kangxi
// radicals) whose glyph another code point outside them maps too.
std::vector<uint32_t> SharedRadicals(const CharMap& map);

// A "cmap" table for `map`: format 4 for the basic plane when it fits, and
// format 12 for all, each as a Unicode and a Windows subtable; the
// variation-sequence subtable (format 14) of `original` is kept.
std::string WriteCharMap(const CharMap& map, const std::string& original);

// A "name" table naming the face `familyUtf8` `styleUtf8`; the copyright,
// PostScript name and licence of `original` are kept.
std::string WriteNameTable(const std::string& familyUtf8, const std::string& styleUtf8, const std::string& original);

struct FontTable {
  std::string tag;        // four characters
  std::string_view data;  // valid while the file is written
};

// A face file of the tables (an OpenType file with "CFF " outlines, else a
// TrueType file), with the table checksums and the head's adjustment.
std::string WriteFontFile(std::vector<FontTable> tables);

// The tags a face copy takes over, when the face has them.
const std::vector<std::string>& CopiedTableTags();

// A copy of a face whose tables `table` gives (empty for a missing table;
// each stays valid while the copy is made),
// with the shared radicals dropped from its character map and the name
// `familyUtf8` `styleUtf8`; empty when the face needs no copy (no radical
// shares a glyph) or its character map or outlines cannot be read.
std::string ReadableFaceCopy(const std::function<std::string_view(const std::string& tag)>& table,
                             const std::string& familyUtf8, const std::string& styleUtf8);

}  // namespace desk::print
