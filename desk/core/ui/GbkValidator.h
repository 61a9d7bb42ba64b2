#pragma once

#include <QValidator>

#include <cstddef>

#include "core/ui/QtGbk.h"

namespace desk {

// Limits what an edit admits by GBK bytes, as the database columns count
// them, and refuses characters whose GBK lead byte is 0xA1 (full-width
// punctuation and the ideographic space), which the lists must not hold.
class GbkListValidator : public QValidator {
 public:
  GbkListValidator(QObject* parent, size_t limitBytes) : QValidator(parent), m_limitBytes(limitBytes) {}
  State validate(QString& input, int&) const override {
    const std::string gbk = ui::QStringToGbk(input);
    if (m_limitBytes != 0 && gbk.size() > m_limitBytes) return Invalid;
    for (const QChar c : input) {
      const std::string one = ui::QStringToGbk(QString(c));
      if (!one.empty() && static_cast<unsigned char>(one[0]) == 0xA1) return Invalid;
    }
    return Acceptable;
  }

 private:
  size_t m_limitBytes;  // 0: no limit
};

}  // namespace desk
