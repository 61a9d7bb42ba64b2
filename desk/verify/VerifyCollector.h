#pragma once

#include "K7K8Link.h"
#include "core/GivenOrOwn.h"

// The collector commands of the verification room, one virtual each, so
// that the flows run against the link library in the program and against a
// scripted collector in tests.
namespace desk {

class VerifyCollector {
 public:
  virtual ~VerifyCollector() = default;
  virtual int GetInvInfo(TInvTotData& info) { return ::GetInvInfo(info); }
  virtual int SetYanjiuOK() { return ::SetYanjiuOK(); }
  virtual int GetDateTime(TDateTime& value) { return ::GetDateTime(value); }
  virtual int SetYJDateTime(TDateTime value) { return ::SetYJDateTime(value); }
};

}  // namespace desk
