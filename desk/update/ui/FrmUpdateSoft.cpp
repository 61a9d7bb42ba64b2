/*
 * Shows the firmware upgrade dialog and connects it to UpdateSoftFlow, which does the work and
 * calls back through the UpdateSoftUi methods the dialog implements. Showing it runs FormShow
 * once; with the downloaded image the upgrade then starts by itself, otherwise the button starts
 * it. Closing it must pass through done, which clears the shared UpgradeRecordFlag.
 * UpgradeMenuClick is the way in from the menu, and RegisterUpdateForms supplies the factory that
 * builds the dialog.
 */
#include "update/ui/FrmUpdateSoft.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>

#include "core/ui/QtGbk.h"

using base::config::Settings;

namespace desk {

namespace {
using ui::U;

// Nothing a handler throws reaches the event loop: it is shown and the
// handler ends.
template <typename Work>
void Guarded(Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  } catch (...) {
    // Something thrown that is no std::exception carries no text to show.
    ui::ShowMessage("?", ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  }
}
}  // namespace

TFrm_UpdateSoft::TFrm_UpdateSoft(UpdateSoftFlow flow, QWidget* parent) : QDialog(parent), m_flow(std::move(flow)) {
  setObjectName("TFrm_UpdateSoft");
  setWindowTitle(U("升级"));
  Label1 = new QLabel(U("文件地址："), this);
  Label1->setObjectName("Label1");
  edAddr = new QLineEdit(this);
  edAddr->setObjectName("edAddr");
  edAddr->setMinimumWidth(320);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText(U("..."));
  PB1 = new QProgressBar(this);
  PB1->setObjectName("PB1");
  // Qt shows a moving busy bar when both ends of the range are 0, so the idle bar gets 0 to 1.
  PB1->setRange(0, 1);
  PB1->setValue(0);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  QPalette red = Label3->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label3->setPalette(red);
  QFont bold = Label3->font();
  bold.setBold(true);
  Label3->setFont(bold);
  BtnReportAll = new QPushButton(U("下载文件[&D]"), this);
  BtnReportAll->setObjectName("BtnReportAll");
  BtnClose = new QPushButton(U("关闭[&C]"), this);
  BtnClose->setObjectName("BtnClose");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label3, 0, 0, 1, 3);
  grid->addWidget(Label1, 1, 0);
  grid->addWidget(edAddr, 1, 1);
  grid->addWidget(SpeedButton1, 1, 2);
  grid->addWidget(PB1, 2, 0, 1, 3);
  grid->addWidget(Label2, 3, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnReportAll);
  buttons->addWidget(BtnClose);
  grid->addLayout(buttons, 4, 0, 1, 3);

  // Kept as a callable member. Its users test it first and treat an empty one like a cancelled
  // dialog.
  OpenDialog1 = [this] {
    return QFileDialog::getOpenFileName(this, U("升级文件"), QString(), U("升级文件 (*.bin *.BIN);;所有文件 (*)"));
  };
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
  connect(BtnReportAll, &QPushButton::clicked, this, [this] { Guarded([this] { BtnReportAllClick(); }); });
  // reject ends in done, so this button clears the flag as well.
  connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TFrm_UpdateSoft::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time a hidden dialog appears again; a second FormShow could start
  // the automatic upgrade again.
  if (!m_shown.IsFirst()) return;
  Guarded([this] { FormShow(); });
}

void TFrm_UpdateSoft::FormShow() {
  const UpdateSoftFlow::Shown shown = m_flow.FormShow();
  if (shown.isAutomatic) {
    // The path is fixed in an automatic run, so the box and the file button are locked. The
    // disabled box also tells BtnReportAllClick not to take its text as a choice.
    edAddr->setEnabled(false);
    SpeedButton1->setEnabled(false);
    BtnReportAll->setText(U("开始升级"));
  }
  edAddr->setText(ui::GbkToQString(shown.path));
  if (shown.isAutomatic) {
    // After the dialog has been drawn, so that the operator sees what runs.
    QTimer::singleShot(0, this, [this] {
      Guarded([this] { BtnReportAllClick(); });
      // Reached after a failure too, since Guarded lets no exception out: an automatic run is
      // offered once per dialog.
      BtnReportAll->setVisible(false);
    });
  }
}

