#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The backup archives: a ZIP file with one entry, encrypted with AES-256
// under the archive password.
namespace desk {

enum class ZipResult {
  Ok,
  CannotOpen,          // the archive cannot be read or is no ZIP archive
  NoEntry,             // the archive has no entry of that name
  NotEncrypted,        // the entry is stored in clear: not one of our backups
  WrongPassword,       // the password does not decrypt the entry
  Damaged,             // the data fail their authentication code, checksum or inflation
  LongerThanDeclared,  // the entry inflates to more bytes than its header declares
  TooLarge,            // the entry declares more bytes than the caller allows
  Unsupported,         // a compression or encryption method this reader does not know
  WriteFailed,         // the target file could not be written or the source read
  DiskFull,            // the disk holding the target file has no room left
  Refused,             // the entry's first bytes are not what the caller looks for
};

// A look at the first bytes of an entry, decrypted and inflated, before any
// of it is written: `accepts` gets the first `bytes` (all of a shorter
// entry) and refuses the entry by answering false.
struct EntryLook {
  size_t bytes = 0;
  std::function<bool(const std::string& firstBytes)> accepts;
};

// Progress as a fraction from 0 to 1.
using ZipProgress = std::function<void(double)>;

// Writes `sourceFile` as the only entry `entryName` of a new archive at
// `zipPath` (an existing file there is replaced), compressed and encrypted
// with `password`. On failure nothing is left at `zipPath`, and `error`
// names the file that could not be read or written.
ZipResult WriteEncryptedZip(const std::string& zipPath, const std::string& entryName, const std::string& sourceFile,
                            const std::string& password, const ZipProgress& progress, std::string& error);

// Decrypts the entry `entryName` (case ignored, no folder) of `zipPath` into
// `targetFile`, which is created or replaced and synced to the disk.
//
// An entry that declares more than `maxBytes` is refused before anything is
// written (TooLarge). Bytes are counted as they are inflated: the first byte
// past the declared size stops the extraction (LongerThanDeclared), so a
// lying entry never costs more disk than an honest one. A WinZip AES entry's
// authentication code is checked over the whole encrypted data before
// anything is written, and again over what was written; a wrong one is
// Damaged. Entries of either AES kind restore: those that carry a CRC
// have it checked too, those that carry none (7-Zip writes them) rely on
// the code alone.
//
// With a `look`, the entry's first bytes are inflated alone once the
// archive passed its checks, and an entry the look refuses is Refused
// before the rest is inflated or anything written.
//
// On failure the target file is removed; `error` then names the file
// concerned (never the library's own text). `declaredBytes`, when given,
// receives the entry's declared size once it is known.
ZipResult ExtractEncryptedEntry(const std::string& zipPath, const std::string& entryName, const std::string& password,
                                const std::string& targetFile, uint64_t maxBytes, std::string& error,
                                uint64_t* declaredBytes = nullptr, const EntryLook& look = {});

}  // namespace desk
