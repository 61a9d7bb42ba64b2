#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "device/DeviceUi.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

namespace k7test {

struct DeviceBoxSeen {
  std::string text;  // UTF-8
  std::string caption;
  desk::BoxIcon icon;
};

// Records what a device flow shows and answers its questions from a queue
// (an empty queue answers No); forms by name through `onForm` (none: the
// form does not exist in this build).
class FakeDeviceUi : public desk::DeviceUi {
 public:
  void Box(const std::string& text, const std::string& caption, desk::BoxIcon icon) override {
    boxes.push_back({base::text::GbkToUtf8(text), base::text::GbkToUtf8(caption), icon});
  }
  bool Ask(const std::string& text, const std::string& caption) override {
    questions.push_back(base::text::GbkToUtf8(text));
    questionCaptions.push_back(base::text::GbkToUtf8(caption));
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  bool OpenForm(const std::string& name) override {
    forms.push_back(name);
    return onForm ? onForm(name) : false;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DeviceBoxSeen& b : boxes) out.push_back(b.text);
    return out;
  }

  std::vector<DeviceBoxSeen> boxes;
  std::vector<std::string> questions;
  std::vector<std::string> questionCaptions;
  std::deque<bool> answers;
  std::vector<std::string> forms;
  std::function<bool(const std::string&)> onForm;
  int busy = 0;
};

// The tax server's answers to the two changes, as a test sets them.
class FakeChangeServer : public desk::NoTaxServer {
 public:
  int IdentityVerify(const std::string&) override {
    ++identityCalls;
    return identityStatus;
  }
  int NetChangeLimit(const TUserMacTime&, int& limit) override {
    limit = limitYuan;
    return limitStatus;
  }
  int NetChangeName(const TUserMacTime&, std::string& name) override {
    name = nameGbk;
    return nameStatus;
  }
  int identityStatus = 0;
  int identityCalls = 0;
  int limitYuan = 0;
  int limitStatus = 0;
  std::string nameGbk;
  int nameStatus = 0;
};

}  // namespace k7test
