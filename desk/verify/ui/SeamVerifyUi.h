#pragma once

#include <QLabel>
#include <QString>

#include <string>

#include "core/ui/SeamOperatorUi.h"
#include "verify/VerifyUi.h"

// The verification flows' questions answered through the user-interface
// seam: the boxes, the busy cursor, the progress label, the denomination
// dialog and the sheet's preview.
namespace desk::ui {

class SeamVerifyUi : public SeamOperatorUi<VerifyUi> {
 public:
  explicit SeamVerifyUi(std::string dataRoot) : m_dataRoot(std::move(dataRoot)) {}

  void SetInfo(const std::string& textGbk) override;
  int ChooseDenomination() override;
  bool HasPrinter() override;
  void ShowSheet(const print::ReportDefinition& sheet, const std::string& formName) override;

  void SetInfoLabel(QLabel* label) { m_info = label; }
  // The file the PDF printer wrote for the last sheet; empty otherwise.
  const QString& LastSheetPdf() const { return m_lastSheetPdf; }

 private:
  std::string m_dataRoot;
  QLabel* m_info = nullptr;
  QString m_lastSheetPdf;
};

}  // namespace desk::ui
