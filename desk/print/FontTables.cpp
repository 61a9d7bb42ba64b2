/*
 * Makes a copy of a font face in which a code point from 0x2E80 to 0x2FDF is no longer mapped when
 * its glyph also serves a code point outside that range. ReadableFaceCopy drives the work: it
 * reads the "cmap" table into a map sorted by code point, takes the shared radicals out, writes
 * new "cmap" and "name" tables and joins them with the other tables, taken over unchanged, into a
 * font file. Glyph numbers stay as they were, so the copied tables still fit the new map. The
 * helpers pass tables as byte strings, and an empty string stands for a part that is absent or
 * cannot be made.
 */
#include "print/FontTables.h"

#include <algorithm>
#include <string_view>

namespace desk::print {

namespace {

// Big-endian fields of a table, every read bounded by its size.
class Reader {
 public:
  explicit Reader(const std::string& data) : m_data(data) {}
  // Compares by subtraction once `at` is known to lie within the data, so a huge `len` cannot wrap
  // the sum around and pass.
  bool Has(size_t at, size_t len) const { return at <= m_data.size() && len <= m_data.size() - at; }
  // Gives 0 past the end, so a count cut off by the end of the table reads as no entries.
  uint16_t U16(size_t at) const {
    if (!Has(at, 2)) return 0;
    return static_cast<uint16_t>(Byte(at) << 8 | Byte(at + 1));
  }
  uint32_t U32(size_t at) const {
    if (!Has(at, 4)) return 0;
    // Widened before the shift: a byte of 0x80 or more moved up by 24 would not fit a signed int.
    return static_cast<uint32_t>(Byte(at)) << 24 | static_cast<uint32_t>(Byte(at + 1)) << 16 |
           static_cast<uint32_t>(Byte(at + 2)) << 8 | Byte(at + 3);
  }
  size_t Size() const { return m_data.size(); }

 private:
  // Checks no bounds itself; its callers ask Has first. The cast keeps a byte such as 0xFF from
  // widening to a negative number where char is signed.
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(m_data[at]); }
  // A reference, not a copy: the string must outlive the reader.
  const std::string& m_data;
};

// Writes the low 16 bits and drops the rest, so a caller must keep lengths and offsets within
// 0xFFFF.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// Overwrites four bytes that are already there; `out` must reach at least to at + 4.
void Set32(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v >> 24 & 0xFF);
  out[at + 1] = static_cast<char>(v >> 16 & 0xFF);
  out[at + 2] = static_cast<char>(v >> 8 & 0xFF);
  out[at + 3] = static_cast<char>(v & 0xFF);
}

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// The Unicode blocks of CJK radicals, which hold look-alikes of ordinary ideographs: 0x2F00 looks
// like 0x4E00.
bool IsRadical(uint32_t code) { return code >= 0x2E80 && code <= 0x2FDF; }

struct Subtable {
  uint16_t platform = 0;
  uint16_t encoding = 0;
  // Counted from the start of the "cmap" table, not from the record.
  uint32_t offset = 0;
  uint16_t format = 0;
};

std::vector<Subtable> Subtables(const Reader& r) {
  std::vector<Subtable> found;
  const uint16_t count = r.U16(2);
  // Records of 8 bytes follow a 4-byte header, so record 1 starts at 12. The loop ends at the
  // first record that does not fit, whatever the count claims.
  for (uint16_t i = 0; i < count && r.Has(4 + 8u * i, 8); ++i) {
    Subtable s;
    s.platform = r.U16(4 + 8u * i);
    s.encoding = r.U16(6 + 8u * i);
    s.offset = r.U32(8 + 8u * i);
    if (!r.Has(s.offset, 2)) continue;
    s.format = r.U16(s.offset);
    found.push_back(s);
  }
  return found;
}

// Platform 0 passes with any encoding, that of the variation sequences included; the format tests
// in ReadCharMap keep those out.
bool IsUnicode(const Subtable& s) {
  return s.platform == 0 || (s.platform == 3 && (s.encoding == 1 || s.encoding == 10));
}

