/*
 * Builds a three-tab engineering dialog for raw card commands and continuous invoicing runs,
 * serial audit commands, and hardware checks. Clicks read the edits as GBK text at that moment and
 * pass it to the EngineeringFlow, which does the work and parses the values. Results come back
 * through three callbacks set in the constructor, OnLog, OnStatus and OnProgress, which write to
 * the list, memos, status label and progress bar. The commands are called directly from the click
 * handlers, so the callbacks also have to keep the window painted during a long run.
 */
#include "device/ui/FrmTempTest.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/ui/QtGbk.h"
#include "device/ui/SeamDeviceUi.h"
#include "core/ui/FormHelpers.h"

namespace desk {

namespace {

using ui::U;

QLineEdit* Edit(QWidget* parent, const char* name, const char* text = "") {
  auto* e = new QLineEdit(U(text), parent);
  e->setObjectName(name);
  return e;
}

std::string Gbk(const QLineEdit* e) { return ui::QStringToGbk(e->text()); }

// A button's caption without its Alt key, as the log names the test.
std::string CaptionOf(const QPushButton* button) {
  QString caption = button->text();
  // Removes an opening bracket, the ampersand, one character and the closing bracket, so
  // "检测USB[&U]" becomes "检测USB". A key written in round brackets would not match and would stay in
  // the text.
  caption.remove(QRegularExpression(QStringLiteral("\\[&.\\]")));
  return ui::QStringToGbk(caption);
}

}  // namespace

TFrm_TempTest::TFrm_TempTest(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_seam(ui::DeviceSeamFor(services)),
      m_flow(*services.Dm, *services.State, *m_seam, *services.Session) {
  // The declaration hub, once this build has it.
  std::function<void()> openReportTax;
  // The opener stays empty unless the services can make forms and report that this one exists;
  // Button7 is enabled from that further down. The lambda holds a plain pointer to the seam, which
  // m_seam owns for as long as the dialog and its button live.
  if (services.MakeForm && services.HasForm && services.HasForm("TFrm_ReportTax"))
    openReportTax = [seam = m_seam.get()] { seam->OpenForm("TFrm_ReportTax"); };
  setObjectName("TFrm_TempTest");
  setWindowTitle(U("APDU测试及税控器连续开票"));
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // ---- APDU and runs ----
  auto* apdu = new QWidget(PageControl1);
  Edit1 = Edit(apdu, "Edit1");
  ckb1 = new QCheckBox(U("手工录入DA,DB标志符"), apdu);
  ckb1->setObjectName("ckb1");
  Button1 = ui::MakeButton(apdu, "Button1", "发送[&S]", ui::EnterPresses::AsQtDoes);
  Button3 = ui::MakeButton(apdu, "Button3", "复位[&R]", ui::EnterPresses::AsQtDoes);
  Button9 = ui::MakeButton(apdu, "Button9", "卡上电[&U]", ui::EnterPresses::AsQtDoes);
  Button11 = ui::MakeButton(apdu, "Button11", "卡下电[&D]", ui::EnterPresses::AsQtDoes);
  Button2 = ui::MakeButton(apdu, "Button2", "清空[&L]", ui::EnterPresses::AsQtDoes);
  ListBox1 = new QListWidget(apdu);
  ListBox1->setObjectName("ListBox1");
  BtnReadTaxItem = ui::MakeButton(apdu, "BtnReadTaxItem", "读税种税目[&T]", ui::EnterPresses::AsQtDoes);
  cb_Item = new QComboBox(apdu);
  cb_Item->setObjectName("cb_Item");
  cb_Item->setMinimumWidth(360);
  // The defaults are texts like anything the user types. They are not converted here; Input()
  // passes them to the flow unchanged.
  edInvRoll = Edit(apdu, "edInvRoll", "50");
  edNo = Edit(apdu, "edNo", "1");
  edendno = Edit(apdu, "edendno", "1");
  Button4 = ui::MakeButton(apdu, "Button4", "连续开票[&K]", ui::EnterPresses::AsQtDoes);
  Edit5 = Edit(apdu, "Edit5", "0");
  Edit4 = Edit(apdu, "Edit4", "1000");
  Button12 = ui::MakeButton(apdu, "Button12", "连续开票[&N]", ui::EnterPresses::AsQtDoes);
  Button7 = ui::MakeButton(apdu, "Button7", "报税[&B]", ui::EnterPresses::AsQtDoes);
  Button6 = ui::MakeButton(apdu, "Button6", "退出[&X]", ui::EnterPresses::AsQtDoes);
  Pb1 = new QProgressBar(apdu);
  Pb1->setObjectName("Pb1");
  StatusBar1 = new QLabel(apdu);
  StatusBar1->setObjectName("StatusBar1");
  auto* apduLayout = new QVBoxLayout(apdu);
  auto* command = new QHBoxLayout;
  command->addWidget(new QLabel(U("请输入APDU命令："), apdu));
  command->addWidget(Edit1, 1);
  command->addWidget(ckb1);
  apduLayout->addLayout(command);
  auto* cardButtons = new QHBoxLayout;
  for (QPushButton* b : {Button1, Button3, Button9, Button11, Button2}) cardButtons->addWidget(b);
  apduLayout->addLayout(cardButtons);
  apduLayout->addWidget(ListBox1, 1);
  auto* items = new QHBoxLayout;
  items->addWidget(BtnReadTaxItem);
  items->addWidget(cb_Item, 1);
  apduLayout->addLayout(items);
  auto* runs = new QGridLayout;
  runs->addWidget(new QLabel(U("每次获取发票数"), apdu), 0, 0);
  runs->addWidget(edInvRoll, 0, 1);
  runs->addWidget(new QLabel(U("开票开始号"), apdu), 0, 2);
  runs->addWidget(edNo, 0, 3);
  runs->addWidget(new QLabel(U("结束号"), apdu), 0, 4);
  runs->addWidget(edendno, 0, 5);
  runs->addWidget(Button4, 0, 6);
  runs->addWidget(new QLabel(U("每天"), apdu), 1, 0);
  runs->addWidget(Edit5, 1, 1);
  runs->addWidget(new QLabel(U("共"), apdu), 1, 2);
  runs->addWidget(Edit4, 1, 3);
  runs->addWidget(Button12, 1, 6);
  apduLayout->addLayout(runs);
  apduLayout->addWidget(Pb1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(StatusBar1, 1);
  bottom->addWidget(Button7);
  bottom->addWidget(Button6);
  apduLayout->addLayout(bottom);
  PageControl1->addTab(apdu, U("APDU及容量测试"));

  // ---- serial audit ----
  auto* audit = new QWidget(PageControl1);
  edCmd = Edit(audit, "edCmd");
  Edit2 = Edit(audit, "Edit2");
  Edit3 = Edit(audit, "Edit3");
  edCmdStr = Edit(audit, "edCmdStr");
  Button10 = ui::MakeButton(audit, "Button10", "加入命令内容[&J]", ui::EnterPresses::AsQtDoes);
  Button5 = ui::MakeButton(audit, "Button5", "发送[&S]", ui::EnterPresses::AsQtDoes);
  Button8 = ui::MakeButton(audit, "Button8", "清空[&L]", ui::EnterPresses::AsQtDoes);
  Memo1 = new QPlainTextEdit(audit);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  auto* auditFields = new QFormLayout;
  auditFields->addRow(U("命令字"), edCmd);
  auditFields->addRow(U("开始号码"), Edit2);
  auditFields->addRow(U("结束号码"), Edit3);
  auditFields->addRow(U("命令内容"), edCmdStr);
  auto* auditButtons = new QHBoxLayout;
  for (QPushButton* b : {Button10, Button5, Button8}) auditButtons->addWidget(b);
  auto* auditLayout = new QVBoxLayout(audit);
  auditLayout->addLayout(auditFields);
  auditLayout->addLayout(auditButtons);
  auditLayout->addWidget(Memo1, 1);
  PageControl1->addTab(audit, U("串口稽查"));

  // ---- hardware ----
  auto* hardware = new QWidget(PageControl1);
  // The captions of the test buttons are also the names given to the flow through CaptionOf, so
  // rewording one changes the name passed along with its test.
  Button13 = ui::MakeButton(hardware, "Button13", "检测USB[&U]", ui::EnterPresses::AsQtDoes);
  Button14 = ui::MakeButton(hardware, "Button14", "检测用户卡[&Y]", ui::EnterPresses::AsQtDoes);
  Button15 = ui::MakeButton(hardware, "Button15", "检测税控卡[&K]", ui::EnterPresses::AsQtDoes);
  Button16 = ui::MakeButton(hardware, "Button16", "检测掉电保护[&D]", ui::EnterPresses::AsQtDoes);
  Button17 = ui::MakeButton(hardware, "Button17", "上传检测报告[&R]", ui::EnterPresses::AsQtDoes);
  Button18 = ui::MakeButton(hardware, "Button18", "退出[&X]", ui::EnterPresses::AsQtDoes);
  Memo2 = new QPlainTextEdit(hardware);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  auto* hwButtons = new QHBoxLayout;
  for (QPushButton* b : {Button13, Button14, Button15, Button16, Button17, Button18}) hwButtons->addWidget(b);
  auto* hwLayout = new QVBoxLayout(hardware);
  hwLayout->addLayout(hwButtons);
  hwLayout->addWidget(Memo2, 1);
  PageControl1->addTab(hardware, U("硬件测试"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  resize(720, 560);

  // Sends each line to the tab the flow names. Anything other than the APDU and audit pages lands
  // in the hardware memo, so a new page value would show up there until it gets its own branch.
  m_flow.OnLog = [this](EngPage page, const std::string& text) {
    const QString line = ui::GbkToQString(text);
    if (page == EngPage::Apdu) {
      ListBox1->addItem(line);
    } else if (page == EngPage::Audit) {
      Memo1->appendPlainText(line);
    } else {
      Memo2->appendPlainText(line);
    }
  };
  m_flow.OnStatus = [this](const std::string& text) {
    StatusBar1->setText(ui::GbkToQString(text));
    // setText just schedules a paint, which would wait until the running command returns; repaint
    // shows the status at once.
    StatusBar1->repaint();
  };
  m_flow.OnProgress = [this](int value, int maximum) {
    // The maximum has to be set before the value, because QProgressBar ignores a value outside its
    // range. With the default maximum of 100, progress 150 of 1000 would be dropped if the two
    // calls were swapped.
    Pb1->setMaximum(maximum);
    Pb1->setValue(value);
    // Lets the window repaint during a run. User input is held back until later, so a click on
    // another button cannot start a second command inside the one still running.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };

  connect(Button1, &QPushButton::clicked, this, [this] { m_flow.SendApdu(Gbk(Edit1), ckb1->isChecked()); });
  connect(Button3, &QPushButton::clicked, this, [this] { m_flow.ResetCard(); });
  connect(Button9, &QPushButton::clicked, this, [this] { m_flow.PowerOn(); });
  connect(Button11, &QPushButton::clicked, this, [this] { m_flow.PowerOff(); });
  connect(Button2, &QPushButton::clicked, this, [this] { ListBox1->clear(); });
  connect(BtnReadTaxItem, &QPushButton::clicked, this, [this] { BtnReadTaxItemClick(); });
  // Both kinds of run get the same snapshot of the five run edits, taken at the click; typing
  // during a run does not affect it.
  connect(Button4, &QPushButton::clicked, this, [this] { m_flow.RunByDays(Input()); });
  connect(Button12, &QPushButton::clicked, this, [this] { m_flow.RunByCount(Input()); });
  // Without an opener the button is greyed out. The handler tests it again because calling an
  // empty std::function throws.
  Button7->setEnabled(static_cast<bool>(openReportTax));
  connect(Button7, &QPushButton::clicked, this, [openReportTax] {
    if (openReportTax) openReportTax();
  });
  connect(Button6, &QPushButton::clicked, this, [this] { reject(); });
  // Composes the command content from the start and end numbers and puts it in edCmdStr, where it
  // can still be edited. Button5 sends that text, not the two numbers, so changing a number has no
  // effect until Button10 is pressed again.
  connect(Button10, &QPushButton::clicked, this,
          [this] { edCmdStr->setText(ui::GbkToQString(EngineeringFlow::AuditContent(Gbk(Edit2), Gbk(Edit3)))); });
  connect(Button5, &QPushButton::clicked, this, [this] { m_flow.SendAudit(Gbk(edCmd), Gbk(edCmdStr)); });
  connect(Button8, &QPushButton::clicked, this, [this] { Memo1->clear(); });
  const std::pair<QPushButton*, HardwareTest> tests[] = {{Button13, HardwareTest::Usb},
                                                         {Button14, HardwareTest::UserCard},
                                                         {Button15, HardwareTest::FiscalCard},
                                                         {Button16, HardwareTest::Battery}};
  // The lambda copies the button pointer and the test value. The table is local to the
  // constructor, so capturing by reference would leave the handlers with dangling references; the
  // named copies are needed because C++17 does not allow structured bindings to be captured
  // directly.
  for (const auto& [button, test] : tests) {
    connect(button, &QPushButton::clicked, this,
            [this, button = button, test = test] { m_flow.RunHardwareTest(test, CaptionOf(button)); });
  }
  connect(Button17, &QPushButton::clicked, this, [this] { m_flow.UploadReport(CaptionOf(Button17)); });
  connect(Button18, &QPushButton::clicked, this, [this] { reject(); });
}

// The order has to match RunInput's members, since all five are texts and the compiler would not
// notice a swap: invoices fetched at a time, start number, end number, number per day, total.
RunInput TFrm_TempTest::Input() const { return {Gbk(edInvRoll), Gbk(edNo), Gbk(edendno), Gbk(Edit5), Gbk(Edit4)}; }

// The list is emptied before reading, so a failed read leaves it empty instead of offering items
// from an earlier read. After success the entries keep the flow's order and the first one is
// selected.
void TFrm_TempTest::BtnReadTaxItemClick() {
  std::vector<std::string> lines;
  cb_Item->clear();
  if (!m_flow.ReadTaxItems(lines)) return;
  for (const std::string& line : lines) cb_Item->addItem(ui::GbkToQString(line));
  cb_Item->setCurrentIndex(0);
}

}  // namespace desk
