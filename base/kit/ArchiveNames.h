#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entry names of a package exactly as its bytes hold them. The archive
// library hands names over as C strings, so a name with a NUL byte reaches a
// caller cut at that byte ("K7Desk\0x" reads as "K7Desk"); the stored names
// of zip and tar archives are therefore read here, byte for byte, and judged
// before anything else of the package is used.
namespace base::kit {

enum class NameEncoding { Utf8, Gbk };

// Why `raw` is not a file name: a NUL byte, a control character (C0, DEL,
// and in UTF-8 the C1 range), or bytes that are not text in `encoding`.
// Empty when it is a name.
std::string NameFault(const std::string& raw, NameEncoding encoding);

// `raw` fit for a message: printable ASCII as it is, other bytes as \xNN.
std::string ShownName(const std::string& raw);

struct RawName {
  std::string bytes;
  NameEncoding encoding = NameEncoding::Utf8;
};

enum class RawNamesStatus {
  Ok,           // `names` holds every stored name (zip or tar)
  OtherFormat,  // neither zip nor tar: the archive library's names are all there is
  Damaged,      // the directory or the headers cannot be walked
  TooLarge,     // more entries or a larger tar entry than the limits allow
};

// Reads the stored names of the zip or (possibly compressed) tar archive at
// `path`: for zip those of the central directory, of each local header and
// of the Unicode path fields; for tar the ustar name, prefix and link
// fields, pax path and linkpath records and GNU long names. A tar is walked
// through its data, so an entry beyond `maxEntryBytes` or a total beyond
// `maxTotalBytes` ends the walk with TooLarge before it is decompressed.
// `why` names the cause of anything but Ok and OtherFormat; a tar entry
// too large is named in `largeEntry` (as ShownName gives it) with the limit
// it passed in `largeLimit`.
RawNamesStatus ReadRawNames(const std::string& path, size_t maxEntries, uint64_t maxEntryBytes, uint64_t maxTotalBytes,
                            std::vector<RawName>& names, std::string& why, std::string* largeEntry = nullptr,
                            uint64_t* largeLimit = nullptr);

}  // namespace base::kit
