#pragma once

#include <cstdint>
#include <string>

// Archives that no backup writes, made byte by byte from the ZIP and WinZip
// AES formats rather than through the archive library the program uses.
namespace k7test {

// Writes a ZIP archive at `path` with one entry `entryName`: `zeroMiB` MiB
// of zero bytes, deflated and encrypted with WinZip AES-256 under
// `password` (the kind without a CRC, with a correct authentication code),
// whose headers declare `declaredBytes` (written as ZIP64 sizes from 4 GiB
// up). The deflated data are one compressed MiB repeated, so the file is
// about a thousandth of what it inflates to, and is written as a stream.
// A `prefix` comes before the zeros (the first pages of a database, say).
// False when the file could not be written.
bool WriteZeroEntryZip(const std::string& path, const std::string& entryName, const std::string& password,
                       uint64_t zeroMiB, uint64_t declaredBytes, const std::string& prefix = {});

}  // namespace k7test
