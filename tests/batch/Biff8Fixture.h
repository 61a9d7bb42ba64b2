#pragma once

// A minimal .xls file built byte by byte: a compound file holding one
// Workbook stream of BIFF8 records (globals with a shared-string table and
// one worksheet of text and number cells). No program on the build machine
// writes .xls, so the fixture is made from the format's description.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BatchFixtures.h"

namespace k7test {

class Biff8Writer {
 public:
  static void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
  }
  static void Record(std::string& s, uint16_t type, const std::string& body) {
    Put16(s, type);
    Put16(s, static_cast<uint16_t>(body.size()));
    s += body;
  }
  // UTF-8 to UTF-16LE code units (the fixtures stay in the basic plane).
  static std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      char32_t cp;
      if (c < 0x80) {
        cp = c;
        i += 1;
      } else if (c < 0xE0) {
        cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        i += 2;
      } else {
        cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        i += 3;
      }
      out += static_cast<char16_t>(cp);
    }
    return out;
  }

  // Row-major cells; a text cell goes through the shared strings.
  static std::string WorkbookStream(const std::vector<std::vector<FixtureCell>>& rows, bool dateInB2 = false) {
    std::vector<std::string> strings;
    auto stringIndex = [&](const std::string& utf8) {
      for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i] == utf8) return static_cast<uint32_t>(i);
      strings.push_back(utf8);
      return static_cast<uint32_t>(strings.size() - 1);
    };
    std::string cells;
    uint16_t maxColumns = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const FixtureCell& cell = rows[r][c];
        std::string body;
        Put16(body, static_cast<uint16_t>(r));
        Put16(body, static_cast<uint16_t>(c));
        const bool isDate = dateInB2 && r == 1 && c == 1;
        Put16(body, isDate ? 16 : 15);  // cell XF: general, or a date format
        if (cell.IsNumber || isDate) {
          double v = isDate ? 45000.0 : cell.Number;
          char bytes[8];
          std::memcpy(bytes, &v, 8);
          body.append(bytes, 8);
          Record(cells, 0x0203, body);  // NUMBER
        } else if (!cell.Utf8.empty()) {
          Put32(body, stringIndex(cell.Utf8));
          Record(cells, 0x00FD, body);  // LABELSST
        } else {
          continue;
        }
        if (c + 1 > maxColumns) maxColumns = static_cast<uint16_t>(c + 1);
      }
    }

    auto bof = [](uint16_t kind) {
      std::string b;
      Put16(b, 0x0600);
      Put16(b, kind);
      Put16(b, 0x0DBB);
      Put16(b, 0x07CC);
      Put32(b, 0);
      Put32(b, 0x06);
      return b;
    };
    std::string globals;
    Record(globals, 0x0809, bof(0x0005));
    std::string codepage;
    Put16(codepage, 1200);
    Record(globals, 0x0042, codepage);
    for (int i = 0; i < 5; ++i) {  // FONT
      std::string font;
      Put16(font, 200);
      Put16(font, 0);
      Put16(font, 0x7FFF);
      Put16(font, 400);
      Put16(font, 0);
      font += '\0';
      font += '\0';
      font += '\0';
      font += '\0';
      font += static_cast<char>(5);
      font += static_cast<char>(1);
      for (char16_t ch : std::u16string(u"Arial")) Put16(font, ch);
      Record(globals, 0x0031, font);
    }
    for (int i = 0; i < 17; ++i) {  // XF: 15 style records, then the cell formats
      std::string xf;
      Put16(xf, 0);
      Put16(xf, i == 16 ? 14 : 0);
      Put16(xf, i < 15 ? 0xFFF5 : 0x0001);
      xf.append(14, '\0');
      Record(globals, 0x00E0, xf);
    }
    const size_t boundSheetAt = globals.size();
    std::string sheetName;
    Put32(sheetName, 0);  // patched below
    sheetName += '\0';
    sheetName += '\0';
    sheetName += static_cast<char>(6);
    sheetName += '\0';
    sheetName += "Sheet1";
    Record(globals, 0x0085, sheetName);
    std::string sst;
    Put32(sst, static_cast<uint32_t>(strings.size()));
    Put32(sst, static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings) {
      const std::u16string u = Utf16(s);
      Put16(sst, static_cast<uint16_t>(u.size()));
      sst += '\x01';
      for (char16_t ch : u) Put16(sst, ch);
    }
    Record(globals, 0x00FC, sst);
    Record(globals, 0x000A, "");

    std::string sheet;
    Record(sheet, 0x0809, bof(0x0010));
    std::string dims;
    Put32(dims, 0);
    Put32(dims, static_cast<uint32_t>(rows.size()));
    Put16(dims, 0);
    Put16(dims, maxColumns);
    Put16(dims, 0);
    Record(sheet, 0x0200, dims);
    sheet += cells;
    Record(sheet, 0x000A, "");

    const uint32_t sheetAt = static_cast<uint32_t>(globals.size());
    std::memcpy(&globals[boundSheetAt + 4], &sheetAt, 4);
    return globals + sheet;
  }

  // The stream in a version-3 compound file: header, one FAT sector, one
  // directory sector, then the stream's sectors. The stream is padded to the
  // mini-stream cut-off so that it lies in ordinary sectors.
  static std::string CompoundFile(std::string stream) {
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
    const uint32_t streamSectors = static_cast<uint32_t>((stream.size() + 511) / 512);
    stream.append(streamSectors * 512 - stream.size(), '\0');
    const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD;

    std::string header;
    header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    Put16(header, 0x003E);
    Put16(header, 0x0003);
    Put16(header, 0xFFFE);
    Put16(header, 9);
    Put16(header, 6);
    header.append(6, '\0');
    Put32(header, 0);  // directory sectors (version 3)
    Put32(header, 1);  // FAT sectors
    Put32(header, 1);  // first directory sector
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, kEnd);  // mini FAT
    Put32(header, 0);
    Put32(header, kEnd);  // DIFAT
    Put32(header, 0);
    Put32(header, 0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) Put32(header, kFree);

    std::string fat;
    Put32(fat, kFat);
    Put32(fat, kEnd);
    for (uint32_t i = 0; i < streamSectors; ++i) Put32(fat, i + 1 < streamSectors ? 3 + i : kEnd);
    while (fat.size() < 512) Put32(fat, kFree);

    auto entry = [&](const std::u16string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
      std::string e;
      for (char16_t ch : name) Put16(e, ch);
      Put16(e, 0);
      e.append(64 - e.size(), '\0');
      Put16(e, static_cast<uint16_t>((name.size() + 1) * 2));
      e += static_cast<char>(type);
      e += static_cast<char>(1);  // black
      Put32(e, kFree);
      Put32(e, kFree);
      Put32(e, child);
      e.append(16 + 4 + 16, '\0');
      Put32(e, start);
      Put32(e, size);
      Put32(e, 0);
      return e;
    };
    std::string dir = entry(u"Root Entry", 5, 1, kEnd, 0);
    dir += entry(u"Workbook", 2, kFree, 2, static_cast<uint32_t>(stream.size()));
    std::string empty = entry(u"", 0, kFree, 0, 0);
    empty[66] = 0;
    empty[64] = 0;
    dir += empty + empty;
    return header + fat + dir + stream;
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

}  // namespace k7test
