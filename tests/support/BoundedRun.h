#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace k7test {

// The environment of this process with `own` in front: a name set there
// wins over the same name inherited.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& own) {
  std::vector<std::string> env = own;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool isOwn = false;
    for (const std::string& o : own) isOwn = isOwn || o.rfind(name, 0) == 0;
    if (!isOwn) env.push_back(entry);
  }
  return env;
}

// Runs `argv` under `env` and waits for it at most `limit`: a program that
// has not ended by then is killed, so that a program that hangs fails its
// test instead of holding the suite. The wait status, or nullopt when it
// could not be started or had to be killed.
inline std::optional<int> RunWithin(std::vector<std::string> argv, std::vector<std::string> env,
                                    std::chrono::seconds limit) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// A fontconfig configuration of the folders `dirs` alone, its cache in
// `cacheDir`, written to `path`; false when it could not be written.
inline bool WriteFontConfig(const std::string& path, const std::vector<std::string>& dirs,
                            const std::string& cacheDir) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const std::string& dir : dirs) out << "  <dir>" << dir << "</dir>\n";
  out << "  <cachedir>" << cacheDir << "</cachedir>\n</fontconfig>\n";
  return static_cast<bool>(out.flush());
}

}  // namespace k7test
