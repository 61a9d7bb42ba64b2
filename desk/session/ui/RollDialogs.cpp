/*
 * Modal dialogs that collect or confirm invoice roll numbers, a roll count, a reporting period and
 * the ranges to download. Each constructor builds its widgets and presets, OK reads the edits back
 * as GBK text, and check functions judge that text by returning an error string that is empty on
 * success. A failed check warns and leaves the dialog open. The dialogs for ranges and counts hand
 * over their results just before accept(), so a rejected dialog leaves them untouched. The
 * reporting dialog instead runs the command itself and closes when that succeeds.
 */
#include "session/ui/RollDialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "session/RollManagement.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using base::text::Gbk;

using ui::U;

// Takes GBK text, so literals go through Gbk() first, while the error strings of the checks are
// passed on as they come.
void Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

// Digits only (Backspace and Enter pass as editing keys).
void DigitsOnly(QLineEdit* edit) {
  // The star lets an empty edit count as acceptable. Qt holds back editingFinished and
  // returnPressed while a validator is unsatisfied, so with a plus an emptied edit would never
  // reach its exit check. The edit is the validator's parent and deletes it.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

std::string TextOf(const QLineEdit* edit) { return ui::QStringToGbk(edit->text()); }

// TDateTime days of a calendar date.
TDateTime DaysOf(const QDate& date) {
  // Day 0 is 1899-12-30, so 1900-01-01 gives 2 and 2000-01-01 gives 36526. The result is a whole
  // number of days, with no time of day.
  return static_cast<TDateTime>(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

}  // namespace

// ---- TFrm_InputInv ----

TFrm_InputInv::TFrm_InputInv(const RangePreset& preset, SessionState& state, std::string& beginNo, std::string& endNo,
                             QWidget* parent)
    : QDialog(parent), m_preset(preset), m_state(state), m_beginNo(beginNo), m_endNo(endNo) {
  setObjectName("TFrm_InputInv");
  setWindowTitle(U("发票段确认"));
  auto* layout = new QVBoxLayout(this);
  m_lbInfo = new QLabel(U("更换新机，请确认发票开始号码输入正确！如有疑问，请联系客服人员！"), this);
  m_lbInfo->setObjectName("lbInfo");
  m_lbInfo->setStyleSheet("color: red;");
  m_lbInfo->setWordWrap(true);
  m_lbInfo->setVisible(false);
  layout->addWidget(m_lbInfo);
  auto* form = new QFormLayout;
  m_edBeginNo = new QLineEdit(this);
  m_edBeginNo->setObjectName("edBeginNo");
  m_edEndNo = new QLineEdit(this);
  m_edEndNo->setObjectName("edEndNo");
  for (QLineEdit* edit : {m_edBeginNo, m_edEndNo}) {
    edit->setMaxLength(8);
    // Both edits start disabled, so the operator confirms the preset numbers rather than typing
    // them.
    edit->setEnabled(false);
    DigitsOnly(edit);
  }
  connect(m_edBeginNo, &QLineEdit::editingFinished, this, [this] { edBeginNoExit(); });
  connect(m_edEndNo, &QLineEdit::editingFinished, this, [this] { edEndNoExit(); });
  form->addRow(U("发票开始号码"), m_edBeginNo);
  form->addRow(U("发票结束号码"), m_edEndNo);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = ui::MakeButton(this, "btnOK", "确定[&O]");
  QPushButton* cancel = ui::MakeButton(this, "BtnCancel", "关闭[&C]");
  connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The numbers are there before the dialog is shown, so that a test driving
  // it without showing sees what the operator would.
  m_edBeginNo->setText(ui::GbkToQString(m_preset.beginNo));
  m_edEndNo->setText(ui::GbkToQString(m_preset.endNo));
  // The preset decides both wording and visibility; the text given to the label at creation is
  // overwritten here.
  m_lbInfo->setText(ui::GbkToQString(m_preset.infoText));
  m_lbInfo->setVisible(m_preset.isInfoVisible);
}

// Qt sends a show event each time the dialog becomes visible; m_shown keeps FormShow, and with it
// the refusal message, to the first one.
void TFrm_InputInv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

// A refused preset turns the dialog into a message: it warns, then rejects itself without anything
// being confirmed.
void TFrm_InputInv::FormShow() {
  if (!m_preset.isRefused) return;
  Warn(Gbk("请选择上次未用完的发票卷进行录入"));
  // Closed once the show is over: a dialog that ends inside its own show
  // would leave the modal loop waiting.
  QTimer::singleShot(0, this, [this] { reject(); });
}

void TFrm_InputInv::btnOkClick() {
  // A refused dialog stays open until its timer fires, so a click arriving in between must not
  // accept it.
  if (m_preset.isRefused) return;
  const std::string first = TextOf(m_edBeginNo), last = TextOf(m_edEndNo);
  if (const std::string error = CheckRangeOrder(first, last); !error.empty()) {
    Warn(error);
    return;
  }
  m_beginNo = first;
  m_endNo = last;
  // The surrender flag lives in the shared session state and outlasts this dialog. It is cleared
  // after the check has passed, so a range that fails leaves it set while the operator tries
  // again.
  m_state.window.SurrenderMode = false;
  accept();
}

// The button comes here instead of going straight to reject() because the surrender flag has to be
// cleared on this path as well.
void TFrm_InputInv::BtnCancelClick() {
  m_state.window.SurrenderMode = false;
  reject();
}

// Runs when the edit loses focus or Enter is pressed. PadWhole changes a local copy, so on failure
// the edit keeps what was typed; the width of 8 matches the edit's maximum length.
void TFrm_InputInv::edBeginNoExit() {
  std::string text = TextOf(m_edBeginNo);
  if (!PadWhole(text, 8)) {
    Warn(Gbk("请输入正确的开始票号！"));
    return;
  }
  m_edBeginNo->setText(ui::GbkToQString(text));
}

void TFrm_InputInv::edEndNoExit() {
  std::string text = TextOf(m_edEndNo);
  if (!PadWhole(text, 8)) {
    Warn(Gbk("请输入正确的结束票号！"));
    return;
  }
  // setText does not emit editingFinished, so writing the number back cannot call this handler
  // again.
  m_edEndNo->setText(ui::GbkToQString(text));
}

// ---- TFrm_RollNum ----

TFrm_RollNum::TFrm_RollNum(int& count, std::string& code, QWidget* parent)
    : QDialog(parent), m_count(count), m_code(code) {
  setObjectName("TFrm_RollNum");
  setWindowTitle(U("发票卷数"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("请输入要分发的发票卷数"), this);
  auto* form = new QFormLayout(group);
  m_edRollNum = new QLineEdit(U("1"), group);
  m_edRollNum->setObjectName("edRollNum");
  // Four digits cap a typed count at 9999.
  m_edRollNum->setMaxLength(4);
  DigitsOnly(m_edRollNum);
  form->addRow(U("发票卷数"), m_edRollNum);
  auto* lbUserPin = new QLabel(U("发票代码"), group);
  lbUserPin->setObjectName("lbUserPin");
  m_edUserPin = new QLineEdit(U("144001000123"), group);
  m_edUserPin->setObjectName("edUserPin");
  m_edUserPin->setMaxLength(12);
  DigitsOnly(m_edUserPin);
  connect(m_edUserPin, &QLineEdit::returnPressed, this, [this] { btnOkClick(); });
  form->addRow(lbUserPin, m_edUserPin);
  // The code row is hidden at first but keeps its text, and btnOkClick reads it whether or not it
  // is visible.
  lbUserPin->setVisible(false);
  m_edUserPin->setVisible(false);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = ui::MakeButton(this, "btnOK", "确定[&O]");
  QPushButton* cancel = ui::MakeButton(this, "BtnCancel", "关闭[&C]");
  connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

// The count is parsed into a local variable, so a refused entry leaves m_count alone. The check is
// also told whether the code row is on display.
void TFrm_RollNum::btnOkClick() {
  int count = 0;
  if (const std::string error = CheckRollCount(TextOf(m_edRollNum), m_isCodeShown, count); !error.empty()) {
    Warn(error);
    return;
  }
  m_count = count;
  m_code = TextOf(m_edUserPin);
  accept();
}

// ---- TFrm_ReportInv ----

namespace {

// The dialog grows by 66 pixels, from 239 to 305, to make room for the progress bar while a report
// runs.
constexpr int kReportHeight = 239;
constexpr int kReportRunningHeight = 305;

// Enter in a date picker or the PIN edit presses OK.
class EnterPresses : public QObject {
 public:
  EnterPresses(QObject* parent, std::function<void()> press) : QObject(parent), m_press(std::move(press)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so
      // both are tested.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_press();
        // Returning true consumes the key. Otherwise it would travel on to the dialog, whose own
        // Enter handling could press a button a second time.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_press;
};

}  // namespace

TFrm_ReportInv::TFrm_ReportInv(RollManagement& logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
  setObjectName("TFrm_ReportInv");
  setWindowTitle(U("申报发票卷"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("请输入要申报发票卷时间段："), this);
  auto* form = new QFormLayout(group);
  m_startDate = new QDateEdit(group);
  m_startDate->setObjectName("StartDate");
  m_endDate = new QDateEdit(group);
  m_endDate->setObjectName("EndDate");
  for (QDateEdit* date : {m_startDate, m_endDate}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat("yyyy-MM-dd");
  }
  form->addRow(U("开始日期"), m_startDate);
  form->addRow(U("截止日期"), m_endDate);
  m_lbPin = new QLabel(U("用户PIN"), group);
  m_lbPin->setObjectName("lbPIN");
  m_edUserPin = new QLineEdit(group);
  m_edUserPin->setObjectName("edUserPin");
  m_edUserPin->setMaxLength(8);
  m_edUserPin->setEchoMode(QLineEdit::Password);
  DigitsOnly(m_edUserPin);
  // The PIN comes from the settings; the edit is never shown.
  m_edUserPin->setText(ui::GbkToQString(m_logic.CardPin()));
  form->addRow(m_lbPin, m_edUserPin);
  layout->addWidget(group);
  m_animate = new QProgressBar(this);
  m_animate->setObjectName("Animate1");
  // An empty range of 0 to 0 makes Qt draw a busy indicator, as no progress figure reaches this
  // dialog, just running or not running.
  m_animate->setRange(0, 0);
  m_animate->setVisible(false);
  layout->addWidget(m_animate);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = ui::MakeButton(this, "btnOk", "确定[&O]");
  QPushButton* cancel = ui::MakeButton(this, "btnCancel", "关闭[&C]");
  connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // One filter serves all three inputs. The dialog is its parent, so it lives as long as the
  // callback's captured pointer is valid.
  auto* enter = new EnterPresses(this, [this] { btnOkClick(); });
  m_startDate->installEventFilter(enter);
  m_endDate->installEventFilter(enter);
  m_edUserPin->installEventFilter(enter);
  // Called here so that dates and size are set even if the dialog is never shown. The first show
  // calls it again, so dates set before that show go back to yesterday.
  FormShow();
}

void TFrm_ReportInv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

// Both dates start at yesterday, which makes the default period a single day: opened on 1 May, it
// offers 30 April to 30 April.
void TFrm_ReportInv::FormShow() {
  const QDate yesterday = QDate::currentDate().addDays(-1);
  m_startDate->setDate(yesterday);
  m_endDate->setDate(yesterday);
  resize(width(), kReportHeight);
  m_lbPin->setVisible(false);
  m_edUserPin->setVisible(false);
}

// The command calls back with true and false to show or hide the busy bar and to change the height
// with it. When it reports failure the dialog stays open with the chosen dates, ready for another
// try.
void TFrm_ReportInv::btnOkClick() {
  const bool isDone = m_logic.ReportUsage(DaysOf(m_startDate->date()), DaysOf(m_endDate->date()), TextOf(m_edUserPin),
                                          [this](bool isRunning) {
                                            m_animate->setVisible(isRunning);
                                            resize(width(), isRunning ? kReportRunningHeight : kReportHeight);
                                          });
  if (isDone) accept();
}

// ---- TFrm_InputNetInv ----

TFrm_InputNetInv::TFrm_InputNetInv(const std::vector<RollRow>& pending, const std::string& fallbackCode,
                                   std::vector<NetRangeRow>& ranges, QWidget* parent)
    : QDialog(parent), m_ranges(ranges) {
  setObjectName("TFrm_InputNetInv");
  setWindowTitle(U("下载发票"));
  auto* layout = new QVBoxLayout(this);
  auto* page = new QGroupBox(U("发票号段"), this);
  page->setObjectName("PageControl1");
  auto* grid = new QGridLayout(page);
  for (int r = 1; r <= kRows; ++r) {
    // Rows count from 1 in object names, handlers and accessors, while the arrays count from 0.
    const size_t i = static_cast<size_t>(r - 1);
    const QString suffix = QString::number(r);
    m_code[i] = new QLineEdit(page);
    m_code[i]->setObjectName("edInv_no" + suffix);
    m_begin[i] = new QLineEdit(page);
    m_begin[i]->setObjectName("edBeginNo" + suffix);
    m_end[i] = new QLineEdit(page);
    m_end[i]->setObjectName("edEndNo" + suffix);
    m_code[i]->setMaxLength(r == 1 ? 12 : 20);
    m_begin[i]->setMaxLength(8);
    m_end[i]->setMaxLength(8);
    for (QLineEdit* edit : {m_code[i], m_begin[i], m_end[i]}) {
      DigitsOnly(edit);
      // Enter moves on to the next control.
      connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    }
    // The row number is captured by value; a reference to the loop variable would dangle once the
    // constructor has moved on.
    connect(m_code[i], &QLineEdit::editingFinished, this, [this, r] { CodeExit(r); });
    connect(m_begin[i], &QLineEdit::editingFinished, this, [this, r] { BeginExit(r); });
    if (r == 1) connect(m_end[i], &QLineEdit::editingFinished, this, [this] { EndNo1Exit(); });
    // The confirmation row's last number is checked as a first number is.
    if (r == kRows)
      connect(m_end[i], &QLineEdit::editingFinished, this, [this] {
        std::string text = TextOf(End(kRows));
        if (!PadWhole(text, 8)) {
          Warn(Gbk("请输入正确的开始票号！"));
          End(kRows)->setFocus();
          return;
        }
        End(kRows)->setText(ui::GbkToQString(text));
      });
    // Row 1 takes the range and the last row its repetition. The rows between are created and
    // wired too, but stay hidden.
    const bool isShown = r == 1 || r == kRows;
    const bool isConfirm = r == kRows;
    auto* lbCode = new QLabel(r == 1 || isConfirm ? U("发票代码") : U("发票代码") + suffix, page);
    auto* lbBegin = new QLabel(r == 1 || isConfirm ? U("发票开始号") : U("发票开始号码") + suffix, page);
    auto* lbEnd = new QLabel(r == 1 || isConfirm ? U("发票结束号") : U("发票结束号码") + suffix, page);
    const int line = isConfirm ? 2 : (r == 1 ? 0 : 2 + r);
    grid->addWidget(lbCode, line, 0);
    grid->addWidget(m_code[i], line, 1);
    grid->addWidget(lbBegin, line, 2);
    grid->addWidget(m_begin[i], line, 3);
    grid->addWidget(lbEnd, line, 4);
    grid->addWidget(m_end[i], line, 5);
    // The list type is spelled out because labels and edits are different pointer types, from
    // which a plain braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{lbCode, m_code[i], lbBegin, m_begin[i], lbEnd, m_end[i]})
      w->setVisible(isShown);
  }
  auto* again = new QLabel(U("请再输一次 "), page);
  grid->addWidget(again, 1, 0, 1, 6);
  layout->addWidget(page);
  auto* hint = new QLabel(U("温馨提示：如果你所用的是卷式发票不用输入发票结束号码。"), this);
  hint->setStyleSheet("color: blue;");
  layout->addWidget(hint);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = ui::MakeButton(this, "btnOk", "确定[&O]");
  QPushButton* cancel = ui::MakeButton(this, "btnCancel", "关闭[&C]");
  connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Without pending ranges just the fallback code is offered. Otherwise the first three fill rows
  // 1 to 3 with code and first number, so with five pending the last two are left out. The last
  // number stays empty for the operator to enter.
  if (pending.empty()) {
    for (int r = 1; r <= 5; ++r) Code(r)->setText(ui::GbkToQString(fallbackCode));
  } else {
    for (size_t i = 0; i < pending.size() && i < 3; ++i) {
      Code(static_cast<int>(i + 1))->setText(ui::GbkToQString(pending[i].Invoice_NO));
      Begin(static_cast<int>(i + 1))->setText(ui::GbkToQString(pending[i].Inv_Begin_NO));
    }
  }
}

// Returns a snapshot of the edits: a check that changes the row does not change the screen, so
// callers write the value back. The braces fill the fields in declaration order, so reordering
// NetRangeRow would mix up the numbers.
NetRangeRow TFrm_InputNetInv::Row(int row) const { return {TextOf(Code(row)), TextOf(Begin(row)), TextOf(End(row))}; }

// Puts the accepted code back at width 12, or warns and returns the focus to the edit. The signal
// connection ignores the result, so a failure here does not by itself block OK.
bool TFrm_InputNetInv::CodeExit(int row) {
  std::string text = TextOf(Code(row));
  if (!PadWhole(text, 12)) {
    Warn(Gbk("请输入正确的发票代码！"));
    Code(row)->setFocus();
    return false;
  }
  Code(row)->setText(ui::GbkToQString(text));
  return true;
}

// Works as CodeExit does, with a width of 8 for the first number.
bool TFrm_InputNetInv::BeginExit(int row) {
  std::string text = TextOf(Begin(row));
  if (!PadWhole(text, 8)) {
    Warn(Gbk("请输入正确的开始票号！"));
    Begin(row)->setFocus();
    return false;
  }
  Begin(row)->setText(ui::GbkToQString(text));
  return true;
}

bool TFrm_InputNetInv::EndNo1Exit() {
  // Only row 1 is ever downloaded, so only row 1 is checked: the hidden rows
  // the pending ranges fill carry no last number and could not pass.
  NetRangeRow row = Row(1);
  // The check may rewrite row.endNo, and the edit is updated before the error is looked at, so the
  // operator sees the number that was judged even when it is refused.
  const std::string error = CheckNetRowEnd(row);
  End(1)->setText(ui::GbkToQString(row.endNo));
  if (!error.empty()) {
    Warn(error);
    End(1)->setFocus();
    return false;
  }
  return true;
}

// Checks again instead of relying on the exit handlers, which warn but cannot stop OK. With a code
// in row 1 its last number is checked first; without one that step is skipped and CheckNetRanges
// alone decides.
void TFrm_InputNetInv::btnOkClick() {
  std::vector<NetRangeRow> ranges;
  NetRangeRow row1 = Row(1);
  // The last-number check rewrites the last number as the operator sees it.
  if (!row1.code.empty()) {
    if (const std::string error = CheckNetRowEnd(row1); !error.empty()) {
      End(1)->setText(ui::GbkToQString(row1.endNo));
      Warn(error);
      End(1)->setFocus();
      return;
    }
    End(1)->setText(ui::GbkToQString(row1.endNo));
  }
  // row1 is passed on with its rewritten last number, while the confirmation row is read fresh
  // from the edits. The ranges are built in a local vector, so m_ranges keeps its old content if
  // the check fails.
  if (const std::string error = CheckNetRanges(row1, Row(kRows), ranges); !error.empty()) {
    Warn(error);
    return;
  }
  m_ranges = std::move(ranges);
  accept();
}

}  // namespace desk