bool ReadFormat12(const Reader& r, uint32_t at, CharMap& map) {
  const uint32_t groups = r.U32(at + 12);
  // Checked before anything is added, so a refused subtable leaves `map` as it was. The product is
  // taken in size_t because 32 bits could overflow.
  if (!r.Has(at + 16, static_cast<size_t>(groups) * 12)) return false;
  for (uint32_t g = 0; g < groups; ++g) {
    const size_t p = at + 16 + static_cast<size_t>(g) * 12;
    const uint32_t first = r.U32(p);
    // The cap also bounds the loop below when a group claims an end near 0xFFFFFFFF.
    const uint32_t last = std::min(r.U32(p + 4), kLastCodePoint);
    const uint32_t glyph = r.U32(p + 8);
    for (uint32_t c = first; c <= last && c >= first; ++c) {
      const uint32_t gid = glyph + (c - first);
      // Glyph numbers have 16 bits and rise with the code point, so the rest of the group is out
      // of range too.
      if (gid > 0xFFFF) break;
      // Glyph 0 is the missing-glyph shape; a code point that leads to it counts as unmapped.
      if (gid != 0) map.push_back({c, static_cast<uint16_t>(gid)});
    }
  }
  return true;
}

bool ReadFormat4(const Reader& r, uint32_t at, CharMap& map) {
  const uint16_t segments = r.U16(at + 6) / 2;
  const size_t ends = at + 14;
  // The end codes are followed by 2 unused bytes. With 2 segments the ends start at 14, the starts
  // at 20, the deltas at 24 and the range offsets at 28.
  const size_t starts = ends + 2u * segments + 2;
  const size_t deltas = starts + 2u * segments;
  const size_t rangeOffsets = deltas + 2u * segments;
  // The range offsets come last of the four arrays, so when they fit, the others do too.
  if (!r.Has(rangeOffsets, 2u * segments)) return false;
  for (uint16_t i = 0; i < segments; ++i) {
    const uint16_t first = r.U16(starts + 2u * i);
    const uint16_t last = r.U16(ends + 2u * i);
    const uint16_t delta = r.U16(deltas + 2u * i);
    const uint16_t rangeOffset = r.U16(rangeOffsets + 2u * i);
    // The counter has 32 bits so that a segment ending at 0xFFFF still ends the loop; 0xFFFF
    // itself belongs to the closing segment and maps nothing.
    for (uint32_t c = first; c <= last && c != 0xFFFF; ++c) {
      uint32_t glyph;
      if (rangeOffset == 0) {
        glyph = (c + delta) & 0xFFFF;
      } else {
        // A range offset counts from its own position in the table. With the array at 28, i = 1,
        // an offset of 2 and the fourth code point of the segment, p is 28 + 2 + 2 + 6 = 38.
        const size_t p = rangeOffsets + 2u * i + rangeOffset + 2 * (c - first);
        if (!r.Has(p, 2)) break;
        glyph = r.U16(p);
        // The delta applies to a found glyph only; adding it to 0 would turn a missing glyph into
        // a real one.
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (glyph != 0) map.push_back({c, static_cast<uint16_t>(glyph)});
    }
  }
  return true;
}

// One segment of a format 4 subtable: a glyph delta, or its own glyphs.
struct Segment {
  uint16_t first = 0;
  uint16_t last = 0;
  uint16_t delta = 0;
  // Empty when `delta` gives the glyphs; otherwise one entry for each code point from `first` to
  // `last`, with `delta` 0.
  std::vector<uint16_t> glyphs;
};

// A run shorter than this goes into a segment's glyph array: a segment of
// its own costs 8 bytes, a glyph in an array 2.
constexpr size_t kShortestDeltaRun = 4;

// Needs `map` in ascending order without duplicates. Code points from 0xFFFF up are left out, and
// the result is empty when the subtable would outgrow its 16-bit length field.
std::string Format4(const CharMap& map) {
  std::vector<std::pair<uint32_t, uint16_t>> bmp;
  for (const auto& [code, glyph] : map)
    if (code < 0xFFFF) bmp.emplace_back(code, glyph);
  std::vector<Segment> segments;
  // The glyph less the code point, modulo 65536: glyph 16 for 0x4E00 gives 0xB210, and adding that
  // to 0x4E00 wraps back to 16. Neighbours with equal deltas can share a segment.
  auto deltaOf = [](const std::pair<uint32_t, uint16_t>& e) {
    return static_cast<uint16_t>((e.second - e.first) & 0xFFFF);
  };
  size_t i = 0;
  while (i < bmp.size()) {
    // A range of consecutive code points.
    size_t end = i + 1;
    while (end < bmp.size() && bmp[end].first == bmp[end - 1].first + 1) ++end;
    Segment array;
    bool hasArray = false;
    // Called before a delta segment is added, to keep the segments in ascending order, and at the
    // end of a range, because an array cannot span a gap.
    auto flushArray = [&] {
      if (hasArray) segments.push_back(array);
      hasArray = false;
    };
    size_t k = i;
    while (k < end) {
      size_t run = k + 1;
      while (run < end && deltaOf(bmp[run]) == deltaOf(bmp[k])) ++run;
      // Glyphs 5, 6, 7, 8, 20, 22 for consecutive code points become a delta segment for the first
      // four and one array segment holding 20 and 22.
      if (run - k >= kShortestDeltaRun) {
        flushArray();
        segments.push_back(
            {static_cast<uint16_t>(bmp[k].first), static_cast<uint16_t>(bmp[run - 1].first), deltaOf(bmp[k]), {}});
      } else {
        if (!hasArray) array = {static_cast<uint16_t>(bmp[k].first), 0, 0, {}};
        hasArray = true;
        array.last = static_cast<uint16_t>(bmp[run - 1].first);
        for (size_t g = k; g < run; ++g) array.glyphs.push_back(bmp[g].second);
      }
      k = run;
    }
    flushArray();
    i = end;
  }
  // The format requires a last segment at 0xFFFF; its delta of 1 wraps to glyph 0. It also means
  // there is at least one segment.
  segments.push_back({0xFFFF, 0xFFFF, 1, {}});

  const size_t n = segments.size();
  size_t arrayWords = 0;
  for (const auto& s : segments) arrayWords += s.glyphs.size();
  // 14 bytes of header, 2 unused, 8 for each segment and 2 for each array glyph: 3 segments and 10
  // glyphs make 60.
  const size_t length = 16 + 8 * n + 2 * arrayWords;
  if (length > 0xFFFF) return {};
  uint16_t power = 1;
  uint16_t selector = 0;
  // Finds the largest power of two not above n for the binary search fields. For n = 5 that is 4
  // with selector 2, and the three fields become 8, 2 and 2.
  while (power * 2u <= n) {
    power = static_cast<uint16_t>(power * 2);
    ++selector;
  }
  std::string out;
  Put16(out, 4);
  Put16(out, static_cast<uint32_t>(length));
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(2 * n));
  Put16(out, 2u * power);
  Put16(out, selector);
  Put16(out, static_cast<uint32_t>(2 * n - 2u * power));
  for (const auto& s : segments) Put16(out, s.last);
  Put16(out, 0);
  for (const auto& s : segments) Put16(out, s.first);
  for (const auto& s : segments) Put16(out, s.delta);
  size_t arrayAt = 0;
  for (size_t k = 0; k < n; ++k) {
    if (segments[k].glyphs.empty()) {
      Put16(out, 0);
    } else {
      // The distance from this entry to its first glyph: the entries from here to the end, then
      // the glyphs of earlier segments. With n = 3, k = 1 and 4 glyphs before, it is 4 + 8 = 12.
      Put16(out, static_cast<uint32_t>(2 * (n - k) + 2 * arrayAt));
      arrayAt += segments[k].glyphs.size();
    }
  }
  for (const auto& s : segments)
    for (uint16_t g : s.glyphs) Put16(out, g);
  return out;
}

