#pragma once

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace desk {

// "预览": the general invoice on a picture of its paper form. Confirm stage
// (PreviewPrintStage false): the invoice about to be issued, from CurRecordIn;
// OK only after the paper confirmation. Void stage (VoidPreviewMode): OK
// confirms the void. Enter accepts in neither stage, so a stray key never
// issues, voids or prints anything.
class TFrm_ServPreviewZMTY : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_ServPreviewZMTY(QWidget* parent = nullptr);

  void FormShow();
  void btnOKClick();
  void BtnCloseClick() { reject(); }

  QLabel* Label(const QString& name) const;
  QPushButton* BtnOk() const { return m_btnOK; }
  QPushButton* BtnPrt() const { return m_btnPrt; }
  QComboBox* ComboBox1() const { return m_comboBox1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowFromRecord();
  QLabel* AddLabel(const QString& name, const QString& fixedText = QString());

  bool m_isShown = false;
  QComboBox* m_comboBox1 = nullptr;
  QLabel* m_label4 = nullptr;
  QLabel* m_lbFeipiao = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QPushButton* m_btnClose = nullptr;
};

}  // namespace desk
