#pragma once

// Packages built byte by byte where the archive writer would refuse to:
// modes of every kind, names with NUL and control bytes, tar headers of
// each flavour, and a zip entry that inflates to far more than it declares,
// written as a stream so that the package stays a few MiB.

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TestZip.h"

namespace k7test {

struct ModeEntry {
  std::string name;
  std::string bytes;
  unsigned perm = 0755;
};

// A zip written with libarchive's writer, each file with the mode given.
inline std::string MakeModeZip(const std::vector<ModeEntry>& entries) {
  std::vector<Entry> files;
  for (const ModeEntry& e : entries) files.push_back(Entry{e.name, e.bytes, {}, e.perm});
  return MakeZip(files);
}

// Every occurrence of `from` replaced by `to` of the same length: a name
// written with a stand-in byte gets the byte no writer would put there.
inline std::string Patched(std::string bytes, const std::string& from, const std::string& to) {
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
  }
  return bytes;
}

// ---- tar, header by header ----

struct TarEntry {
  std::string name;  // the 100-byte name field, bytes as given (NULs too)
  std::string bytes;
  unsigned mode = 0755;
  char type = '0';
  std::string pax;  // pax records placed in an 'x' header before the entry
};

inline std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) ++len;
  return std::to_string(len) + body;
}

inline std::string TarHeader(const std::string& name, size_t size, unsigned mode, char type) {
  std::string h(512, '\0');
  h.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
  std::snprintf(&h[100], 8, "%07o", mode);
  std::snprintf(&h[108], 8, "%07o", 0u);
  std::snprintf(&h[116], 8, "%07o", 0u);
  std::snprintf(&h[124], 12, "%011zo", size);
  std::snprintf(&h[136], 12, "%011o", 0u);
  h[156] = type;
  h.replace(257, 6, std::string("ustar\0", 6));
  h.replace(263, 2, "00");
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::snprintf(&h[148], 8, "%06o", sum);
  h[155] = ' ';
  return h;
}

inline std::string Padded(std::string bytes) {
  bytes.append((512 - bytes.size() % 512) % 512, '\0');
  return bytes;
}

inline std::string MakeTar(const std::vector<TarEntry>& entries) {
  std::string out;
  for (const TarEntry& e : entries) {
    if (!e.pax.empty()) out += TarHeader("PaxHeader", e.pax.size(), 0644, 'x') + Padded(e.pax);
    out += TarHeader(e.name, e.bytes.size(), e.mode, e.type) + Padded(e.bytes);
  }
  return out + std::string(1024, '\0');
}

// ---- a zip entry that lies about its size ----

inline void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes to `path` a zip of one deflated entry `name` that declares
// `declaredBytes` and inflates to `mib` MiB of zeros. The deflate stream is
// one flushed MiB repeated, so it is written in a moment.
inline bool WriteLyingZip(const std::string& path, const std::string& name, uint32_t declaredBytes, uint64_t mib) {
  std::string chunk;
  {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::string zeros(1 << 20, '\0');
    std::string buffer(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, Z_FULL_FLUSH);
      chunk.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    deflateEnd(&z);
  }
  const uint64_t compressed = chunk.size() * mib + 2;
  if (compressed >= 0xFFFFFFFFull) return false;
  std::string local;
  PutLe(local, 0x04034b50, 4);
  PutLe(local, 20, 2);
  PutLe(local, 0, 2);
  PutLe(local, 8, 2);
  PutLe(local, 0, 2);
  PutLe(local, 0x21, 2);
  PutLe(local, 0, 4);
  PutLe(local, compressed, 4);
  PutLe(local, declaredBytes, 4);
  PutLe(local, name.size(), 2);
  PutLe(local, 0, 2);
  local += name;
  std::string central;
  PutLe(central, 0x02014b50, 4);
  PutLe(central, (3 << 8) | 20, 2);
  PutLe(central, 20, 2);
  PutLe(central, 0, 2);
  PutLe(central, 8, 2);
  PutLe(central, 0, 2);
  PutLe(central, 0x21, 2);
  PutLe(central, 0, 4);
  PutLe(central, compressed, 4);
  PutLe(central, declaredBytes, 4);
  PutLe(central, name.size(), 2);
  PutLe(central, 0, 2);
  PutLe(central, 0, 2);
  PutLe(central, 0, 2);
  PutLe(central, 0, 2);
  PutLe(central, 0100755u << 16, 4);
  PutLe(central, 0, 4);
  central += name;
  std::string end;
  PutLe(end, 0x06054b50, 4);
  PutLe(end, 0, 4);
  PutLe(end, 1, 2);
  PutLe(end, 1, 2);
  PutLe(end, central.size(), 4);
  PutLe(end, local.size() + compressed, 4);
  PutLe(end, 0, 2);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << local;
  for (uint64_t i = 0; i < mib; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.write("\x03\x00", 2);  // the last block: fixed codes, empty
  out << central << end;
  return static_cast<bool>(out);
}

}  // namespace k7test
