#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "print/BandReport.h"

class QComboBox;
class QLabel;
class QPushButton;

// The modal preview of a band report: the pages one at a time, the page
// printers to choose from, "打印[&P]" and "关闭[&C]". The operator prints from
// here; the printer chosen becomes the current page printer, as a choice in
// the invoice previews does.
namespace desk::print::ui {

class TFrm_ReportPreview : public QDialog {
  Q_OBJECT

 public:
  // `formName` names the report (its object name, for the seam's scripts).
  TFrm_ReportPreview(QWidget* parent, std::string dataRoot, ReportLayout layout, const QString& formName,
                     const QString& captionUtf8, const QString& jobName);

  int PageIndex() const { return m_page; }
  int PageCount() const { return static_cast<int>(m_layout.pages.size()); }
  void ShowPage(int index);
  // The PDF file the last print wrote on the PDF printer; empty otherwise.
  const QString& LastPdfPath() const { return m_lastPdfPath; }

 signals:
  // After a print; the file the PDF printer wrote, empty for another printer.
  void Printed(const QString& pdfPath);

 private slots:
  void BtnPrtClick();

 private:
  std::string m_dataRoot;
  ReportLayout m_layout;
  QString m_jobName;
  int m_page = 0;
  QLabel* m_pageView = nullptr;
  QLabel* m_pageLabel = nullptr;
  QComboBox* m_printers = nullptr;
  QPushButton* m_prev = nullptr;
  QPushButton* m_next = nullptr;
  QString m_lastPdfPath;
};

// Shows the preview modally through the user-interface seam; where the PDF
// printer wrote the last print goes to `lastPdfPath` when given.
void PreviewReport(const std::string& dataRoot, const ReportLayout& layout, const QString& formName,
                   const QString& captionUtf8, const QString& jobName, QString* lastPdfPath = nullptr);

}  // namespace desk::print::ui