std::string Format12(const CharMap& map) {
  struct Group {
    uint32_t first, last, glyph;
  };
  std::vector<Group> groups;
  for (const auto& [code, glyph] : map) {
    // A group grows only while code point and glyph both advance by one. Glyphs 7, 8, 12 for
    // 0x20000 to 0x20002 make two groups, the second with 0x20002 alone.
    if (!groups.empty() && groups.back().last + 1 == code &&
        groups.back().glyph + (code - groups.back().first) == glyph) {
      groups.back().last = code;
    } else {
      groups.push_back({code, code, glyph});
    }
  }
  std::string out;
  Put16(out, 12);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(16 + 12 * groups.size()));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(groups.size()));
  for (const auto& g : groups) {
    Put32(out, g.first);
    Put32(out, g.last);
    Put32(out, g.glyph);
  }
  return out;
}

std::string VariationSubtable(const std::string& original) {
  const Reader r(original);
  for (const Subtable& s : Subtables(r)) {
    if (s.format != 14) continue;
    const uint32_t length = r.U32(s.offset + 2);
    // Copied byte for byte: the offsets inside a format 14 subtable count from its own start, so
    // it can be moved. Its header alone takes 10 bytes.
    if (length >= 10 && r.Has(s.offset, length)) return original.substr(s.offset, length);
  }
  return {};
}

