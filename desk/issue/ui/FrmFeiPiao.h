#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "core/SessionState.h"
#include "issue/InvoiceVoid.h"
#include "taxserver/InvoiceUploader.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace desk {

class CollectorSession;
class TDm_Tax;

// "废票": voids an issued invoice (by code and number, after its preview in
// void mode) or the current blank invoice of the roll in use, one per press
// (issue/InvoiceVoid.h does the work). After a void the form closes with
// OK; after a refusal it stays open for another try.
class TFrm_FeiPiao : public QDialog, private VoidUi {
  Q_OBJECT
 public:
  TFrm_FeiPiao(TDm_Tax& dm, SessionState& state, CollectorSession& session, InvoiceUploader& uploader,
               QWidget* parent = nullptr);
  ~TFrm_FeiPiao() override;
  // The roll form this form opens when no roll is in use: the main window's,
  // which reaches the tax server. Without one the roll form works with the
  // collector alone.
  void SetRollForm(std::function<std::unique_ptr<QDialog>()> make) { m_makeRollForm = std::move(make); }

  void FormShow();
  void RadioGroup1Click(int index);
  void edCurrNOExit();
  void edDeposeNoExit();
  void BtnFeiPiaoClick();
  void BtnCloseClick() { reject(); }

  // -1 when no way is chosen, 0 issued invoice, 1 blank invoice.
  int ItemIndex() const;
  QLineEdit* EdCurrNO() const { return m_edCurrNO; }
  QLineEdit* EdDeposeNo() const { return m_edDeposeNo; }
  QPushButton* BtnFeiPiao() const { return m_btnFeiPiao; }
  QLabel* LbInfo() const { return m_lbInfo; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Warn(const std::string& text) override;
  void Inform(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  void SetInfo(const std::string& text) override;
  bool ShowVoidPreview(int tradeType) override;
  void ShowRollForm() override;

  TDm_Tax& m_dm;
  SessionState& m_state;
  CollectorSession& m_session;
  InvoiceUploader& m_uploader;
  std::function<std::unique_ptr<QDialog>()> m_makeRollForm;
  InvoiceVoider m_voider;
  bool m_isShown = false;
  QGroupBox* m_radioGroup1 = nullptr;
  QButtonGroup* m_ways = nullptr;
  QLineEdit* m_edCurrNO = nullptr;
  QLineEdit* m_edDeposeNo = nullptr;
  QProgressBar* m_pb1 = nullptr;
  QLabel* m_lbInfo = nullptr;
  QPushButton* m_btnFeiPiao = nullptr;
  QPushButton* m_btnClose = nullptr;
  QCheckBox* m_cbFeidz = nullptr;
};

}  // namespace desk
