#pragma once

#include <cstdint>
#include <string>

#include "K7K8Link.h"
#include "core/GivenOrOwn.h"

// The collector commands of the device room, one virtual each, so that the
// flows run against the link library in the program and against a scripted
// collector in tests. Each call carries the time-outs it runs under.
namespace desk {

class DeviceCollector {
 public:
  // The time-out of the short exchanges, and the long one the link is set
  // back to (and the card and roll commands run under).
  static constexpr int kShortMs = 5000;
  static constexpr int kLongMs = 130000;

  virtual ~DeviceCollector() = default;

  // The link.
  virtual int SetCommType(int commType) { return ::SetCommType(commType); }
  virtual bool InitReader(int port) { return ::InitReader(port); }
  virtual void CloseReader() { ::CloseReader(); }
  // Under the short time-out, so that a collector that is gone is told
  // quickly.
  virtual int Handshake() {
    ::SetTimeOut(kShortMs);
    const int rc = ::Handshake();
    ::SetTimeOut(kLongMs);
    return rc;
  }

  // The clock, the machine and the taxpayer.
  virtual int GetDateTime(TDateTime& value) { return ::GetDateTime(value); }
  // The clock under the short time-out, for a form that shows it by the way.
  virtual int GetDateTimeQuickly(TDateTime& value) {
    ::SetTimeOut(kShortMs);
    const int rc = ::GetDateTime(value);
    ::SetTimeOut(kLongMs);
    return rc;
  }
  virtual int SetDateTime(TDateTime value) { return ::SetDateTime(value); }
  virtual int SetTime(const std::string& hhmmss) { return ::SetTime(hhmmss); }
  virtual int GetSoftVer(std::string& version) { return ::GetSoftVer(version); }
  virtual int GetMacData(TMacData& data) { return ::GetMacData(data); }
  virtual int GetUserMacTime(TUserMacTime& info) { return ::GetUserMacTime(info); }
  virtual int GetTaxItem(TTaxItem& items) { return ::GetTaxItem(items); }
  virtual int SetMacXE(int limit) { return ::SetMacXE(limit); }
  virtual int SetReName(const std::string& name) { return ::SetReName(name); }
  virtual int CorpRegistry() { return ::CorpRegistry(); }
  virtual int ClearAndSetMacNO(const std::string& macNo) { return ::ClearAndSetMacNO(macNo); }

  // The self-test.
  virtual int CheckCPU() { return ::CheckCPU(); }
  virtual int CheckROM() { return ::CheckROM(); }
  virtual int CheckRAM() { return ::CheckRAM(); }
  virtual int CheckFlash(TFlashUsage& usage) { return ::CheckFlash(usage); }
  virtual int CheckCycle() { return ::CheckCycle(); }

  // The engineering tests. The card's answers take long: the long time-out
  // before and after.
  virtual int SendAPDUCmd(const std::string& apdu, std::string& response) {
    ::SetTimeOut(kLongMs);
    const int rc = ::SendAPDUCmd(apdu, response);
    ::SetTimeOut(kLongMs);
    return rc;
  }
  virtual int SendResetCmd(std::string& response) {
    ::SetTimeOut(kLongMs);
    const int rc = ::SendResetCmd(response);
    ::SetTimeOut(kLongMs);
    return rc;
  }
  virtual int CardTurnOn() { return ::CardTurnOn(); }
  virtual int CardTurnOff() { return ::CardTurnOff(); }
  virtual int PortCheck(uint8_t cmd, std::string& frame, std::string& answer) {
    return ::PortCheck(cmd, frame, answer);
  }
  virtual int TestUsb() { return ::TestUsb(); }
  virtual int TestUcard() { return ::TestUcard(); }
  virtual int TestScard() { return ::TestScard(); }
  virtual int TestBatt() { return ::TestBatt(); }
  virtual int TestReport(std::string& report) { return ::TestReport(report); }

  // The rolls and invoices of the engineering runs. A roll from the card
  // takes long: the long time-out before and after.
  virtual int GetOneInvTotal(TInvTotal& rolls) {
    ::SetTimeOut(kLongMs);
    const int rc = ::GetOneInvTotal(rolls);
    ::SetTimeOut(kLongMs);
    return rc;
  }
  virtual int SetInvStartNo(THandoutInvoice roll, const std::string& flag) { return ::SetInvStartNo(roll, flag); }
  virtual int WriteRecord(TrecordIn in, TrecordOut& out) { return ::WriteRecord(in, out); }
  virtual int RetreatRegistry(TrecordIn in, TrecordOut& out) { return ::RetreatRegistry(in, out); }
  virtual int InvalidRegistry(const std::string& invNo, const std::string& op, std::string& checkCode,
                              TDateTime& voidTime) {
    return ::InvalidRegistry(invNo, op, checkCode, voidTime);
  }
};

}  // namespace desk
