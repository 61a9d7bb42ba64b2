/*
 * Takes over link() and rename() for the whole program by defining the C symbols itself, and
 * forwards both to Call. Call lets Match look through one table of rules, shared by all threads
 * under a mutex, then either sets errno and returns -1 or does the real work. FileFault objects
 * enter their rule in the table and take it out again by id, so a rule must outlive the calls it
 * is meant to catch.
 */
#include "FileFaults.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace k7test {

namespace {

struct Rule {
  FileCall call;
  std::string fromSuffix, toSuffix;
  int error = 0;
  // Only positive counts are decremented, so -1 never reaches the 0 that marks a spent rule.
  int times = -1;
  std::function<void()> after;
  int hits = 0;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::map<int, Rule>& Rules() {
  static std::map<int, Rule> rules;
  return rules;
}

bool EndsWith(const char* path, const std::string& suffix) {
  const std::string text = path ? path : "";
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The rule that takes this call: its error (0 when the call goes on) and the
// step to run after it succeeded.
int Match(FileCall call, const char* from, const char* to, std::function<void()>& after) {
  std::lock_guard<std::mutex> hold(Lock());
  // Ids rise, so of two matching rules the older one wins until it is spent.
  for (auto& [id, rule] : Rules()) {
    if (rule.call != call || rule.times == 0 || !EndsWith(from, rule.fromSuffix) || !EndsWith(to, rule.toSuffix)) {
      continue;
    }
    ++rule.hits;
    if (rule.times > 0) --rule.times;
    // Copied out so that it runs after the lock is released; a step that itself renames a file
    // would otherwise deadlock.
    after = rule.after;
    return rule.error;
  }
  return 0;
}

int Call(FileCall call, const char* from, const char* to) {
  std::function<void()> after;
  if (const int error = Match(call, from, to, after); error != 0) {
    errno = error;
    return -1;
  }
  // linkat and renameat do the same work without coming back into the functions defined below.
  const int rc =
      call == FileCall::Link ? ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) : ::renameat(AT_FDCWD, from, AT_FDCWD, to);
  if (rc == 0 && after) after();
  return rc;
}

int g_nextId = 0;

}  // namespace

FileFault::FileFault(FileCall call, std::string fromSuffix, std::string toSuffix, int error, int times,
                     std::function<void()> after) {
  std::lock_guard<std::mutex> hold(Lock());
  m_id = ++g_nextId;
  Rules()[m_id] = Rule{call, std::move(fromSuffix), std::move(toSuffix), error, times, std::move(after), 0};
}

FileFault::~FileFault() {
  std::lock_guard<std::mutex> hold(Lock());
  Rules().erase(m_id);
}

int FileFault::Hits() const {
  std::lock_guard<std::mutex> hold(Lock());
  return Rules().at(m_id).hits;
}

}  // namespace k7test

// The program's own link() and rename(), in place of the system's.
extern "C" int link(const char* from, const char* to) noexcept {
  return k7test::Call(k7test::FileCall::Link, from, to);
}
extern "C" int rename(const char* from, const char* to) noexcept {
  return k7test::Call(k7test::FileCall::Rename, from, to);
}
