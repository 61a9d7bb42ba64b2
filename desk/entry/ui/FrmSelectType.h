#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "core/SessionState.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace desk {

// The trade-type chooser "行业选择": OK sets CurTradeType and NetConnType.
// It asks the collector through the services' GetConnType and ReadTradeType
// and shows the template pictures jpg/<n>.jpg of the data root.
class TFrm_SelectType : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_SelectType(const FormServices& services, QWidget* parent = nullptr);

  void FormShow();
  void btnOKClick();
  void CbTypeChange();
  // The picture number shown last, -1 when none was loaded.
  int PictureShown() const { return m_pictureShown; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTemplatePicture(int pictureNo);

  FormServices m_deps;
  SessionState& m_state;
  ui::ShowOnce m_shown;
  int m_pictureShown = -1;
  QLabel* m_image1 = nullptr;
  QComboBox* m_cbType = nullptr;
  QButtonGroup* m_rdType = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

}  // namespace desk
