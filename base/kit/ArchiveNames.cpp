/*
 * Lists the raw names stored in a zip or tar archive without unpacking it to disk, and judges
 * whether a name's bytes are acceptable. ReadRawNames looks at the first four bytes and sends a
 * zip to ZipNames, which reads at offsets through the descriptor; other files go to TarNames,
 * which pulls blocks in order through a RawStream. An entry can store its name in several places,
 * so the list may hold repeats. When the status is not Ok, the list may be partial. NameFault and
 * ShownName work on one name at a time and share no state with the walk.
 */
#include "ArchiveNames.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace base::kit {

namespace {

// ---- names ----

bool IsUtf8(const std::string& s, std::string& fault) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    // The lead byte fixes the length. 0xC0 and 0xC1 could only open overlong two-byte forms and
    // match no branch, which is why the overlong test below covers just three and four bytes.
    if (c < 0x80) {
      n = 1;
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      cp = c & 0x07;
    } else {
      fault = "bytes that are not UTF-8";
      return false;
    }
    if (i + n > s.size()) {
      fault = "bytes that are not UTF-8";
      return false;
    }
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) {
        fault = "bytes that are not UTF-8";
        return false;
      }
      // Each following byte adds six bits: E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
      cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    const bool isOverlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (isOverlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      fault = "bytes that are not UTF-8";
      return false;
    }
    if (cp >= 0x80 && cp <= 0x9F) {
      fault = "a control character";
      return false;
    }
    i += n;
  }
  return true;
}

bool IsGbk(const std::string& s, std::string& fault) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // A lead byte at the end of the text gets 0 as its trail and fails the range test. Only the
    // ranges are checked, not whether the pair is assigned to a character.
    const auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c < 0x81 || c > 0xFE || t < 0x40 || t == 0x7F || t > 0xFE) {
      fault = "bytes that are not GBK";
      return false;
    }
    i += 2;
  }
  return true;
}

// ---- zip ----

constexpr size_t kEocdBytes = 22;
// The comment length is a 16-bit field, so the end record starts within the last 22 + 65535 =
// 65557 bytes.
constexpr size_t kMaxCommentBytes = 0xFFFF;
constexpr uint64_t kMaxCentralBytes = 64ull * 1024 * 1024;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kUnicodePathField = 0x7075;

