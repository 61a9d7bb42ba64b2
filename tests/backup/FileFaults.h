#pragma once

#include <functional>
#include <string>

// Faults of the file system for the program's own calls: the test program
// defines link() and rename() itself (std::filesystem::rename comes through
// rename() too), and each call whose paths a rule names fails with the rule's
// error instead, or runs the rule's step right after it succeeded (a kill,
// say). Calls no rule names go to the system as they are. A rule lives while
// its object does.
namespace k7test {

enum class FileCall { Link, Rename };

class FileFault {
 public:
  // The call `call` whose source path ends with `fromSuffix` and whose target
  // ends with `toSuffix` (empty: any) fails with `error`, `times` times
  // (negative: for ever); or, when `error` is 0, succeeds and then runs
  // `after`.
  FileFault(FileCall call, std::string fromSuffix, std::string toSuffix, int error, int times = -1,
            std::function<void()> after = nullptr);
  ~FileFault();
  FileFault(const FileFault&) = delete;
  FileFault& operator=(const FileFault&) = delete;

  // How many calls the rule met.
  int Hits() const;

 private:
  int m_id;
};

}  // namespace k7test
