/*
 * Decides whether an installation may go on, from two collector checks and a comparison of
 * versions. FindInstallerName looks for the installer's file name in what /proc tells of a
 * process; RunChecks takes that name as installerName and has InstallerVersion cut the version out
 * of it. RunChecks stops at the first refusal, so the version file is read only after both
 * collector checks have passed.
 */
#include "ProbeFlow.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "UpdateKit.h"

namespace k7probe {

namespace {

constexpr char kInstallerMark[] = "Vesmoria";

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> InstallerVersion(const std::string& fileName) {
  const std::string name = BaseName(fileName);
  const size_t at = name.find(kInstallerMark);
  if (at == std::string::npos) return std::nullopt;
  // sizeof counts the mark's closing NUL, so one is taken off to start right behind its last
  // letter.
  std::string rest = name.substr(at + sizeof kInstallerMark - 1);
  // The extension is what follows the last dot unless that is the version's
  // own decimals.
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    const std::string tail = rest.substr(dot + 1);
    // "4.18.run" has the tail "run" and shrinks to "4.18"; "10.02" has a tail of digits and stays
    // whole. A closing dot with nothing behind it is dropped too.
    if (tail.empty() || tail.find_first_not_of("0123456789") != std::string::npos) rest.erase(dot);
  }
  return rest;
}

std::string FindInstallerName(pid_t parent) {
  const std::string proc = "/proc/" + std::to_string(parent);
  char exe[4096];
  // readlink adds no closing NUL; the length it returns marks where the name ends.
  const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
  if (n > 0) {
    const std::string name = BaseName(std::string(exe, static_cast<size_t>(n)));
    if (name.find(kInstallerMark) != std::string::npos) return name;
  }
  std::ifstream in(proc + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t from = 0;
  while (from < cmdline.size()) {
    // The arguments in cmdline are separated by NUL bytes; a last one without its NUL runs to the
    // end.
    size_t end = cmdline.find('\0', from);
    if (end == std::string::npos) end = cmdline.size();
    const std::string name = BaseName(cmdline.substr(from, end - from));
    if (name.find(kInstallerMark) != std::string::npos) return name;
    from = end + 1;
  }
  return {};
}

ProbeOutcome RunChecks(const ProbeChecks& checks) {
  ProbeOutcome outcome;
  if (!checks.SetCommType || checks.SetCommType(8) != 0) {
    outcome.isRefused = true;
    outcome.lbInfo = "未检测到W730X型采集器，不能进行安装...         ";
    return outcome;
  }
  if (!checks.InitReader || !checks.InitReader(0)) {
    outcome.isRefused = true;
    outcome.lbInfo = "未检测到W730X型采集器，不能进行安装...      ";
    return outcome;
  }
  std::vector<std::string> lines;
  // Without the description nothing is installed yet: the installation goes on.
  if (!base::kit::LoadLines(checks.verFile, lines)) return outcome;
  const std::string installed = lines.empty() ? std::string() : lines[0];
  const std::optional<std::string> installer = InstallerVersion(checks.installerName);
  const std::optional<int> installedValue = base::kit::VersionHundredths(installed);
  const std::optional<int> installerValue = installer ? base::kit::VersionHundredths(*installer) : std::nullopt;
  // A version that cannot be read never blocks the installation.
  if (!installedValue || !installerValue || installer->find('.') == std::string::npos) return outcome;
  // Equal versions pass: a refusal needs a strictly smaller installer value.
  if (*installerValue < *installedValue) {
    outcome.isRefused = true;
    outcome.lbInfo = "安装程序的版本是<" + *installer + ">，在使用的程序版本是<" + installed + ">，         ";
    outcome.lbInfo2 = "不能进行安装......         ";
  }
  return outcome;
}

}  // namespace k7probe