// Closes the descriptor on each return path of ReadRawNames. It must not be copied, as both copies
// would close the same descriptor.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Little-endian. The high half is widened before the shift so that it cannot run into the sign bit
// of an int. The caller has to make sure the bytes exist.
uint32_t U32(const unsigned char* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const unsigned char* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

// pread may return less than asked, so reading resumes where it stopped. The end of the file
// counts as failure, so true means that all n bytes were read.
bool ReadAt(int fd, uint64_t offset, size_t n, std::string& out) {
  out.assign(n, '\0');
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

const unsigned char* Bytes(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// The Unicode path fields among `extra`: they replace the stored name when
// the archive library reads it, so they are names as well.
bool UnicodePaths(const std::string& extra, std::vector<RawName>& names) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = U16(Bytes(extra, at));
    const uint16_t len = U16(Bytes(extra, at + 2));
    if (at + 4 + len > extra.size()) return false;
    // The field's body opens with a version byte and a four-byte checksum, so the name starts 4 +
    // 5 bytes after the field does, and a len of 12 leaves 7 bytes of name. The checksum is not
    // compared.
    if (id == kUnicodePathField && len >= 5) names.push_back({extra.substr(at + 9, len - 5), NameEncoding::Utf8});
    at += 4 + len;
  }
  return true;
}

RawNamesStatus ZipNames(int fd, uint64_t fileBytes, size_t maxEntries, std::vector<RawName>& names, std::string& why) {
  const uint64_t tail = std::min<uint64_t>(fileBytes, kEocdBytes + kMaxCommentBytes);
  std::string end;
  if (tail < kEocdBytes || !ReadAt(fd, fileBytes - tail, static_cast<size_t>(tail), end)) {
    why = "no end of the zip directory";
    return RawNamesStatus::Damaged;
  }
  size_t eocd = std::string::npos;
  // Searches backwards from the last place where a whole 22-byte record fits, so the signature
  // nearest the end is taken and the field reads below stay inside the buffer.
  for (size_t i = end.size() - kEocdBytes + 1; i-- > 0;) {
    if (std::memcmp(end.data() + i, "PK\5\6", 4) == 0) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) {
    why = "no end of the zip directory";
    return RawNamesStatus::Damaged;
  }
  uint64_t count = U16(Bytes(end, eocd + 10));
  uint64_t cdBytes = U32(Bytes(end, eocd + 12));
  uint64_t cdOffset = U32(Bytes(end, eocd + 16));
  // A field with all bits set says that the real value stands in the zip64 record. One such field
  // is enough for all three to be taken from there.
  if (count == 0xFFFF || cdBytes == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    // The zip64 end record, found through its locator just before.
    std::string locator;
    std::string record;
    const uint64_t eocdAt = fileBytes - tail + eocd;
    if (eocdAt < 20 || !ReadAt(fd, eocdAt - 20, 20, locator) || std::memcmp(locator.data(), "PK\6\7", 4) != 0 ||
        !ReadAt(fd, U64(Bytes(locator, 8)), 56, record) || std::memcmp(record.data(), "PK\6\6", 4) != 0) {
      why = "damaged zip64 directory";
      return RawNamesStatus::Damaged;
    }
    count = U64(Bytes(record, 32));
    cdBytes = U64(Bytes(record, 40));
    cdOffset = U64(Bytes(record, 48));
  }
  if (count > maxEntries) {
    why = "more than " + std::to_string(maxEntries) + " entries";
    return RawNamesStatus::TooLarge;
  }
  std::string cd;
  // The order matters: cdOffset is known to lie within the file before it is subtracted, so the
  // difference cannot wrap, and the size is bounded before ReadAt allocates it.
  if (cdBytes > kMaxCentralBytes || cdOffset > fileBytes || cdBytes > fileBytes - cdOffset ||
      !ReadAt(fd, cdOffset, static_cast<size_t>(cdBytes), cd)) {
    why = "damaged zip directory";
    return RawNamesStatus::Damaged;
  }
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (at + 46 > cd.size() || std::memcmp(cd.data() + at, "PK\1\2", 4) != 0) {
      why = "damaged zip directory";
      return RawNamesStatus::Damaged;
    }
    const uint16_t flags = U16(Bytes(cd, at + 8));
    const size_t nameLen = U16(Bytes(cd, at + 28));
    const size_t extraLen = U16(Bytes(cd, at + 30));
    const size_t commentLen = U16(Bytes(cd, at + 32));
    const uint32_t localAt = U32(Bytes(cd, at + 42));
    if (at + 46 + nameLen + extraLen + commentLen > cd.size()) {
      why = "damaged zip directory";
      return RawNamesStatus::Damaged;
    }
    const NameEncoding encoding = (flags & kUtf8Flag) ? NameEncoding::Utf8 : NameEncoding::Gbk;
    names.push_back({cd.substr(at + 46, nameLen), encoding});
    if (!UnicodePaths(cd.substr(at + 46 + nameLen, extraLen), names)) {
      why = "damaged zip directory";
      return RawNamesStatus::Damaged;
    }
    // The local header's copy of the name is what a streaming reader sees.
    // A zip64 offset stands in the extra field; those headers are left to
    // the central directory's name.
    if (localAt != 0xFFFFFFFF) {
      std::string local;
      if (!ReadAt(fd, localAt, 30, local) || std::memcmp(local.data(), "PK\3\4", 4) != 0) {
        why = "damaged zip entry header";
        return RawNamesStatus::Damaged;
      }
      // The local header has its own flag word, so its name can carry another encoding than the
      // central one. An ordinary entry thus adds two names.
      const uint16_t localFlags = U16(Bytes(local, 6));
      const size_t localNameLen = U16(Bytes(local, 26));
      const size_t localExtraLen = U16(Bytes(local, 28));
      std::string localName;
      std::string localExtra;
      if (!ReadAt(fd, localAt + 30ull, localNameLen, localName) ||
          !ReadAt(fd, localAt + 30ull + localNameLen, localExtraLen, localExtra) || !UnicodePaths(localExtra, names)) {
        why = "damaged zip entry header";
        return RawNamesStatus::Damaged;
      }
      names.push_back({localName, (localFlags & kUtf8Flag) ? NameEncoding::Utf8 : NameEncoding::Gbk});
    }
    at += 46 + nameLen + extraLen + commentLen;
  }
  return RawNamesStatus::Ok;
}