// UTF-8 to UTF-16 big-endian; a byte that starts no character is dropped.
std::string Utf16Be(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t code = 0;
    size_t len = 1;
    if (b < 0x80) {
      code = b;
    } else if ((b & 0xE0) == 0xC0) {
      code = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      code = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      code = b & 0x07;
      len = 4;
    } else {
      ++i;
      continue;
    }
    // A character cut off by the end of the string ends the conversion; what came before is kept.
    if (i + len > utf8.size()) break;
    for (size_t k = 1; k < len; ++k) code = code << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    // Beyond 16 bits a surrogate pair is written: 0x20000 becomes 0xD840 0xDC00.
    if (code >= 0x10000) {
      code -= 0x10000;
      Put16(out, 0xD800 | code >> 10);
      Put16(out, 0xDC00 | (code & 0x3FF));
    } else {
      Put16(out, code);
    }
  }
  return out;
}

// The Windows Unicode string of `nameId` in a "name" table, American English
// when there is one; empty when there is none.
std::string WindowsName(const std::string& name, uint16_t nameId) {
  const Reader r(name);
  const uint16_t count = r.U16(2);
  const uint16_t storage = r.U16(4);
  std::string found;
  for (uint16_t i = 0; i < count && r.Has(6 + 12u * i, 12); ++i) {
    const size_t p = 6 + 12u * i;
    if (r.U16(p) != 3 || r.U16(p + 2) != 1 || r.U16(p + 6) != nameId) continue;
    const size_t at = static_cast<size_t>(storage) + r.U16(p + 10);
    const uint16_t len = r.U16(p + 8);
    if (!r.Has(at, len)) continue;
    // Kept as the big-endian UTF-16 it is stored in, which WriteNameTable can write out directly.
    // Without an American English record the last match stays.
    found = name.substr(at, len);
    if (r.U16(p + 4) == 0x409) break;
  }
  return found;
}

// The sum of the big-endian words of data[at, at + len), the last one filled
// with zeros.
uint32_t Checksum(std::string_view data, size_t at, size_t len) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + at;
  // Overflow is intended: font checksums are sums modulo 2^32. The caller must keep at + len
  // within the data.
  uint32_t sum = 0;
  size_t k = 0;
  for (; k + 4 <= len; k += 4) {
    sum += static_cast<uint32_t>(p[k]) << 24 | static_cast<uint32_t>(p[k + 1]) << 16 |
           static_cast<uint32_t>(p[k + 2]) << 8 | p[k + 3];
  }
  uint32_t last = 0;
  for (size_t b = 0; b < 4; ++b) last = last << 8 | (k + b < len ? p[k + b] : 0u);
  return len % 4 == 0 ? sum : sum + last;
}

}  // namespace

bool ReadCharMap(const std::string& cmap, CharMap& map) {
  const Reader r(cmap);
  const std::vector<Subtable> subtables = Subtables(r);
  // Returns true so that the loops below can hand its result on. Format4, Format12 and
  // SharedRadicals' ascending result rely on the order it leaves.
  auto inOrder = [&map] {
    // A subtable's groups or segments out of order, or overlapping: the
    // first mapping of a code point counts.
    std::stable_sort(map.begin(), map.end(), [](const CharGlyph& a, const CharGlyph& b) { return a.code < b.code; });
    map.erase(
        std::unique(map.begin(), map.end(), [](const CharGlyph& a, const CharGlyph& b) { return a.code == b.code; }),
        map.end());
    return true;
  };
  map.clear();
  // Format 12 is tried first because it reaches code points above 0xFFFF, which format 4 cannot.
  // The first subtable that can be read is used alone; none are merged.
  for (const Subtable& s : subtables)
    if (IsUnicode(s) && s.format == 12 && ReadFormat12(r, s.offset, map)) return inOrder();
  map.clear();
  for (const Subtable& s : subtables)
    if (IsUnicode(s) && s.format == 4 && ReadFormat4(r, s.offset, map)) return inOrder();
  map.clear();
  return false;
}

