#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/OperatorUi.h"
#include "text/Gbk.h"

namespace k7test {

// An issue environment's boxes, each handed on as its UTF-8 text in the
// order they came, whatever the icon, its questions among them, each
// answered `answer` (No unless set); the busy cursor is nowhere.
class BoxRecorder : public desk::OperatorUi {
 public:
  explicit BoxRecorder(std::function<void(const std::string& utf8)> onBox, bool answer = false)
      : m_onBox(std::move(onBox)), m_answer(answer) {}

  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override {
    m_onBox(base::text::GbkToUtf8(textGbk));
  }
  bool Ask(const std::string& textGbk, const std::string&) override {
    m_onBox(base::text::GbkToUtf8(textGbk));
    return m_answer;
  }
  void SetAnswer(bool answer) { m_answer = answer; }
  void SetBusy(bool) override {}

 private:
  std::function<void(const std::string& utf8)> m_onBox;
  bool m_answer;
};

}  // namespace k7test
