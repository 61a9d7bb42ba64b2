/*
 * Lets the operator void an issued or a blank invoice and closes once the void succeeds. Choosing
 * a way fills and locks the boxes from the session state; the confirm button, also reached by
 * Enter in the code box, pads both boxes and hands their text to the voider. The voider receives
 * the form itself as its VoidUi, so progress text, the preview and the roll form come back through
 * the private overrides. The reads from the collector happen on the first show, not in the
 * constructor.
 */
#include "issue/ui/FrmFeiPiao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/TradeTypeProfile.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {
namespace {

using ui::U;

constexpr int kCodeDigits = 12;
constexpr int kNumberDigits = 8;

// A non-empty box's digits, filled with "0" on the left to `width`.
void PadBox(QLineEdit* box, int width) {
  // An empty box stays empty instead of turning into zeros; "57" with width 8 becomes "00000057".
  const std::string text = ui::QStringToGbk(box->text());
  if (!text.empty()) box->setText(ui::GbkToQString(base::text::PadStr(text, "0", "L", width)));
}

}  // namespace

// The service pointers are dereferenced here, so the caller must have checked them for null. The
// voider is built from m_dm, m_state, m_session and m_uploader, which must therefore stay declared
// before it in the class.
TFrm_FeiPiao::TFrm_FeiPiao(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_dm(*services.Dm),
      m_state(*services.State),
      m_session(*services.Session),
      m_uploader(*services.Uploader),
      m_makeForm(services.MakeForm),
      m_voider(m_dm, m_state, m_session, m_uploader, *this) {
  setObjectName("Frm_FeiPiao");
  setWindowTitle(U("废票"));
  auto* layout = new QVBoxLayout(this);
  // The dialog follows the layout's size hint and the operator cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  m_radioGroup1 = new QGroupBox(U("选择废票方式"), this);
  m_radioGroup1->setObjectName("RadioGroup1");
  auto* ways = new QHBoxLayout(m_radioGroup1);
  m_ways = new QButtonGroup(this);
  m_ways->setExclusive(true);
  const char* items[] = {"已开发票作废", "空白发票作废"};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(U(items[i]), m_radioGroup1);
    b->setObjectName(QString("RadioGroup1Item%1").arg(i));
    // The ids 0 and 1 are the values ItemIndex returns and BtnFeiPiaoClick branches on. No button
    // starts checked, so the index is -1 until a way is chosen.
    m_ways->addButton(b, i);
    ways->addWidget(b);
  }
  layout->addWidget(m_radioGroup1);

  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  m_edCurrNO = new QLineEdit(box);
  m_edCurrNO->setObjectName("edCurrNO");
  // Eight characters hold only until a way is chosen; RadioGroup1Click then raises the limit to
  // twelve.
  m_edCurrNO->setMaxLength(kNumberDigits);
  m_edDeposeNo = new QLineEdit(box);
  m_edDeposeNo->setObjectName("edDeposeNo");
  m_edDeposeNo->setMaxLength(kNumberDigits);
  for (QLineEdit* e : {m_edCurrNO, m_edDeposeNo}) {
    e->setValidator(digits);
    // Enter in either box is handled by eventFilter, which sees the key before the box does.
    e->installEventFilter(this);
    // The whole twelve-digit code shows.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(kCodeDigits + 2, '0')) + 12);
  }
  grid->addWidget(new QLabel(U("作废发票代码"), box), 0, 0);
  grid->addWidget(m_edCurrNO, 0, 1);
  grid->addWidget(new QLabel(U("作废发票号码"), box), 1, 0);
  grid->addWidget(m_edDeposeNo, 1, 1);
  m_cbFeidz = new QCheckBox(U("作废多张"), box);
  m_cbFeidz->setObjectName("cbFeidz");
  m_cbFeidz->hide();
  m_pb1 = new QProgressBar(box);
  m_pb1->setObjectName("pb1");
  m_pb1->setRange(0, 1);
  m_pb1->setValue(0);
  grid->addWidget(m_pb1, 2, 0, 1, 2);
  layout->addWidget(box);

  m_lbInfo = new QLabel(this);
  m_lbInfo->setObjectName("lbInfo");
  layout->addWidget(m_lbInfo);
  auto* buttons = new QHBoxLayout;
  m_btnFeiPiao = new QPushButton(U("确认[&F]"), this);
  m_btnFeiPiao->setObjectName("BtnFeiPiao");
  m_btnClose = new QPushButton(U("关闭[&C]"), this);
  m_btnClose->setObjectName("BtnClose");
  for (QPushButton* b : {m_btnFeiPiao, m_btnClose}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  connect(m_ways, &QButtonGroup::idClicked, this, &TFrm_FeiPiao::RadioGroup1Click);
  connect(m_edCurrNO, &QLineEdit::editingFinished, this, &TFrm_FeiPiao::edCurrNOExit);
  connect(m_edDeposeNo, &QLineEdit::editingFinished, this, &TFrm_FeiPiao::edDeposeNoExit);
  connect(m_btnFeiPiao, &QPushButton::clicked, this, &TFrm_FeiPiao::BtnFeiPiaoClick);
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_FeiPiao::BtnCloseClick);
}

