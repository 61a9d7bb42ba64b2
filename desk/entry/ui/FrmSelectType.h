#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "core/SessionState.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace desk {

// What the chooser asks of the collector.
struct SelectTypeDeps {
  // GetConnType and the session's ReadTradeType: 0 or a status.
  std::function<int(uint8_t&)> GetConnType;
  std::function<int(uint8_t&)> ReadTradeType;
  std::string ProgramDir;  // where jpg/<n>.jpg lie
};

// The trade-type chooser "行业选择": OK sets CurTradeType and NetConnType.
class TFrm_SelectType : public QDialog {
  Q_OBJECT
 public:
  TFrm_SelectType(SelectTypeDeps deps, SessionState& state, QWidget* parent = nullptr);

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

  SelectTypeDeps m_deps;
  SessionState& m_state;
  bool m_isShown = false;
  int m_pictureShown = -1;
  QLabel* m_image1 = nullptr;
  QComboBox* m_cbType = nullptr;
  QButtonGroup* m_rdType = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

}  // namespace desk