void TFrm_UpdateSoft::SpeedButton1Click() {
  const QString chosen = OpenDialog1 ? OpenDialog1() : QString();
  if (chosen.isEmpty()) return;
  m_flow.ChooseFile(ui::QStringToGbk(chosen));
  edAddr->setText(chosen);
}

void TFrm_UpdateSoft::BtnReportAllClick() {
  // A path typed into the box counts as chosen.
  const std::string typed = ui::QStringToGbk(edAddr->text().trimmed());
  // The comparison avoids saving an unchanged path again. An emptied box counts as a choice too,
  // and the flow then asks for a file.
  if (edAddr->isEnabled() && typed != m_flow.UpgradeFilePath()) m_flow.ChooseFile(typed);
  // The result is not needed, because the flow has already shown the outcome through this dialog.
  m_flow.BtnReportAllClick(*this);
}

void TFrm_UpdateSoft::done(int result) {
  // Left set, the flag would make the next dialog start the downloaded image by itself.
  m_flow.FormClose();
  QDialog::done(result);
}

void TFrm_UpdateSoft::SetStatus(const std::string& textGbk) {
  Label2->setText(ui::GbkToQString(textGbk));
  // The upgrade runs inside the click handler, so an ordinary update would wait until that
  // returns; repaint draws the text now.
  Label2->repaint();
}

void TFrm_UpdateSoft::SetHeading(const std::string& textGbk) { Label3->setText(ui::GbkToQString(textGbk)); }

void TFrm_UpdateSoft::SetPath(const std::string& pathGbk) { edAddr->setText(ui::GbkToQString(pathGbk)); }

// Only hands back the path. The flow stores it and then calls SetPath to show it.
bool TFrm_UpdateSoft::ChooseFile(std::string& pathGbk) {
  const QString chosen = OpenDialog1 ? OpenDialog1() : QString();
  if (chosen.isEmpty()) return false;
  pathGbk = ui::QStringToGbk(chosen);
  return true;
}

void TFrm_UpdateSoft::SetProgress(int maximum, int position) {
  // At least 1, so that a maximum of 0 does not turn into the busy bar. The position is limited as
  // well, because QProgressBar ignores a value outside its range.
  PB1->setRange(0, std::max(1, maximum));
  PB1->setValue(std::min(position, std::max(1, maximum)));
}

namespace {

class MenuBoxes : public ui::SeamOperatorUi<UpgradeMenuUi> {
 public:
  explicit MenuBoxes(const std::function<void()>& open) : m_open(open) {}
  void OpenUpdateSoft() override {
    if (m_open) m_open();
  }

 private:
  // A reference and not a copy, so the object must not outlive the function it was given;
  // UpgradeMenuClick keeps it on the stack for one call.
  const std::function<void()>& m_open;
};

}  // namespace

void UpgradeMenuClick(SessionState& state, const std::function<void()>& openUpdateSoft) {
  MenuBoxes boxes(openUpdateSoft);
  // N11Click talks to the collector at once and relies on this test having been made.
  if (!state.taxpayer.ReaderOpened || !state.taxpayer.ReaderLinked) {
    boxes.Warn(ui::QStringToGbk(U("串口尚未初始化或未联机，请先打开串口！")), ui::DefaultCaption());
    return;
  }
  ui::BusyCursor busy;
  N11Click(state, boxes);
}

void RegisterUpdateForms(FormRegistry& forms, const FormServices& services) {
  // The pointers to state and update are copied here and dereferenced when a dialog is made, so
  // both objects must live as long as the registry. The services are copied at registration;
  // without any, the flow gets empty functions, which it tests before calling.
  forms["TFrm_UpdateSoft"] = [state = services.State, update = services.Update, dataRoot = services.DataRoot,
                              calls = services.UpdateCalls ? *services.UpdateCalls : UpdateServices{},
                              backupRoot = services.BackupRoot]() -> std::unique_ptr<QDialog> {
    // Each dialog gets its own flow and Settings, while state and update stay shared with the rest
    // of the program.
    return std::make_unique<TFrm_UpdateSoft>(UpdateSoftFlow(*state, *update, Settings(dataRoot), calls, backupRoot));
  };
}

}  // namespace desk
