#pragma once

#include <cstdint>
#include <string>

#include "K7K8Link.h"
#include "core/GivenOrOwn.h"

// The collector commands of the link and port dialogs, the network type and
// the about box, one virtual each, so that they run against the link
// library in the program and against a scripted collector in tests. Each
// call carries the time-outs it runs under.
namespace desk {

class SettingsCollector {
 public:
  // The time-out of the dialogs' short exchanges, and the library's usual
  // one set again after them.
  static constexpr int kShortTimeoutMs = 5000;
  static constexpr int kUsualTimeoutMs = 130000;

  virtual ~SettingsCollector() = default;
  virtual int SetCommType(int commType) { return ::SetCommType(commType); }
  virtual bool InitReader(int port) { return ::InitReader(port); }
  virtual void CloseReader() { ::CloseReader(); }
  virtual int SetTimeOut(int ms) { return ::SetTimeOut(ms); }
  // Under the short time-out: a dialog waits on a silent collector only
  // briefly.
  virtual int Handshake() {
    ::SetTimeOut(kShortTimeoutMs);
    const int status = ::Handshake();
    ::SetTimeOut(kUsualTimeoutMs);
    return status;
  }
  // Under the short time-out.
  virtual int GetDateTime(TDateTime& value) {
    ::SetTimeOut(kShortTimeoutMs);
    const int status = ::GetDateTime(value);
    ::SetTimeOut(kUsualTimeoutMs);
    return status;
  }
  virtual int GetSoftVer(std::string& version) { return ::GetSoftVer(version); }
  // The about box's read, under the short time-out: a collector that does
  // not answer keeps the box waiting only briefly.
  virtual int GetSoftVerQuickly(std::string& version) {
    ::SetTimeOut(kShortTimeoutMs);
    const int status = ::GetSoftVer(version);
    ::SetTimeOut(kUsualTimeoutMs);
    return status;
  }
  virtual int SetDateTime(TDateTime value) { return ::SetDateTime(value); }
  virtual int GetConnType(uint8_t& connType) { return ::GetConnType(connType); }
  virtual int SetConnType(int connType) { return ::SetConnType(connType); }
};

}  // namespace desk
