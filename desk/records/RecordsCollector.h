#pragma once

#include <string>

#include "K7K8Link.h"
#include "core/GivenOrOwn.h"
#include "session/CommonSession.h"

// The collector commands of the records room, one virtual each, so that the
// flows run against the link library in the program and against a scripted
// collector in tests. Each call carries the time-outs it runs under.
namespace desk {

class RecordsCollector {
 public:
  virtual ~RecordsCollector() = default;
  // Under the short time-out, so that a collector that is gone is told
  // quickly; the long one set again after.
  virtual int Handshake() {
    ::SetTimeOut(kShortTimeOutMs);
    const int status = ::Handshake();
    ::SetTimeOut(kLongTimeOutMs);
    return status;
  }
  // A range of numbers takes long; the long time-out before and after.
  virtual int GetInvByNo(const std::string& fromNo, const std::string& toNo, const std::string& invCode,
                         TInvDatas& data) {
    ::SetTimeOut(kLongTimeOutMs);
    const int status = ::GetInvByNo(fromNo, toNo, invCode, data);
    ::SetTimeOut(kLongTimeOutMs);
    return status;
  }
  // Under the long time-out.
  virtual int GetInvByDate(TDateTime begin, TDateTime end, TInvDatas& data) {
    ::SetTimeOut(kLongTimeOutMs);
    return ::GetInvByDate(begin, end, data);
  }
  virtual int SetTimeOut(int ms) { return ::SetTimeOut(ms); }
  virtual int GetDateTime(TDateTime& value) { return ::GetDateTime(value); }
  virtual int GetDayRecord(TDateTime begin, TDateTime end, TDayDatas& days) { return ::GetDayRecord(begin, end, days); }
  virtual int GetInvTotalData(const std::string& beginNo, const std::string& invCode, TInvTotData& totals) {
    return ::GetInvTotalData(beginNo, invCode, totals);
  }
};

}  // namespace desk