TFrm_FeiPiao::~TFrm_FeiPiao() = default;

void TFrm_FeiPiao::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

void TFrm_FeiPiao::FormShow() {
  // Without an open and linked reader nothing is read, and the form shows with what the session
  // already holds.
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) return;
  m_session.LoadCurInvNo();
  if (!m_state.taxpayer.UserInfoLoaded) m_session.LoadUserMacInfo();
  // A box of the reads above opens while the form is still being shown; the
  // window system may size the form meanwhile. It keeps its own size.
  adjustSize();
}

int TFrm_FeiPiao::ItemIndex() const { return m_ways->checkedId(); }

void TFrm_FeiPiao::RadioGroup1Click(int index) {
  // A direct call may pass an index nobody clicked, so the button is checked here. setChecked does
  // not emit idClicked, so the handler is not entered again.
  if (QAbstractButton* b = m_ways->button(index)) b->setChecked(true);
  const bool isBlank = index == 1;
  m_edCurrNO->clear();
  m_edDeposeNo->clear();
  // The blank void types nothing: its read-only box shows the whole code,
  // which an 8-character limit would cut.
  m_edCurrNO->setMaxLength(kCodeDigits);
  // Both ways start from the current code. For an issued invoice it is only a suggestion that can
  // be overwritten, and the number stays empty to be typed; for a blank one both values are fixed.
  m_edCurrNO->setText(ui::GbkToQString(m_state.invoice.CurInvCode));
  if (isBlank) m_edDeposeNo->setText(ui::GbkToQString(m_state.invoice.CurInvNo));
  for (QLineEdit* e : {m_edCurrNO, m_edDeposeNo}) {
    e->setReadOnly(isBlank);
    e->setStyleSheet(isBlank ? "background: rgb(219,219,219);" : "");
  }
}

// The padding width follows the way chosen: eight for a blank void, twelve otherwise.
void TFrm_FeiPiao::edCurrNOExit() { PadBox(m_edCurrNO, ItemIndex() == 1 ? kNumberDigits : kCodeDigits); }

void TFrm_FeiPiao::edDeposeNoExit() { PadBox(m_edDeposeNo, kNumberDigits); }

bool TFrm_FeiPiao::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == m_edCurrNO) {
        // The code is padded as leaving the box pads it, so the void goes
        // out with the full code.
        edCurrNOExit();
        // click() does nothing while the button is disabled, so Enter cannot start a second void
        // during a running one.
        m_btnFeiPiao->click();
      } else if (watched == m_edDeposeNo) {
        edDeposeNoExit();
        m_btnFeiPiao->setFocus();
      }
      // Enter is consumed here, so neither the box nor the dialog acts on it a second time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_FeiPiao::BtnFeiPiaoClick() {
  const int index = ItemIndex();
  // Checked before the boxes are padded or read, since the index decides both the width and the
  // kind of void.
  if (index < 0) {
    Warn(base::text::Gbk("请选择一种发票作废方式."));
    return;
  }
  // An accelerator presses the button with the focus still in a box, which
  // has not been left: the boxes are padded as leaving them pads them.
  edCurrNOExit();
  edDeposeNoExit();
  const std::string code = ui::QStringToGbk(m_edCurrNO->text());
  const std::string number = ui::QStringToGbk(m_edDeposeNo->text());
  if (index == 0) {
    if (m_voider.VoidIssued(code, number)) accept();
    return;
  }
  // The result is kept outside the block so that the busy cursor has ended before the form closes.
  bool isVoided = false;
  {
    ui::BusyCursor busy;
    // Disabled until the voider returns, so a press arriving in the meantime has no effect.
    m_btnFeiPiao->setEnabled(false);
    m_pb1->setRange(0, 1);
    isVoided = m_voider.VoidBlank(code, number);
    if (isVoided) m_pb1->setValue(1);
    m_cbFeidz->setChecked(false);
    m_lbInfo->clear();
    m_pb1->setValue(0);
    m_btnFeiPiao->setEnabled(true);
  }
  if (isVoided) accept();
}

void TFrm_FeiPiao::SetInfo(const std::string& text) {
  m_lbInfo->setText(ui::GbkToQString(text));
  // The void runs inside the click handler, so an ordinary update would wait for the event loop;
  // repaint draws the text at once.
  m_lbInfo->repaint();
}

bool TFrm_FeiPiao::ShowVoidPreview(int tradeType) {
  // A trade type whose row issues no invoices has nothing to preview; the false tells the voider
  // that the preview did not go through.
  if (!FamilyRowOfType(tradeType).issuesInvoices) {
    Warn(base::text::Gbk("可能尚未正确设置采集器开票行业，请先设置！"));
    return false;
  }
  return ui::ShowFormModal([this, tradeType] { return MakeInvoicePreview(tradeType, m_dm, m_state); });
}

void TFrm_FeiPiao::ShowRollForm() {
  // The return type is spelled out because the two returns, nullptr and a unique_ptr, would not
  // deduce to one type.
  ui::ShowFormModal([this]() -> std::unique_ptr<QDialog> {
    if (!m_makeForm) return nullptr;
    return m_makeForm("TFrm_Invoice");
  });
}

}  // namespace desk
