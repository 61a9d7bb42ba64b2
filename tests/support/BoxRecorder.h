#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/OperatorUi.h"
#include "text/Gbk.h"

namespace k7test {

// An issue environment's boxes, each handed on as its UTF-8 text in the
// order they came, whatever the icon; nothing is asked of it and the busy
// cursor is nowhere.
class BoxRecorder : public desk::OperatorUi {
 public:
  explicit BoxRecorder(std::function<void(const std::string& utf8)> onBox) : m_onBox(std::move(onBox)) {}

  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override {
    m_onBox(base::text::GbkToUtf8(textGbk));
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}

 private:
  std::function<void(const std::string& utf8)> m_onBox;
};

}  // namespace k7test