// ---- tar ----

constexpr size_t kBlock = 512;
constexpr uint64_t kMaxMetaBytes = 1024 * 1024;  // a pax header or a GNU long name

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The decompressed bytes of a possibly compressed file, pulled in order.
class RawStream {
 public:
  // The raw format hands over the decompressed content as one plain entry, so the tar headers are
  // examined here and not by the library. An uncompressed file passes through unchanged.
  explicit RawStream(const std::string& path) : m_in(archive_read_new()) {
    archive_read_support_filter_all(m_in.get());
    archive_read_support_format_raw(m_in.get());
    archive_entry* entry = nullptr;
    m_isOpen = archive_read_open_filename(m_in.get(), path.c_str(), 64 * 1024) == ARCHIVE_OK &&
               archive_read_next_header(m_in.get(), &entry) == ARCHIVE_OK;
  }
  bool IsOpen() const { return m_isOpen; }
  // Exactly `n` bytes into `out` (nullptr: skipped); false at the end or on an error.
  bool Read(char* out, uint64_t n) {
    while (n > 0) {
      // Both start at 0, so the first call fetches a block. The block belongs to the library and
      // stays valid only until the next fetch, so it is used up first.
      if (m_at == m_size) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        if (archive_read_data_block(m_in.get(), &block, &size, &offset) != ARCHIVE_OK) return false;
        m_data = static_cast<const char*>(block);
        m_size = size;
        m_at = 0;
        continue;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, m_size - m_at));
      if (out != nullptr) {
        std::memcpy(out, m_data + m_at, take);
        out += take;
      }
      m_at += take;
      n -= take;
    }
    return true;
  }

 private:
  std::unique_ptr<archive, ArchiveFree> m_in;
  bool m_isOpen = false;
  const char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_at = 0;
};

bool TarChecksumMatches(const char* h) {
  unsigned sum = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    // The checksum is defined with its own eight bytes counted as blanks. An all-zero block sums
    // to 8 * 32 = 256 but holds no digits, so it does not match.
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
  }
  unsigned stored = 0;
  bool isSeen = false;
  for (size_t i = 148; i < 156; ++i) {
    if (h[i] >= '0' && h[i] <= '7') {
      stored = stored * 8 + static_cast<unsigned>(h[i] - '0');
      isSeen = true;
    } else if (isSeen || (h[i] != ' ' && h[i] != '\0')) {
      break;
    }
  }
  return isSeen && stored == sum;
}

bool TarNumber(const char* field, size_t n, uint64_t& value) {
  value = 0;
  if (static_cast<unsigned char>(field[0]) & 0x80) {  // base-256
    // 0x80 alone opens a positive number held in the bytes after it. Other bytes with the top bit
    // set mean a negative or a huge value and are refused.
    if (static_cast<unsigned char>(field[0]) != 0x80) return false;
    for (size_t i = 1; i < n; ++i) {
      if (value >> 55) return false;
      value = (value << 8) | static_cast<unsigned char>(field[i]);
    }
    return true;
  }
  size_t i = 0;
  while (i < n && field[i] == ' ') ++i;
  // Octal text: 00000001750 gives 1000. Reading stops at the first other byte, and a field without
  // digits gives 0.
  for (; i < n && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60) return false;
    value = value * 8 + static_cast<uint64_t>(field[i] - '0');
  }
  return true;
}

// A NUL-padded field: its text up to the first NUL, with any byte after that
// NUL kept, so that a name hiding bytes behind a NUL shows the NUL.
std::string FieldName(const char* field, size_t n) {
  size_t end = n;
  while (end > 0 && field[end - 1] == '\0') --end;
  return std::string(field, end);
}

// The text of a long-name entry: its bytes without the NULs that close it.
std::string MetaName(const std::string& bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  return bytes.substr(0, end);
}

