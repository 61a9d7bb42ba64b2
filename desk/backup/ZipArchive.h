#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The backup archives: a ZIP file with one entry, encrypted with AES-256
// under the archive password.
namespace desk {

enum class ZipResult {
  Ok,
  CannotOpen,     // the archive cannot be read or is no ZIP archive
  NoEntry,        // the archive has no entry of that name
  NotEncrypted,   // the entry is stored in clear: not one of our backups
  WrongPassword,  // the password does not decrypt the entry
  Damaged,        // reading the entry failed (bad data, bad checksum)
  TooLarge,       // the entry is larger than the caller allows
  WriteFailed,    // the target file could not be written or the source read
};

// Progress as a fraction from 0 to 1.
using ZipProgress = std::function<void(double)>;

// Writes `sourceFile` as the only entry `entryName` of a new archive at
// `zipPath` (an existing file there is replaced), compressed and encrypted
// with `password`. On failure nothing is left at `zipPath`; `error` holds
// the library's text.
ZipResult WriteEncryptedZip(const std::string& zipPath, const std::string& entryName, const std::string& sourceFile,
                            const std::string& password, const ZipProgress& progress, std::string& error);

// Decrypts the entry `entryName` (case ignored, no folder) of `zipPath` into
// `targetFile`, which is created or replaced and synced to the disk; an entry
// larger than `maxBytes` is refused before anything is written. On failure
// the target file is removed.
ZipResult ExtractEncryptedEntry(const std::string& zipPath, const std::string& entryName, const std::string& password,
                                const std::string& targetFile, uint64_t maxBytes, std::string& error);

}  // namespace desk
