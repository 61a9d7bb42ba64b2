/*
 * Stands in for the real platform in tests: a test fills the public fields, passes the object to
 * the code under test, and reads back what Echo was asked. Nothing is reset between calls, so use
 * a fresh object per test.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

// A platform whose answers a test sets; it touches no device and no network.
class FakePlatform : public base::platform::Platform {
 public:
  std::string exeDir = "/opt/k7/";
  // One switch fails both listings; the caller's vector is then left untouched.
  bool canListTtys = true;
  std::vector<std::string> ttyNames;
  std::vector<std::string> allTtyNames;  // every serial port, built-in ones too
  base::platform::EchoReply reply;
  std::vector<std::string> localAddresses = {"127.0.0.1"};

  // Arguments of the latest Echo call; each call overwrites them.
  std::string echoedHost;
  int echoedPort = 0;
  int echoedTimeoutMs = 0;

  std::string ExecutableDir() override { return exeDir; }
  bool UsbSerialTtyNames(std::vector<std::string>& names) override {
    if (!canListTtys) return false;
    // Names are appended, so entries already in the caller's vector stay.
    names.insert(names.end(), ttyNames.begin(), ttyNames.end());
    return true;
  }
  bool SerialTtyNames(std::vector<std::string>& names) override {
    if (!canListTtys) return false;
    names.insert(names.end(), allTtyNames.begin(), allTtyNames.end());
    return true;
  }
  base::platform::EchoReply Echo(const std::string& host, int tcpPort, int timeoutMs) override {
    echoedHost = host;
    echoedPort = tcpPort;
    echoedTimeoutMs = timeoutMs;
    return reply;
  }
  std::vector<std::string> LocalIPv4Addresses() override { return localAddresses; }
};
