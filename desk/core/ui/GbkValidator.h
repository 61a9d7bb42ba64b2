#pragma once

#include <QValidator>

#include <cstddef>

#include "core/ui/QtGbk.h"

namespace desk {

// Limits what an edit admits by GBK bytes, as the database columns and the
// collector count them, and, unless told otherwise, refuses characters whose
// GBK lead byte is 0xA1 (full-width punctuation and the ideographic space),
// which the lists must not hold and the collector's fonts cannot print.
class GbkValidator : public QValidator {
 public:
  GbkValidator(QObject* parent, size_t limitBytes, bool refusesPunctuation = true)
      : QValidator(parent), m_limitBytes(limitBytes), m_refusesPunctuation(refusesPunctuation) {}
  State validate(QString& input, int&) const override {
    const std::string gbk = ui::QStringToGbk(input);
    m_wasTooLong = m_limitBytes != 0 && gbk.size() > m_limitBytes;
    if (m_wasTooLong) return Invalid;
    if (m_refusesPunctuation && HasPunctuationLead(input)) return Invalid;
    return Acceptable;
  }
  // Whether the last text refused was refused for its length.
  bool WasTooLong() const { return m_wasTooLong; }
  size_t LimitBytes() const { return m_limitBytes; }
  static bool HasPunctuationLead(const QString& text) {
    for (const QChar c : text) {
      const std::string one = ui::QStringToGbk(QString(c));
      if (!one.empty() && static_cast<unsigned char>(one[0]) == 0xA1) return true;
    }
    return false;
  }

 private:
  size_t m_limitBytes;  // 0: no limit
  bool m_refusesPunctuation;
  mutable bool m_wasTooLong = false;
};

}  // namespace desk
