/*
 * Lets the operator pick the trade type of the invoices and the network operator, with a picture
 * of the matching template beside the list. At the first show FormShow puts the collector's values
 * into both the session state and the controls, and only then links the list to the picture. OK
 * writes the choice to the session state and closes the dialog after a confirmation; nothing here
 * is sent to the collector.
 */
#include "entry/ui/FrmSelectType.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace desk {

namespace {
using ui::U;
}  // namespace

// Binds m_state to the object behind services.State, so that pointer must not be null and the
// state must outlive the dialog.
TFrm_SelectType::TFrm_SelectType(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_deps(services), m_state(*services.State) {
  setObjectName("TFrm_SelectType");
  setWindowTitle(U("行业选择"));
  auto* layout = new QHBoxLayout(this);
  m_image1 = new QLabel(this);
  m_image1->setObjectName("Image1");
  m_image1->setAlignment(Qt::AlignCenter);
  m_image1->setMinimumSize(320, 240);
  layout->addWidget(m_image1, 1);

  auto* right = new QVBoxLayout;
  auto* label1 = new QLabel(U("如需帮助，请联系本地服务单位。"), this);
  label1->setObjectName("Label1");
  auto* label3 = new QLabel(U("请谨慎选择，发票行业一旦选择完毕将不能更改！！！"), this);
  label3->setObjectName("Label3");
  right->addWidget(label1);
  right->addWidget(label3);
  auto* group = new QGroupBox(U("请选择您所开发票的行业:"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(new QLabel(U("发票行业类型："), group));
  m_cbType = new QComboBox(group);
  m_cbType->setObjectName("CbType");
  for (const auto& choice : kTradeTypeChoices) m_cbType->addItem(U(choice.TextUtf8));
  // The first item added to an empty combo box becomes current by itself; the reset leaves the
  // list without a choice.
  m_cbType->setCurrentIndex(-1);
  m_cbType->installEventFilter(this);
  groupLayout->addWidget(m_cbType);
  right->addWidget(group);

  auto* rdBox = new QGroupBox(U("请选择网络运营商"), this);
  rdBox->setObjectName("rdType");
  auto* rdLayout = new QHBoxLayout(rdBox);
  m_rdType = new QButtonGroup(this);
  int id = 0;
  for (const char* item : {"网络一", "网络二"}) {
    auto* radio = new QRadioButton(U(item), rdBox);
    radio->setObjectName(QString("rdType%1").arg(id));
    // The ids 0 and 1 given here are what FormShow and btnOKClick translate from and to
    // NetConnType.
    m_rdType->addButton(radio, id++);
    rdLayout->addWidget(radio);
  }
  right->addWidget(rdBox);

  auto* buttons = new QHBoxLayout;
  m_btnOK = new QPushButton(U("确定[&O]"), this);
  m_btnOK->setObjectName("btnOK");
  m_btnCancel = new QPushButton(U("关闭[&C]"), this);
  m_btnCancel->setObjectName("BtnCancel");
  for (auto* b : {m_btnOK, m_btnCancel}) {
    // Keeps Enter elsewhere in the dialog from pressing one of the buttons.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  right->addLayout(buttons);
  layout->addLayout(right);

  connect(m_btnOK, &QPushButton::clicked, this, &TFrm_SelectType::btnOKClick);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_SelectType::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Arrow keys and Tab are dropped as well while the combo box has the focus; choosing with the
// mouse is untouched.
bool TFrm_SelectType::eventFilter(QObject* watched, QEvent* event) {
  // The entry is picked from the list only: typed keys are dropped.
  if (watched == m_cbType && event->type() == QEvent::KeyPress) return true;
  return QDialog::eventFilter(watched, event);
}

void TFrm_SelectType::FormShow() {
  // The values are loaded at the first show only; a later show keeps them.
  if (!m_shown.IsFirst()) return;
  uint8_t connType = 0;
  if (m_deps.GetConnType && m_deps.GetConnType(connType) == 0) {
    m_state.taxpayer.NetConnType = connType;
    // Values up to 2 check the first button, greater ones the second: 2 gives id 0, 3 gives id 1.
    m_rdType->button(connType > 2 ? 1 : 0)->setChecked(true);
  }
  uint8_t tradeType = 0;
  // The picture number for a trade type that couldn't be read, two above the number of choices.
  int pictureNo = static_cast<int>(kTradeTypeChoiceCount) + 2;
  if (m_deps.ReadTradeType && m_deps.ReadTradeType(tradeType) == 0) {
    m_state.taxpayer.CurTradeType = tradeType;
    m_cbType->setCurrentIndex(EntryOfTradeType(tradeType));
    pictureNo = tradeType;
  } else {
    m_cbType->setCurrentIndex(-1);
  }
  // The picture follows the entry chosen from now on; the entry set above
  // shows its picture once, here.
  connect(m_cbType, &QComboBox::currentIndexChanged, this, &TFrm_SelectType::CbTypeChange);
  ShowTemplatePicture(pictureNo);
}

void TFrm_SelectType::CbTypeChange() { ShowTemplatePicture(TradeTypeOfEntry(m_cbType->currentIndex())); }

void TFrm_SelectType::ShowTemplatePicture(int pictureNo) {
  const std::string path = TemplatePicturePath(m_deps.DataRoot, pictureNo);
  std::error_code ec;
  QPixmap picture;
  // The error_code form makes a file that can't be examined count as no picture instead of
  // throwing.
  if (std::filesystem::is_regular_file(path, ec) && picture.load(QString::fromStdString(path))) {
    m_image1->setPixmap(picture);
    m_pictureShown = pictureNo;
    return;
  }
  m_image1->clear();
  m_pictureShown = -1;
  // An empty text means that no entry is chosen, and a missing picture then brings no warning.
  if (!m_cbType->currentText().isEmpty()) {
    ui::ShowMessage(base::text::Gbk("该行业类型的发票模板不存在，请谨慎选择行业类型！"), ui::Buttons::Ok,
                    ui::DefaultCaption(), ui::Icon::Warning);
  }
}

void TFrm_SelectType::btnOKClick() {
  const int item = m_rdType->checkedId();
  // Id 0 is stored as 2 and id 1 as 3; with no button checked the id is -1 and 1 is stored.
  m_state.taxpayer.NetConnType = static_cast<uint8_t>(item >= 0 ? item + 2 : 1);
  const int entry = m_cbType->currentIndex();
  const int tradeType = TradeTypeOfEntry(entry);
  // Without a chosen entry there is nothing to confirm.
  if (tradeType < 0) return;
  // The list was filled from kTradeTypeChoices in order, so its index is also the index of the
  // text.
  const std::string question =
      base::text::Gbk("请仔细核对左边的发票模板是否与您的发票格式一样！\n\r您确认您的发票行业是< ") +
      base::text::Gbk(kTradeTypeChoices[entry].TextUtf8) + base::text::Gbk(" >么？");
  // Refusing keeps the dialog open and CurTradeType as it was.
  if (ui::ShowMessage(question, ui::Buttons::OkCancel, base::text::Gbk("确认"), ui::Icon::Question) != ui::Answer::Ok)
    return;
  m_state.taxpayer.CurTradeType = static_cast<uint8_t>(tradeType);
  accept();
}

}  // namespace desk
