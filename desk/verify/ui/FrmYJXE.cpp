/*
 * Builds a dialog with four radio buttons, the last one preselected, and an OK button. The loop
 * index becomes each button's id in the group, and Selected and Select use these ids, so
 * reordering the texts changes what callers get.
 */
#include "verify/ui/FrmYJXE.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace desk {

TYJXEForm::TYJXEForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TYJXEForm");
  setWindowTitle(QString::fromUtf8("打印验旧报表"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QString::fromUtf8("温馨提示: 请确认打印机中放入的是空白纸张"), this);
  note->setStyleSheet("color: red; font-weight: bold;");
  layout->addWidget(note);
  auto* box = new QGroupBox(QString::fromUtf8("验旧报表版位选择"), this);
  box->setObjectName("rdLimitType");
  auto* boxLayout = new QVBoxLayout(box);
  m_rdLimitType = new QButtonGroup(this);
  const char* const items[] = {"百元版", "千元版", "万元版", "不显示"};
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(QString::fromUtf8(items[i]), box);
    m_rdLimitType->addButton(item, i);
    boxLayout->addWidget(item);
  }
  m_rdLimitType->button(3)->setChecked(true);
  layout->addWidget(box);
  m_btnOk = new QPushButton(QString::fromUtf8("确定[&S]"), this);
  m_btnOk->setObjectName("btnOk");
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, &TYJXEForm::btnOkClick);
  layout->addWidget(m_btnOk);
}

// checkedId gives -1 when no button is checked; this is answered as 3, the same item the
// constructor preselects.
int TYJXEForm::Selected() const { return m_rdLimitType->checkedId() < 0 ? 3 : m_rdLimitType->checkedId(); }

void TYJXEForm::Select(int item) {
  // The group has no button for an id outside 0 to 3, so such an item leaves the current choice as
  // it is.
  if (auto* b = m_rdLimitType->button(item)) b->setChecked(true);
}

}  // namespace desk
