#pragma once

#include <string>

// The temporary files of one backup, restore, compaction or read-back live in
// a folder of their own, named after the action ("~K7Backup-XXXXXX"), beside
// the file the action makes or replaces. The folder is locked while its run
// lives and removed with everything in it when the run ends, well or not; a
// run that was killed leaves an unlocked folder, which the next run of the
// same action removes.
namespace desk {

enum class ScratchKind { Backup, Restore, Compact, ReadBack };

// "~K7Backup-" and so on: the start of every folder of that kind.
std::string ScratchPrefix(ScratchKind kind);

class ScratchDir {
 public:
  // Makes and locks a new folder of `kind` in `parent`; IsMade() tells.
  ScratchDir(const std::string& parent, ScratchKind kind);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool IsMade() const { return m_fd >= 0; }
  const std::string& Path() const { return m_path; }
  // `name` inside the folder.
  std::string File(const std::string& name) const;
  // Removes the folder with everything in it now rather than at the end.
  void Remove();

  // Removes every folder of `kind` in `parent` that no run holds (in this
  // program or another); answers how many were removed.
  static int RemoveLeftovers(const std::string& parent, ScratchKind kind);

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace desk
