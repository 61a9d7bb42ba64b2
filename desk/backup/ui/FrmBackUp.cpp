/*
 * Builds the backup, restore and maintenance dialog in code and leaves the work to a BackupFlow.
 * The constructor creates the widgets, then the Ui through which the flow shows boxes and
 * progress, then the flow, and connects the signals last. The first show fills in the defaults;
 * from then on the start button calls the flow for the current tab and waits for it to return. The
 * tab index ties the parts together: it selects the action and the colour of strip and gauge.
 * Closing goes through done, which reconnects the flow first.
 */
#include "backup/ui/FrmBackUp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>

#include "backup/ui/FrmDirPath.h"
#include "core/SessionState.h"
#include "time/DateTime.h"
#include "core/ui/QtGbk.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

// Paths cross between Qt and the flow through this pair, as bytes in Qt's file name encoding.
// Another conversion on one side could make a folder with a non-ASCII name unfindable.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromNative(const std::string& path) { return QFile::decodeName(path.c_str()); }

TDateTime DateOf(const QDate& date) {
  TDateTime value = 0;
  base::time::EncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

}  // namespace

// The flow's boxes through the seam; the gauge of the form.
class TFrm_BackUp::Ui : public ui::SeamOperatorUi<BackupUi> {
 public:
  Ui(QProgressBar* gauge, std::function<void()> endProgram) : m_gauge(gauge), m_endProgram(std::move(endProgram)) {}
  // The flow runs inside the click handler, so the gauge is kept moving by processing events here.
  // User input is held back meanwhile: a click or a tab change cannot start work inside the
  // running one.
  void Progress(int percent) override {
    m_gauge->setValue(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void EndProgram() override {
    if (m_endProgram) m_endProgram();
  }

 private:
  QProgressBar* m_gauge;
  std::function<void()> m_endProgram;
};

// The data module is kept as a reference, so services.Dm must not be null and must outlive the
// dialog. The initial states set below reach no handler, because the signals are connected after
// the flow exists.
TFrm_BackUp::TFrm_BackUp(const FormServices& services, QWidget* parent) : QDialog(parent), m_dm(*services.Dm) {
  setObjectName("TFrm_BackUp");
  setWindowTitle(U("备份与恢复"));
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
  };

  MainPage = named(new QTabWidget(this), "MainPage");
  BackupSheet = named(new QWidget, "BackupSheet");
  RestoreSheet = named(new QWidget, "RestoreSheet");
  EditSheet = named(new QWidget, "EditSheet");
  // The order of the tabs is fixed: PreviousNextClick and PageColour take index 0 as backup, 1 as
  // restore and 2 as maintenance.
  MainPage->addTab(BackupSheet, U("备份"));
  MainPage->addTab(RestoreSheet, U("恢复"));
  MainPage->addTab(EditSheet, U("数据维护"));

  // Backup page. There are no floppy drives on this workstation: the
  // choice is shown, disabled, and the archive goes to a folder.
  RadioGroup1 = named(new QGroupBox(U("目标"), BackupSheet), "RadioGroup1");
  rbFloppy = named(new QRadioButton(U("软盘"), RadioGroup1), "rbFloppy");
  rbHardDisk = named(new QRadioButton(U("硬盘"), RadioGroup1), "rbHardDisk");
  rbFloppy->setEnabled(false);
  auto* targetLayout = new QVBoxLayout(RadioGroup1);
  targetLayout->addWidget(rbFloppy);
  targetLayout->addWidget(rbHardDisk);
  DiskSelectPage = named(new QStackedWidget(BackupSheet), "DiskSelectPage");
  auto* floppyPage = new QWidget;
  AFDD = named(new QCheckBox(U(" A: 驱动器"), floppyPage), "AFDD");
  BFDD = named(new QCheckBox(U(" B: 驱动器"), floppyPage), "BFDD");
  AFDD->setChecked(true);
  AFDD->setEnabled(false);
  BFDD->setEnabled(false);
  auto* floppyLayout = new QVBoxLayout(floppyPage);
  floppyLayout->addWidget(AFDD);
  floppyLayout->addWidget(BFDD);
  floppyLayout->addStretch();
  auto* diskPage = new QWidget;
  Label3 = named(new QLabel(U("请为备份文件指定目标驱动器或路径："), diskPage), "Label3");
  BackupLocationEdit = named(new QLineEdit(diskPage), "BackupLocationEdit");
  BackupLocationButton = named(new QPushButton(U("浏览[&B]"), diskPage), "BackupLocationButton");
  auto* diskLayout = new QVBoxLayout(diskPage);
  diskLayout->addWidget(Label3);
  auto* locationRow = new QHBoxLayout;
  locationRow->addWidget(BackupLocationEdit, 1);
  locationRow->addWidget(BackupLocationButton);
  diskLayout->addLayout(locationRow);
  diskLayout->addStretch();
  // Floppy page first, disk page second: RadioGroup1Click switches by these indexes.
  DiskSelectPage->addWidget(floppyPage);
  DiskSelectPage->addWidget(diskPage);
  BackupBaseNameEdit = named(new QLineEdit(BackupSheet), "BackupBaseNameEdit");
  SrDir = named(new QLineEdit(BackupSheet), "SrDir");
  SrDir->setVisible(false);
  auto* backupLayout = new QVBoxLayout(BackupSheet);
  auto* targetRow = new QHBoxLayout;
  targetRow->addWidget(RadioGroup1);
  targetRow->addWidget(DiskSelectPage, 1);
  backupLayout->addLayout(targetRow);
  backupLayout->addWidget(new QLabel(U("请为备份目标文件指定文件名："), BackupSheet));
  backupLayout->addWidget(BackupBaseNameEdit);
  auto* note = new QLabel(U("备份文件的扩展名称是'.ZIP'；请标记好备份文件存放软盘的序列号。"), BackupSheet);
  note->setWordWrap(true);
  backupLayout->addWidget(note);
  backupLayout->addStretch();

  // Restore page.
  RestoreSetEdit = named(new QLineEdit(RestoreSheet), "RestoreSetEdit");
  RestoreSetButton = named(new QPushButton(U("浏览[&B]"), RestoreSheet), "RestoreSetButton");
  DsDir = named(new QLineEdit(RestoreSheet), "DsDir");
  DsDir->setVisible(false);
  auto* restoreLayout = new QVBoxLayout(RestoreSheet);
  restoreLayout->addWidget(new QLabel(U("请选择要恢复的备份文件："), RestoreSheet));
  auto* restoreRow = new QHBoxLayout;
  restoreRow->addWidget(RestoreSetEdit, 1);
  restoreRow->addWidget(RestoreSetButton);
  restoreLayout->addLayout(restoreRow);
  auto* restoreNote = new QLabel(
      U("    如果备份文件是放在软盘上，在有多张软盘的情况下,你需要首先插入最后一张软盘到驱动器。"), RestoreSheet);
  restoreNote->setWordWrap(true);
  restoreLayout->addWidget(restoreNote);
  restoreLayout->addStretch();

  // Maintenance page.
  rdDataType = named(new QGroupBox(U("数据维护"), EditSheet), "rdDataType");
  rdDetail = named(new QRadioButton(U("明细交易数据"), rdDataType), "rdDetail");
  rdDayRecord = named(new QRadioButton(U("日交易数据"), rdDataType), "rdDayRecord");
  rdCompact = named(new QRadioButton(U("压缩并修复"), rdDataType), "rdCompact");
  rdDetail->setChecked(true);
  auto* typeLayout = new QVBoxLayout(rdDataType);
  typeLayout->addWidget(rdDetail);
  typeLayout->addWidget(rdDayRecord);
  typeLayout->addWidget(rdCompact);
  lbBegin = named(new QLabel(U("开始日期"), EditSheet), "lbBegin");
  lbEnd = named(new QLabel(U("结束日期"), EditSheet), "lbEnd");
  Begin_Date = named(new QDateEdit(EditSheet), "Begin_Date");
  End_Date = named(new QDateEdit(EditSheet), "End_Date");
  for (QDateEdit* date : {Begin_Date, End_Date}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat("yyyy/MM/dd");
  }
  auto* editLayout = new QHBoxLayout(EditSheet);
  editLayout->addWidget(rdDataType);
  auto* dates = new QFormLayout;
  dates->addRow(lbBegin, Begin_Date);
  dates->addRow(lbEnd, End_Date);
  editLayout->addLayout(dates);

  Panel = named(new QFrame(this), "Panel");
  Panel->setFixedWidth(60);
  // Without this the strip would not paint its own background and the page colour in its palette
  // would not show.
  Panel->setAutoFillBackground(true);
  Pbar1 = named(new QProgressBar(this), "Pbar1");
  Pbar1->setRange(0, 100);
  btnstart = named(new QPushButton(U("开始(&S)"), this), "btnstart");
  btnexit = named(new QPushButton(U("退出(&C)"), this), "btnexit");
  // Alt+C is the exit's; the abandon has its own key.
  BtnCancel = named(new QPushButton(U("放弃(&Q)"), this), "BtnCancel");
  BtnCancel->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(Panel);
  top->addWidget(MainPage, 1);
  layout->addLayout(top, 1);
  layout->addWidget(Pbar1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnstart);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(btnexit);
  layout->addLayout(buttons);
  resize(560, 330);

  // The flow works through *m_ui, so m_ui is made first and also declared first: members are
  // destroyed in reverse order, and the flow goes before its Ui.
  m_ui = std::make_unique<Ui>(Pbar1, services.EndProgram);
  const std::string cardBackupDir = services.State ? services.State->taxpayer.BackupDir : std::string();
  m_flow = std::make_unique<BackupFlow>(m_dm, *m_ui, cardBackupDir);

  connect(btnstart, &QPushButton::clicked, this, [this] { PreviousNextClick(); });
  connect(btnexit, &QPushButton::clicked, this, &QDialog::reject);
  connect(rbFloppy, &QRadioButton::toggled, this, [this] { RadioGroup1Click(); });
  connect(rbHardDisk, &QRadioButton::toggled, this, [this] { RadioGroup1Click(); });
  for (QRadioButton* item : {rdDetail, rdDayRecord, rdCompact}) {
    connect(item, &QRadioButton::toggled, this, [this] { rdDataTypeClick(); });
  }
  connect(MainPage, &QTabWidget::currentChanged, this, [this] { MainPageChange(); });
  connect(BackupLocationButton, &QPushButton::clicked, this, [this] { BackupLocationButtonClick(); });
  connect(RestoreSetButton, &QPushButton::clicked, this, [this] { RestoreSetButtonClick(); });
  connect(BackupLocationEdit, &QLineEdit::returnPressed, this, [this] { TakeTypedFolder(); });
}

// Defined here, not in the header, because unique_ptr needs the complete Ui to delete it.
TFrm_BackUp::~TFrm_BackUp() = default;

QColor TFrm_BackUp::PageColour(int page) {
  switch (page) {
    case 1:
      return QColor(128, 0, 0);  // maroon
    case 2:
      return QColor(0, 0, 255);  // blue
    default:
      return QColor(0, 0, 128);  // navy
  }
}

// A show event also comes when a minimised window returns. The defaults are set at the first one
// alone, so that a later one does not wipe out what the operator entered.
void TFrm_BackUp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

// Sets the starting values, then calls the handlers directly, because Qt emits no signal for a tab
// or button already in the state asked for. The period runs from 60 to 30 days back: on 31 March
// of a common year, from 30 January to 1 March.
void TFrm_BackUp::FormShow() {
  MainPage->setCurrentIndex(0);
  const QDate today = QDate::currentDate();
  Begin_Date->setDate(today.addDays(-60));
  End_Date->setDate(today.addDays(-30));
  rbHardDisk->setChecked(true);
  RadioGroup1Click();
  const QString source = FromNative(m_flow->DbPath());
  SrDir->setText(source);
  DsDir->setText(FromNative(std::filesystem::path(m_flow->DbPath()).parent_path().string()));
  const QString restoreDir = FromNative(m_flow->RestoreDir());
  // Both pages start from the remembered folder; on the restore page the operator still has to
  // pick the archive itself.
  BackupLocationEdit->setText(restoreDir);
  RestoreSetEdit->setText(restoreDir);
  BackupBaseNameEdit->setText(QString::fromStdString(BackupFlow::DefaultBaseName(base::time::TodayLocal())));
  rdDataTypeClick();
  MainPageChange();
}

void TFrm_BackUp::RadioGroup1Click() { DiskSelectPage->setCurrentIndex(rbFloppy->isChecked() ? 0 : 1); }

// PreviousNextClick casts this number to MaintenanceKind, so the two must keep the same order.
// With neither of the tested buttons checked the answer is 0.
int TFrm_BackUp::DataTypeIndex() const {
  if (rdDayRecord->isChecked()) return 1;
  if (rdCompact->isChecked()) return 2;
  return 0;
}

// Compaction has no period, so index 2 hides the dates. The hidden editors keep their values,
// which are still passed to the flow.
void TFrm_BackUp::rdDataTypeClick() {
  const bool isDated = DataTypeIndex() != 2;
  for (QWidget* w : std::initializer_list<QWidget*>{lbBegin, lbEnd, Begin_Date, End_Date}) w->setVisible(isDated);
}

// Gives the strip and the filled part of the gauge one colour, such as #800000 on the restore
// page, and empties the gauge so that an earlier run's progress does not stand over another page.
void TFrm_BackUp::MainPageChange() {
  const QColor colour = PageColour(MainPage->currentIndex());
  QPalette palette = Panel->palette();
  palette.setColor(QPalette::Window, colour);
  Panel->setPalette(palette);
  // The percentage stands over the page's dark colour once the gauge is full:
  // white on a dark groove, readable over either.
  Pbar1->setStyleSheet(QString("QProgressBar { color: white; background-color: #4a4a4a; border: 1px solid #303030; "
                               "text-align: center; } QProgressBar::chunk { background-color: %1; }")
                           .arg(colour.name()));
  Pbar1->setValue(0);
}

// The picker writes into `chosen` by reference and leaves it alone on cancel. A picked folder goes
// to both pages and to the flow; if it cannot be saved, a warning follows but the fields keep it.
void TFrm_BackUp::BackupLocationButtonClick() {
  std::string chosen = NativePath(BackupLocationEdit->text());
  const bool isChosen = ui::ShowFormModal([&] { return std::make_unique<TFm_DirPath>(chosen); });
  if (!isChosen) return;
  BackupLocationEdit->setText(FromNative(chosen));
  RestoreSetEdit->setText(FromNative(chosen));
  if (!m_flow->SetRestoreDir(chosen)) {
    ui::ShowMessage(base::text::Utf8ToGbk("备份路径无法保存到用户文件。"), ui::Buttons::Ok, ui::DefaultCaption(),
                    ui::Icon::Warning);
  }
}

// Runs before a backup and when Enter is pressed in the field. True means the folder exists, even
// if saving it failed and a warning was shown.
bool TFrm_BackUp::TakeTypedFolder() {
  const std::string typed = NativePath(BackupLocationEdit->text().trimmed());
  std::error_code ec;
  // The error_code form answers false for a path that cannot be examined, where the other overload
  // would throw.
  if (typed.empty() || !std::filesystem::is_directory(typed, ec)) {
    ui::ShowMessage(base::text::Gbk("备份路径不存在：") + ui::QStringToGbk(BackupLocationEdit->text().trimmed()) +
                        base::text::Gbk("\r请输入已有的文件夹，或用“浏览”选择。"),
                    ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    BackupLocationEdit->setFocus();
    return false;
  }
  // Leaving here for an unchanged folder also keeps an archive already picked on the restore page;
  // a changed folder overwrites that field.
  if (typed == m_flow->RestoreDir()) return true;
  RestoreSetEdit->setText(FromNative(typed));
  if (!m_flow->SetRestoreDir(typed)) {
    ui::ShowMessage(base::text::Utf8ToGbk("备份路径无法保存到用户文件。"), ui::Buttons::Ok, ui::DefaultCaption(),
                    ui::Icon::Warning);
  }
  return true;
}

void TFrm_BackUp::RestoreSetButtonClick() {
  const QString file =
      QFileDialog::getOpenFileName(this, U("打开"), BackupLocationEdit->text() + "/Backup", "*.zip (*.zip *.ZIP)");
  // A cancelled file dialog gives an empty name, and the field then keeps its text.
  if (!file.isEmpty()) RestoreSetEdit->setText(file);
}

// The start button stays disabled until the flow's call returns, since the flow's progress reports
// process events while it works.
void TFrm_BackUp::PreviousNextClick() {
  ui::BusyCursor busy;
  btnstart->setEnabled(false);
  switch (MainPage->currentIndex()) {
    case 0:
      // A typed folder counts as a picked one; one that does not exist is
      // said so before anything is written.
      if (TakeTypedFolder())
        m_flow->Backup(NativePath(BackupLocationEdit->text().trimmed()), NativePath(BackupBaseNameEdit->text()));
      break;
    case 1:
      m_flow->Restore(NativePath(RestoreSetEdit->text()));
      break;
    default:
      rdDataType->setFocus();
      m_flow->DoDataMaintenance(static_cast<MaintenanceKind>(DataTypeIndex()), DateOf(Begin_Date->date()),
                                DateOf(End_Date->date()));
      break;
  }
  btnstart->setEnabled(true);
  BtnCancel->setEnabled(false);
}

// QDialog brings accept, reject, Esc and the window's close button here, so the flow's Reconnect
// is called whichever way the dialog ends.
void TFrm_BackUp::done(int result) {
  m_flow->Reconnect();
  QDialog::done(result);
}

}  // namespace desk
