/*
 * Passes each collector command on to the link library's function of the same name and hands its
 * status back unchanged, with results coming through the reference parameters. The class keeps no
 * state, so a derived class can override just the commands it needs while the rest still reach the
 * library.
 */
#pragma once

#include <cstdint>
#include <string>

#include "K7K8Link.h"

// The collector commands of the declaration room, one virtual each, so that
// the flows run against the link library in the program and against a
// scripted collector in tests.
namespace desk {

class DeclareCollector {
 public:
  // Virtual so that an implementation can be deleted through a pointer to this class.
  virtual ~DeclareCollector() = default;
  // The leading :: is needed here and below: without it the name would find the member itself,
  // which would then call itself without end.
  virtual int GetDateTime(TDateTime& value) { return ::GetDateTime(value); }
  virtual int GetInvInfo(TInvTotData& info) { return ::GetInvInfo(info); }
  // The library's second argument is fixed at 0, so a flow cannot choose it.
  virtual int GetPeriodReport(TDateTime date, TPeriodReport& report) { return ::GetPeriodReport(date, 0, report); }
  virtual int ZeroReport() { return ::ZeroReport(); }
  virtual int PrtTotalNum(TDateTime date) { return ::PrtTotalNum(date); }
  virtual int Handshake() { return ::Handshake(); }
  virtual int SetTimeOut(int ms) { return ::SetTimeOut(ms); }
  virtual int GetLastReportDate(TDateTime& begin, TDateTime& end) { return ::GetLastReportDate(begin, end); }
  virtual int SetReportNOCard(TDateTime date, std::string& data) { return ::SetReportNOCard(date, data); }
  virtual int GetDayRecord(TDateTime begin, TDateTime end, TDayDatas& days) { return ::GetDayRecord(begin, end, days); }
  virtual int GetInvDataByDate(TDateTime begin, TDateTime end, TInvUseData& data) {
    return ::GetInvDataByDate(begin, end, data);
  }
  virtual int SetCtlInfo(const std::string& info) { return ::SetCtlInfo(info); }
  virtual int GetControlInfo(TContrlInfo& info) { return ::GetControlInfo(info); }
  virtual int GetTaxItem(TTaxItem& items) { return ::GetTaxItem(items); }
  virtual int GetRewriteFlag(uint8_t kind, uint8_t& flag) { return ::GetRewriteFlag(kind, flag); }
  virtual int CancelRewrite(uint8_t kind) { return ::CancelRewrite(kind); }
  virtual int WriteCheckData(TDateTime begin, TDateTime end, const std::string& pin) {
    return ::WriteCheckData(begin, end, pin);
  }
  virtual int DataSign(const std::string& data, std::string& sign) { return ::DataSign(data, sign); }
  virtual int GetInvByDate(TDateTime begin, TDateTime end, TInvDatas& data) { return ::GetInvByDate(begin, end, data); }
};

}  // namespace desk