// Marks the glyphs used outside the radical range, then collects the radicals that lead to a
// marked one. If 0x2F00 and 0x4E00 both map to glyph 700, 0x2F00 is returned; a radical with a
// glyph of its own is not.
std::vector<uint32_t> SharedRadicals(const CharMap& map) {
  std::vector<bool> isIdeographGlyph(0x10000, false);
  for (const auto& [code, glyph] : map)
    if (!IsRadical(code)) isIdeographGlyph[glyph] = true;
  std::vector<uint32_t> shared;
  for (const auto& [code, glyph] : map)
    if (IsRadical(code) && isIdeographGlyph[glyph]) shared.push_back(code);
  return shared;
}

std::string WriteCharMap(const CharMap& map, const std::string& original) {
  const std::string bmp = Format4(map);
  const std::string full = Format12(map);
  const std::string variations = VariationSubtable(original);
  struct Record {
    uint16_t platform, encoding;
    const std::string* subtable;
  };
  std::vector<Record> records;
  // Records must ascend by platform, then encoding. The same subtable may serve two records, so
  // its bytes are written once.
  if (!bmp.empty()) records.push_back({0, 3, &bmp});
  records.push_back({0, 4, &full});
  if (!variations.empty()) records.push_back({0, 5, &variations});
  if (!bmp.empty()) records.push_back({3, 1, &bmp});
  records.push_back({3, 10, &full});

  // Offsets count from the start of the table; five records put the first subtable at 44. The
  // subtables must be appended below in the order assumed here.
  const uint32_t bmpAt = static_cast<uint32_t>(4 + 8 * records.size());
  const uint32_t fullAt = bmpAt + static_cast<uint32_t>(bmp.size());
  const uint32_t variationsAt = fullAt + static_cast<uint32_t>(full.size());
  std::string out;
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(records.size()));
  for (const Record& rec : records) {
    Put16(out, rec.platform);
    Put16(out, rec.encoding);
    Put32(out, rec.subtable == &bmp ? bmpAt : rec.subtable == &full ? fullAt : variationsAt);
  }
  out += bmp;
  out += full;
  out += variations;
  return out;
}

std::string WriteNameTable(const std::string& familyUtf8, const std::string& styleUtf8, const std::string& original) {
  // "Regular" is left out of the full name, while a style such as "Bold" is added after a space.
  const std::string full = styleUtf8 == "Regular" ? familyUtf8 : familyUtf8 + " " + styleUtf8;
  // Listed by ascending id, as the table's records must be. Ids 0, 6, 13 and 14 carry over the
  // original's strings; the others are made from the new family and style.
  std::vector<std::pair<uint16_t, std::string>> names = {
      {0, WindowsName(original, 0)},
      {1, Utf16Be(familyUtf8)},
      {2, Utf16Be(styleUtf8)},
      {3, Utf16Be(full)},
      {4, Utf16Be(full)},
      {6, WindowsName(original, 6)},
      {13, WindowsName(original, 13)},
      {14, WindowsName(original, 14)},
  };
  names.erase(std::remove_if(names.begin(), names.end(), [](const auto& n) { return n.second.empty(); }), names.end());
  std::string out;
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(names.size()));
  Put16(out, static_cast<uint32_t>(6 + 12 * names.size()));
  uint32_t at = 0;
  for (const auto& [id, text] : names) {
    Put16(out, 3);
    Put16(out, 1);
    Put16(out, 0x409);
    Put16(out, id);
    Put16(out, static_cast<uint32_t>(text.size()));
    // Counts from the start of the string storage, so the strings must follow in the order of
    // their records.
    Put16(out, at);
    at += static_cast<uint32_t>(text.size());
  }
  for (const auto& n : names) out += n.second;
  return out;
}

