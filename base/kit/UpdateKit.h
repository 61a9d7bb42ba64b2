#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <vector>

// What the workstation and its companion programs share about an update:
// the description file, the digests, the backup folder the downloads live
// in, and the lock the running workstation holds in its data root. Plain C++
// without Qt, so the small programs stay small.
namespace base::kit {

constexpr char kVerFileName[] = "ver.txt";
constexpr char kPackageFileName[] = "code.rar";
constexpr char kFirmwareFileName[] = "usb_tax_app.bin";
constexpr char kDeskProgramName[] = "K7Desk";
constexpr char kStartProgramName[] = "K7Start";
constexpr char kRenewProgramName[] = "K7Renew";
constexpr char kProbeProgramName[] = "K7Probe";
constexpr char kBackupDirName[] = "TellmarBakDir";
constexpr char kDeskLockFileName[] = "K7Desk.lock";
constexpr char kUserFileName[] = "UserFile.ini";
constexpr char kDataRootVariable[] = "K7_DATA_ROOT";

// The description and its lines come from the tax server: larger files are
// not read at all.
constexpr uint64_t kMaxVerFileBytes = 64 * 1024;

// The description's lines numbered from 0 (a CR before each LF dropped).
// False when the file is missing, unreadable or too large.
bool LoadLines(const std::string& path, std::vector<std::string>& lines);

// Line `index` unchanged when the file exists, has at least six lines and
// that line exists; otherwise empty.
std::string ReadVerFileLine(const std::string& path, int index);

// Lines 0 to 3: newest program version, newest firmware version, the
// importance word and the compulsion word. Missing lines stay empty.
struct VerFileHead {
  std::string programVersion;
  std::string firmwareVersion;
  std::string importance;
  std::string compulsion;
};
VerFileHead ReadVerFile(const std::string& path);

// MD5 digest of the file's bytes as 32 upper-case hexadecimal digits; empty
// when the file is missing or cannot be read.
std::string GetFileMD5(const std::string& path);
// The same over bytes in memory.
std::string Md5Hex(const std::string& bytes);

// Exact comparison of an expected and a computed digest. An empty text on
// either side never matches: a missing file or a missing line must not pass
// for a checked one.
bool IsMd5Match(const std::string& expected, const std::string& actual);

// A version text ("4.18", "10.02", "4.1", "4") in hundredths, taken from its
// digits: the whole part times 100 plus the first two decimals, the third
// decimal rounding half up. Blanks around it are allowed; anything else is
// not a version.
std::optional<int> VersionHundredths(const std::string& text);

// Directory of the running executable, ending in "/".
std::string ExecutableDir();
// $K7_DATA_ROOT when set, else the executable's directory; ends in "/".
std::string DataRoot();

// The folder of the downloads and the per-card backups: `configured` when
// not blank, else a TellmarBakDir found in the data root, else the one in
// the user's data folder ($XDG_DATA_HOME, ~/.local/share), else the data
// root's.
std::string BackupRootFor(const std::string& configured, const std::string& dataRoot);
// The same with [BackUp] BackupDir read from the data root's UserFile.ini.
std::string BackupRootDir(const std::string& dataRoot);

// One key of an INI text: its value, found by section and key without
// regard to ASCII case; nothing when absent.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key);
// The INI text with `key` of `section` set to `value`. Every other byte
// stays as it was: the one line is rewritten, or added at the end of its
// section, or a section is appended.
std::string WithIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value);

// Reads or writes a whole small file. Writes go to the temporary name
// `path` + kAtomicTempSuffix in the same folder, are flushed and renamed over
// the target; `beforeRename`, when given, is called between the two. The
// name is fixed, so one writer at a time (the holder of the workstation's
// lock) writes a file, and a writer stopped halfway leaves only that name,
// which RemoveAtomicLeftovers takes away.
constexpr char kAtomicTempSuffix[] = ".tmp";
bool ReadFileBytes(const std::string& path, std::string& bytes, uint64_t maxBytes);
bool WriteFileAtomic(const std::string& path, const std::string& bytes,
                     const std::function<void()>& beforeRename = nullptr);
// Removes what a stopped WriteFileAtomic of `path` left: its temporary, and
// the ones named after a process id that earlier versions used. True when
// there was any.
bool RemoveAtomicLeftovers(const std::string& path);

// The lock a running workstation holds in its data root: an advisory lock
// on K7Desk.lock whose text is the holder's process id. The kernel drops it
// when the process ends, however it ends.
class DeskLock {
 public:
  DeskLock() = default;
  ~DeskLock();
  DeskLock(const DeskLock&) = delete;
  DeskLock& operator=(const DeskLock&) = delete;
  // Takes the lock in `dataRoot`; false when another process holds it or the
  // file cannot be made.
  bool Acquire(const std::string& dataRoot);
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// True while some process holds the lock of `dataRoot`; `holder` receives
// the process id its file names (0 when unreadable).
bool IsDeskLockHeld(const std::string& dataRoot, pid_t* holder = nullptr);
// Waits up to `timeoutMs` for the lock to be free; true when it is.
bool WaitForDeskLockRelease(const std::string& dataRoot, int timeoutMs);
// True when process `pid` runs the workstation program of `programDir`
// (its /proc entry's executable is programDir + "K7Desk").
bool IsDeskProcessOf(pid_t pid, const std::string& programDir);

}  // namespace base::kit