// The pax records "<len> <key>=<value>\n" of one header.
bool PaxRecords(const std::string& bytes, std::string* path, std::string* link, uint64_t* size, bool* hasSize) {
  for (size_t at = 0; at < bytes.size();) {
    size_t sp = at;
    uint64_t len = 0;
    while (sp < bytes.size() && bytes[sp] >= '0' && bytes[sp] <= '9' && len < kMaxMetaBytes) {
      len = len * 10 + static_cast<uint64_t>(bytes[sp++] - '0');
    }
    // len counts the whole record, its own digits and the line feed included: 12 path=a/b with its
    // line feed is 12 bytes, 8 of them after the blank. Requiring the line feed rules out a length
    // that ends at the blank, so the substr length below cannot wrap.
    if (sp == at || sp >= bytes.size() || bytes[sp] != ' ' || len <= sp - at || at + len > bytes.size() ||
        bytes[at + len - 1] != '\n') {
      return false;
    }
    const std::string record = bytes.substr(sp + 1, at + len - 1 - (sp + 1));
    const size_t eq = record.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = record.substr(0, eq);
    const std::string value = record.substr(eq + 1);
    if (key == "path") *path = value;
    if (key == "linkpath") *link = value;
    if (key == "size") {
      uint64_t v = 0;
      for (char c : value) {
        // Tested before the multiplication, so that v cannot wrap to a small size.
        if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
      }
      *size = v;
      *hasSize = true;
    }
    at += len;
  }
  return true;
}

