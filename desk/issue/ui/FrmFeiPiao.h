#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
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
// OK; after a refusal it stays open for another try. It takes the data
// module, the session values, the collector session and the uploader of
// `services` (none may be null); the roll form it opens when no roll is in
// use is the main window's "TFrm_Invoice", through `services.MakeForm`.
class TFrm_FeiPiao : public QDialog, private ui::SeamOperatorUi<VoidUi> {
  Q_OBJECT
 public:
  explicit TFrm_FeiPiao(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_FeiPiao() override;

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
  void SetInfo(const std::string& text) override;
  bool ShowVoidPreview(int tradeType) override;
  void ShowRollForm() override;

  TDm_Tax& m_dm;
  SessionState& m_state;
  CollectorSession& m_session;
  InvoiceUploader& m_uploader;
  std::function<std::unique_ptr<QDialog>(const std::string&)> m_makeForm;
  InvoiceVoider m_voider;
  ui::ShowOnce m_shown;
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
