#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The readable copies of the print faces (FontTables.h), kept in a folder of
// the user's cache between sessions: making a copy of a CJK face reads and
// writes some 24 MB, where a kept one is read and checked in a fraction of
// that time.
//
// Each copy lies beside a check file naming the face file it was made from
// (path, face index, size and modification time), the face's own identity
// (its "head" table) and the copy's size and SHA-256. A kept copy is given
// out only when all of these still hold, checked over the very bytes handed
// back, so what the caller registers is what was checked.
namespace desk::print {

// Where a face came from.
struct FaceSource {
  std::string path;      // the face file
  int index = 0;         // the face in a collection file
  std::string identity;  // bytes of the face that name its version (its "head" table)
};

// The most a kept copy may hold; a larger file is not read.
inline constexpr uint64_t kMaxKeptCopyBytes = 128ull * 1024 * 1024;

// Keeps `copy`, made from `source`, as `name` in `dir` (created when
// missing); the copy is written before its check, each to a temporary name
// of this process's own (`<name>.otf.<pid>.part`, `<name>.check.<pid>.part`),
// locked while it is written and renamed into place (a link or a FIFO in the
// way is replaced, never written through). False when either could not be
// written whole.
bool KeepFaceCopy(const std::string& dir, const std::string& name, const FaceSource& source, const std::string& copy);

// The copy kept as `name` in `dir` when its check file names `source` as it
// is now (same path and index, same size and modification time, same
// identity) and the copy's bytes have the size and digest the check holds;
// empty otherwise. Only regular files of `dir` itself are read: a FIFO, a
// device, a folder or a link in place of either file gives nothing, at
// once.
std::string KeptFaceCopy(const std::string& dir, const std::string& name, const FaceSource& source);

// Leaves in `dir` the copies named `namesInUse` with their check files and
// nothing else the cache makes: the copies and checks of faces no longer
// printed in, and the temporaries of writes that no longer run (a session
// ended in the middle of keeping a copy), are removed. A temporary is the
// cache's own by its name alone; one of a process that still runs (its write
// may not have locked it yet) or whose lock is held (a write that runs) is
// left, and so is every other file.
void TidyFaceCopies(const std::string& dir, const std::vector<std::string>& namesInUse);

}  // namespace desk::print