std::string WriteFontFile(std::vector<FontTable> tables) {
  // The table directory must be in tag order, since readers may search it by halves.
  std::sort(tables.begin(), tables.end(), [](const FontTable& a, const FontTable& b) { return a.tag < b.tag; });
  const bool isCff =
      std::any_of(tables.begin(), tables.end(), [](const FontTable& t) { return t.tag == "CFF " || t.tag == "CFF2"; });
  const size_t n = tables.size();
  uint16_t power = 1;
  uint16_t selector = 0;
  while (power * 2u <= n) {
    power = static_cast<uint16_t>(power * 2);
    ++selector;
  }
  std::string out;
  Put32(out, isCff ? 0x4F54544Fu : 0x00010000u);  // "OTTO"
  Put16(out, static_cast<uint32_t>(n));
  Put16(out, 16u * power);
  Put16(out, selector);
  Put16(out, static_cast<uint32_t>(16 * n - 16u * power));
  size_t offset = 12 + 16 * n;
  size_t headAt = 0;
  bool hasHead = false;
  // The file's checksum is the sum of its directory's and its tables'.
  uint32_t fileSum = 0;
  for (const auto& t : tables) {
    uint32_t sum = Checksum(t.data, 0, t.data.size());
    if (t.tag == "head" && t.data.size() >= 12) {
      // Bytes 8 to 11 form a whole word of the sum, so subtracting that word equals summing with
      // zeros there.
      sum -= Checksum(t.data, 8, 4);  // the adjustment counts as 0
      headAt = offset;
      hasHead = true;
    }
    std::string tag = t.tag;
    tag.resize(4, ' ');
    out += tag;
    Put32(out, sum);
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, static_cast<uint32_t>(t.data.size()));
    fileSum += sum;
    // Tables start on 4-byte boundaries: one of 54 bytes takes 56, though the directory records
    // 54. The padding below must round the same way.
    offset += (t.data.size() + 3) / 4 * 4;
  }
  // At this point `out` holds just the header and directory; the tables are already in the sum.
  fileSum += Checksum(out, 0, out.size());
  out.reserve(offset);
  for (const auto& t : tables) {
    out += t.data;
    out.resize((out.size() + 3) / 4 * 4, '\0');
  }
  // Replaces the old adjustment copied in with "head", so that the whole file sums to 0xB1B0AFBA.
  if (hasHead) Set32(out, headAt + 8, 0xB1B0AFBAu - fileSum);
  return out;
}

const std::vector<std::string>& CopiedTableTags() {
  // Everything that draws, places or shapes a glyph; "cmap" and "name" are
  // written anew, and a signature ("DSIG") no longer fits the copy.
  static const std::vector<std::string> tags = {"BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC",
                                                "EBSC", "GDEF", "GPOS", "GSUB", "HVAR", "JSTF", "LTSH", "MATH", "MVAR",
                                                "OS/2", "PCLT", "STAT", "VDMX", "VORG", "VVAR", "avar", "cvar", "cvt ",
                                                "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx",
                                                "kern", "loca", "maxp", "meta", "post", "prep", "sbix", "vhea", "vmtx"};
  return tags;
}

// Empty when the character map cannot be read, when no radical shares a glyph and so no copy is
// needed, or when a table required below is missing.
std::string ReadableFaceCopy(const std::function<std::string_view(const std::string& tag)>& table,
                             const std::string& familyUtf8, const std::string& styleUtf8) {
  // Copied into a string because the readers keep a reference to one.
  const std::string cmap(table("cmap"));
  CharMap map;
  if (!ReadCharMap(cmap, map)) return {};
  const std::vector<uint32_t> shared = SharedRadicals(map);
  if (shared.empty()) return {};
  // The binary search needs `shared` ascending, which it is because SharedRadicals follows the
  // map's order.
  map.erase(std::remove_if(
                map.begin(), map.end(),
                [&shared](const CharGlyph& e) { return std::binary_search(shared.begin(), shared.end(), e.code); }),
            map.end());

  std::vector<FontTable> tables;
  for (const std::string& tag : CopiedTableTags()) {
    const std::string_view data = table(tag);
    if (!data.empty()) tables.push_back({tag, data});
  }
  auto has = [&tables](const char* tag) {
    return std::any_of(tables.begin(), tables.end(), [tag](const FontTable& t) { return t.tag == tag; });
  };
  // "glyf" counts only together with "loca", which tells where each outline starts.
  const bool hasOutlines = has("CFF ") || has("CFF2") || (has("glyf") && has("loca"));
  if (!hasOutlines || !has("head") || !has("hhea") || !has("hmtx") || !has("maxp")) return {};
  const std::string newCmap = WriteCharMap(map, cmap);
  const std::string newName = WriteNameTable(familyUtf8, styleUtf8, std::string(table("name")));
  tables.push_back({"cmap", newCmap});
  tables.push_back({"name", newName});
  return WriteFontFile(std::move(tables));
}

}  // namespace desk::print
