#pragma once

#include <QLabel>
#include <QString>

#include <string>

#include "core/ui/UiSeam.h"
#include "verify/VerifyUi.h"

// The verification flows' questions answered through the user-interface
// seam: the boxes, the busy cursor, the progress label, the denomination
// dialog and the sheet's preview.
namespace desk::ui {

class SeamVerifyUi : public VerifyUi {
 public:
  explicit SeamVerifyUi(std::string dataRoot) : m_dataRoot(std::move(dataRoot)) {}

  void Box(const std::string& textGbk, const std::string& captionGbk, VerifyIcon icon) override;
  bool Ask(const std::string& textGbk, const std::string& captionGbk) override;
  void SetBusy(bool isBusy) override { m_busy.SetBusy(isBusy); }
  void SetInfo(const std::string& textGbk) override;
  int ChooseDenomination() override;
  bool HasPrinter() override;
  void ShowSheet(const print::ReportDefinition& sheet, const std::string& formName) override;

  void SetInfoLabel(QLabel* label) { m_info = label; }
  // The file the PDF printer wrote for the last sheet; empty otherwise.
  const QString& LastSheetPdf() const { return m_lastSheetPdf; }

 private:
  std::string m_dataRoot;
  BusySwitch m_busy;
  QLabel* m_info = nullptr;
  QString m_lastSheetPdf;
};

}  // namespace desk::ui