RawNamesStatus TarNames(const std::string& path, size_t maxEntries, uint64_t maxEntryBytes, uint64_t maxTotalBytes,
                        std::vector<RawName>& names, std::string& why, std::string* largeEntry, uint64_t* largeLimit) {
  RawStream in(path);
  char h[kBlock];
  // The first header decides: a mismatch means another format, not damage. The block read here
  // serves the first pass of the loop, which therefore reads none.
  if (!in.IsOpen() || !in.Read(h, kBlock) || !TarChecksumMatches(h)) return RawNamesStatus::OtherFormat;
  size_t entries = 0;
  uint64_t total = 0;
  std::string longName;
  std::string longLink;
  std::string paxPath;
  std::string paxLink;
  uint64_t paxSize = 0;
  bool hasPaxSize = false;
  for (bool isFirst = true;; isFirst = false) {
    if (!isFirst && !in.Read(h, kBlock)) {
      why = "the tar archive ends inside its headers";
      return RawNamesStatus::Damaged;
    }
    // Tested before the checksum, which an all-zero block would fail. The first such block ends
    // the walk.
    if (std::all_of(h, h + kBlock, [](char c) { return c == '\0'; })) return RawNamesStatus::Ok;
    if (!TarChecksumMatches(h)) {
      why = "damaged tar header";
      return RawNamesStatus::Damaged;
    }
    uint64_t size = 0;
    if (!TarNumber(h + 124, 12, size)) {
      why = "damaged tar header";
      return RawNamesStatus::Damaged;
    }
    const char type = h[156];
    const bool isMeta = type == 'x' || type == 'g' || type == 'L' || type == 'K';
    if (type == 'S') {
      why = "sparse tar entry";
      return RawNamesStatus::Damaged;
    }
    if (isMeta) {
      if (size > kMaxMetaBytes) {
        why = "tar header of " + std::to_string(size) + " bytes";
        return RawNamesStatus::TooLarge;
      }
      std::string meta(static_cast<size_t>(size), '\0');
      // Data is padded to whole blocks: 700 bytes are followed by 324 more, and 1024 by none,
      // where the outer remainder turns 512 into 0.
      if (!in.Read(meta.data(), size) || !in.Read(nullptr, (kBlock - size % kBlock) % kBlock)) {
        why = "the tar archive ends inside its headers";
        return RawNamesStatus::Damaged;
      }
      if (type == 'L') longName = MetaName(meta);
      if (type == 'K') longLink = MetaName(meta);
      if (type == 'x' || type == 'g') {
        std::string p;
        std::string l;
        uint64_t s = 0;
        bool hasS = false;
        if (!PaxRecords(meta, &p, &l, &s, &hasS)) {
          why = "damaged pax header";
          return RawNamesStatus::Damaged;
        }
        if (!p.empty()) names.push_back({p, NameEncoding::Utf8});
        if (!l.empty()) names.push_back({l, NameEncoding::Utf8});
        // Names from a global header are listed as well, but only a per-entry header sets values
        // for the entry that follows.
        if (type == 'x') {
          paxPath = p;
          paxLink = l;
          paxSize = s;
          hasPaxSize = hasS;
        }
      }
      // Bypasses the clearing at the end of the loop, so a long name or pax value survives until
      // the entry it describes.
      continue;
    }
    if (++entries > maxEntries) {
      why = "more than " + std::to_string(maxEntries) + " entries";
      return RawNamesStatus::TooLarge;
    }
    // The name that takes effect: pax, then a GNU long name, then the
    // header's own fields (with the POSIX prefix).
    std::string name = FieldName(h, 100);
    // GNU headers have a different magic and use the prefix bytes for other things, so the closing
    // NUL is part of the comparison.
    if (std::memcmp(h + 257, "ustar\0", 6) == 0) {
      const std::string prefix = FieldName(h + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    if (!longName.empty()) name = longName;
    // A pax path was already listed when its header was read, and the name it overrides is left
    // out.
    if (paxPath.empty()) names.push_back({name, NameEncoding::Utf8});
    std::string link = FieldName(h + 157, 100);
    if (!longLink.empty()) link = longLink;
    if (paxLink.empty() && !link.empty()) names.push_back({link, NameEncoding::Utf8});
    if (hasPaxSize) size = paxSize;
    // Links and folders carry no data whatever their size field says.
    const bool hasData = type == '0' || type == '\0' || type == '7';
    const uint64_t dataBytes = hasData ? size : 0;
    // total grows only for an entry within its own limit. The test stands before the skip below,
    // so an oversized entry is refused before its data is pulled.
    if (dataBytes > maxEntryBytes || (total += dataBytes) > maxTotalBytes) {
      const std::string shown = ShownName(paxPath.empty() ? name : paxPath);
      why = "entry " + shown + " of " + std::to_string(dataBytes) + " bytes";
      if (largeEntry) *largeEntry = shown;
      if (largeLimit) *largeLimit = dataBytes > maxEntryBytes ? maxEntryBytes : maxTotalBytes;
      return RawNamesStatus::TooLarge;
    }
    if (!in.Read(nullptr, dataBytes + (kBlock - dataBytes % kBlock) % kBlock)) {
      why = "the tar archive ends inside an entry";
      return RawNamesStatus::Damaged;
    }
    longName.clear();
    longLink.clear();
    paxPath.clear();
    paxLink.clear();
    hasPaxSize = false;
  }
}

}  // namespace

// An empty result means no fault. The byte scan suits GBK too, since its trail bytes start at 0x40
// and leave out 0x7F.
std::string NameFault(const std::string& raw, NameEncoding encoding) {
  for (char c : raw) {
    if (c == '\0') return "a NUL byte";
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "a control character";
  }
  std::string fault;
  if (encoding == NameEncoding::Utf8 ? !IsUtf8(raw, fault) : !IsGbk(raw, fault)) return fault;
  return {};
}

// The backslash is escaped as well, so a name that contains the text \x41 cannot be confused with
// an escaped byte.
std::string ShownName(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

RawNamesStatus ReadRawNames(const std::string& path, size_t maxEntries, uint64_t maxEntryBytes, uint64_t maxTotalBytes,
                            std::vector<RawName>& names, std::string& why, std::string* largeEntry,
                            uint64_t* largeLimit) {
  names.clear();
  FdCloser file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "cannot open " + path;
    return RawNamesStatus::Damaged;
  }
  std::string magic;
  // A zip without entries starts with its end record, hence the second signature. The byte limits
  // are passed to the tar walk only.
  if (st.st_size >= 4 && ReadAt(file.fd, 0, 4, magic) &&
      (std::memcmp(magic.data(), "PK\3\4", 4) == 0 || std::memcmp(magic.data(), "PK\5\6", 4) == 0)) {
    return ZipNames(file.fd, static_cast<uint64_t>(st.st_size), maxEntries, names, why);
  }
  return TarNames(path, maxEntries, maxEntryBytes, maxTotalBytes, names, why, largeEntry, largeLimit);
}

}  // namespace base::kit
