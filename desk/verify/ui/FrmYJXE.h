#pragma once

#include <QDialog>

class QButtonGroup;
class QPushButton;

namespace desk {

// "打印验旧报表": the denomination the sheet names. Closing it in any way
// confirms the item selected.
class TYJXEForm : public QDialog {
  Q_OBJECT

 public:
  explicit TYJXEForm(QWidget* parent = nullptr);

  // 0 "百元版", 1 "千元版", 2 "万元版", 3 "不显示".
  int Selected() const;
  void Select(int item);
  void btnOkClick() { accept(); }

 protected:
  void reject() override { accept(); }

 private:
  QButtonGroup* m_rdLimitType = nullptr;
  QPushButton* m_btnOk = nullptr;
};

}  // namespace desk
