/*
 * Runs the main window: it registers form factories by name, builds the menu from a table and
 * opens most forms modally by looking their name up. The first show puts up the login; only after
 * it succeeds are the menu items enabled by the operator's rights, and a timer then starts the
 * invoice entry. The handlers pass modes such as test or red invoice to the forms through the
 * shared session state, so they set them before opening. Terminate and a confirmed close both end
 * in m_terminate, which queues the exit.
 */
#include "app/FrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "app/FrmLogin.h"
#include "app/FrmOperator.h"
#include "app/FrmPassword.h"
#include "app/FrmPrtTest.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "platform/Version.h"
#include "declare/ui/DeclareForms.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/RunGuarded.h"
#include "core/ui/UiSeam.h"
#include "device/ui/RegisterDeviceForms.h"
#include "print/PrintSetup.h"
#include "print/ui/PrintForms.h"
#include "batch/ui/FrmBatchInv.h"
#include "issue/ui/IssueForms.h"
#include "masterdata/ui/MasterDataForms.h"
#include "entry/ui/EntryForms.h"
#include "entry/ui/FormIssueEnv.h"
#include "operations/DeskLoginServices.h"
#include "operations/InvoiceUploadFlow.h"
#include "records/ui/RegisterRecordsForms.h"
#include "verify/ui/RegisterVerifyForms.h"
#include "backup/ui/BackupForms.h"
#include "settings/ui/SettingsForms.h"
#include "session/ui/SessionForms.h"
#include "session/ui/SeamSessionUi.h"
#include "operations/LoginState.h"
#include "operations/MainWindowFlow.h"
#include "operations/Operators.h"
#include "taxserver/ui/TaxServerForms.h"
#include "update/ui/FrmUpdateSoft.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::Settings;
using base::platform::CurrentPlatform;
using base::platform::kProgramVersion;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::U;

// The identity timer's period: a verification is trusted this long.
constexpr int kIdentityPeriodMs = 1680000;
// Time between the end of the show handler and the automatic opening of the entry form.
constexpr int kEntryFormDelayMs = 1000;
// Stretch factors rather than pixels. They add up to 950, so the first panel gets 200/950, about
// 21% of the free width. One label is made for each entry, and the code below uses panels up to
// index 4, so the array must keep at least five.
constexpr int kPanelWidths[] = {200, 200, 250, 250, 50};

}  // namespace

// The window works on objects that belong to the services, so these must outlive it. m_own may be
// null; code that needs it tests it first and otherwise goes without, or asks m_login.
TFrm_Main::TFrm_Main(DeskServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_desk(services),
      m_dm(services.Dm()),
      m_state(services.State()),
      m_own(services.Own()),
      m_login(services.Login()) {
  setObjectName("Frm_Main");
  setWindowTitle(U("网络发票开票系统"));
  Timer1 = new QTimer(this);
  Timer1->setInterval(kIdentityPeriodMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setInterval(kEntryFormDelayMs);
  Timer2->setSingleShot(true);
  connect(Timer2, &QTimer::timeout, this, [this] { ui::RunGuarded([this] { Timer2Timer(); }); });

  auto* panel4 = new QWidget(this);
  panel4->setObjectName("Panel4");
  panel4->setAutoFillBackground(true);
  QPalette sky = panel4->palette();
  sky.setColor(QPalette::Window, QColor(135, 206, 235));
  panel4->setPalette(sky);
  Label3 = new QLabel(U("网络发票开票系统"), panel4);
  Label3->setObjectName("Label3");
  QFont big = Label3->font();
  big.setPointSize(24);
  Label3->setFont(big);
  Label3->setAlignment(Qt::AlignCenter);
  Memo1 = new QPlainTextEdit(panel4);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  auto* layout = new QHBoxLayout(panel4);
  layout->addWidget(Memo1);
  layout->addWidget(Label3, 1);
  setCentralWidget(panel4);

  // The services reach back to the window: the forms the collector session
  // opens, the identity timer and the end of the program.
  m_desk.SetIdentityTimer([this](bool isEnabled) {
    // Starting a running QTimer begins its period again, so each enabling gives the full 1680000
    // ms, which is 28 minutes.
    if (isEnabled) {
      Timer1->start();
    } else {
      Timer1->stop();
    }
  });
  m_desk.SetSessionForms([this](SessionForm form) -> std::unique_ptr<QDialog> {
    // The new machine's taxpayer form, without the two changes.
    if (form == SessionForm::UserInfo && HasForm("TFrm_userInfo")) {
      // The menu's N_Rename and N_Read set this flag to true and do not take it back, so it is
      // cleared here before the form is built.
      m_state.window.ShowTaxpayerChange = false;
      return m_forms.at("TFrm_userInfo")();
    }
    // The session's other forms come from the rooms that registered them.
    if (const auto it = m_forms.find(ui::SessionFormName(form)); it != m_forms.end()) return it->second();
    // Null tells the caller that no form is registered under that name.
    return nullptr;
  });
  m_desk.SetTerminate([this] { Terminate(); });
  // Queued: the show handler that ends the program runs before the event
  // loop has started, and an exit asked for then would be lost.
  m_terminate = [this] {
    hide();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  };
  RegisterForms();
  BuildMenus();
  BuildStatusBar();
  FormCreate();
}

TFrm_Main::~TFrm_Main() {
  // The three callbacks capture this window. They are emptied so that the services, which live on,
  // cannot call into a destroyed object.
  m_desk.SetSessionForms({});
  m_desk.SetIdentityTimer({});
  m_desk.SetTerminate({});
}

void TFrm_Main::FormCreate() {
  m_state.window.HideReportPrint = true;
  m_state.window.RestoredRollSetup = false;
  m_state.window.ChangeTradeTypeMode = false;
  m_state.window.RollActivated = true;
}

void TFrm_Main::RegisterForms() {
  RegisterSessionForms(m_forms, RoomServices());
  // The check asks the tax server, so it exists where the window has one.
  if (m_desk.HasTaxServer()) RegisterTaxServerForms(m_forms, RoomServices());
  // The rooms take what their forms work with from one value.
  const FormServices services = RoomServices();
  // An entry is a factory, not a form: each opening builds a new dialog. The services are captured
  // by value because the local ends with this function, while the factories stay in the map.
  m_forms["Tfrm_Operator"] = [services] { return std::unique_ptr<QDialog>(new Tfrm_Operator(services)); };
  m_forms["TFrm_Password"] = [services] { return std::unique_ptr<QDialog>(new TFrm_Password(services)); };
  RegisterMasterDataForms(m_forms, services);
  RegisterEntryForms(m_forms, services);
  RegisterPrintForms(m_forms, services);
  RegisterIssueForms(m_forms, services);
  RegisterBatchForms(m_forms, services);
  RegisterRecordsForms(m_forms, services);
  RegisterVerifyForms(m_forms, services);
  RegisterDeclareForms(m_forms, services);
  RegisterDeviceForms(m_forms, services);
  RegisterUpdateForms(m_forms, services);
  RegisterBackupForms(m_forms, services);
  RegisterSettingsForms(m_forms, services);
}

// Gathers what the forms work with into one value that can be copied freely. Its pointers and
// lambdas still refer to the window and its services, so no copy may be used after those are gone.
FormServices TFrm_Main::RoomServices() {
  FormServices services;
  services.Dm = &m_dm;
  services.State = &m_state;
  services.DataRoot = DataRoot();
  services.BackupRoot = BackupRootDir(DataRoot());
  services.Session = m_desk.Session();
  // Null in these three when the window has no session of its own; a form has to test them before
  // use.
  services.Store = m_own ? &m_own->Store() : nullptr;
  services.SessionBoxes = m_own ? &m_own->Boxes() : nullptr;
  services.Backup = m_own ? &m_own->Backup() : nullptr;
  services.Business = &Business();
  services.Uploader = &m_desk.Uploader();
  services.Clock = &m_desk.Clock();
  services.Update = &m_desk.Update();
  services.UpdateCalls = m_desk.UpdateCalls();
  services.DeclareLink = &m_desk.DeclareLink();
  services.CollectionServer = &m_desk.CollectionServer();
  // The answer 0 means success, as the handlers below test it; they take over the trade type only
  // then.
  services.ReadTradeType = [this](uint8_t& tradeType) { return m_login.ReadTradeType(tradeType); };
  services.LoadUserMacInfo = [this] {
    // Without a session of its own the window cannot load anything, so the answer is whether the
    // information is already there.
    return m_own ? m_own->Session().LoadUserMacInfo() : m_state.taxpayer.UserInfoLoaded;
  };
  services.GetConnType = [](uint8_t& type) { return GetConnType(type); };
  services.EndProgram = [this] { Terminate(); };
  services.HasForm = [this](const std::string& name) { return HasForm(name); };
  // The caller owns the new dialog and has to show it; an unknown name gives null.
  services.MakeForm = [this](const std::string& name) -> std::unique_ptr<QDialog> {
    const auto it = m_forms.find(name);
    if (it == m_forms.end()) return nullptr;
    return it->second();
  };
  services.OpenForm = [this](const std::string& name) {
    // The answer tells only whether the form exists, not how the operator closed it.
    if (!HasForm(name)) return false;
    OpenForm(name.c_str());
    return true;
  };
  // After the roll form the trade type may have changed: the entry form of
  // the new one opens once the asking form has closed.
  services.OpenEntryForm = [this] { QTimer::singleShot(0, this, [this] { N_InvoiceClick(); }); };
  return services;
}

void TFrm_Main::N_ReportTaxClick() { OpenForm("TFrm_ReportTax"); }

void TFrm_Main::N_CheckCardClick() {
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    ui::ShowMessage(base::text::Gbk("串口尚未初始化或未联机，请先打开串口！"), ui::Buttons::Ok, ui::DefaultCaption(),
                    ui::Icon::Warning);
    return;
  }
  OpenForm("TFrm_CheckCard");
}

void TFrm_Main::N11Click() {
  UpgradeMenuClick(m_state, [this] { OpenForm("TFrm_UpdateSoft"); });
}

bool TFrm_Main::ShowPostLoginNotice() {
  // The new dialog is given this local object. That is enough because ShowFormModal returns only
  // after the dialog has ended.
  NoticeServices services = m_desk.MakeNoticeServices();
  ui::ShowFormModal(
      [&]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_PrtTest>(RoomServices(), services); });
  // The notice asks for the end of the program through the session.
  return m_state.window.ProgramEndRequested;
}

bool TFrm_Main::HasForm(std::string_view name) const { return m_forms.find(name) != m_forms.end(); }

// Works in three steps: create menus and items from the table, bind the items that have a handler
// of their own, and let the remaining ones open their form. The items end up in m_items by name,
// where ApplyOperatorRights finds them again.
void TFrm_Main::BuildMenus() {
  std::map<std::string, QMenu*, std::less<>> menus;
  for (const MenuEntry& entry : MainMenuEntries()) {
    if (std::string_view(entry.parent).empty()) {
      QMenu* menu = menuBar()->addMenu(U(entry.caption));
      menu->setObjectName(entry.name);
      menu->menuAction()->setObjectName(entry.name);
      menus[entry.name] = menu;
      m_items[entry.name] = menu->menuAction();
      continue;
    }
    // A parent has to stand before its items in the table and be a top-level menu, because at()
    // throws for a name not in menus yet.
    QAction* action = menus.at(entry.parent)->addAction(U(entry.caption));
    action->setObjectName(entry.name);
    action->setVisible(entry.visibility != MenuVisibility::Hidden);
    m_items[entry.name] = action;
  }
  auto on = [this](const char* name, void (TFrm_Main::*handler)()) {
    // Recorded so that the loop below passes over this item; with two connections one click would
    // run the handler and open the form as well.
    m_handled.insert(name);
    connect(m_items.at(name), &QAction::triggered, this,
            [this, handler] { ui::RunGuarded([this, handler] { (this->*handler)(); }); });
  };
  on("N_Right", &TFrm_Main::N_RightClick);
  on("N_ChagePass", &TFrm_Main::N_ChagePassClick);
  on("N_Exit", &TFrm_Main::N_ExitClick);
  on("N_Help", &TFrm_Main::N_HelpClick);
  on("N_Invoice", &TFrm_Main::N_InvoiceClick);
  on("N_PrinTest", &TFrm_Main::N_PrinTestClick);
  on("N_RetInv", &TFrm_Main::N_RetInvClick);
  on("N_ResInv", &TFrm_Main::N_ResInvClick);
  on("N8", &TFrm_Main::N8Click);
  on("N_HandOutInv", &TFrm_Main::N_HandOutInvClick);
  on("N13", &TFrm_Main::N13Click);
  on("N_InvDTL", &TFrm_Main::N_InvDTLClick);
  on("N_CheckCard", &TFrm_Main::N_CheckCardClick);
  on("N11", &TFrm_Main::N11Click);
  on("N_SetNet", &TFrm_Main::N_SetNetClick);
  on("N14", &TFrm_Main::N14Click);
  // The other items only open their form; a few set a mode for it first.
  const std::map<std::string_view, std::function<void()>> before = {
      {"N_Rename", [this] { m_state.window.ShowTaxpayerChange = true; }},
      {"N_Read", [this] { m_state.window.ShowTaxpayerChange = true; }},
      {"N_InitMac", [this] { m_state.window.HidImportPending = false; }},
  };
  // ... and a few set it back once the form has closed.
  const std::map<std::string_view, std::function<void()>> after = {
      {"N_InitMac", [this] { m_state.window.HidImportPending = false; }},
  };
  for (const MenuEntry& entry : MainMenuEntries()) {
    const std::string_view form = entry.form;
    // Items without a form and without a handler get no connection, and choosing them does
    // nothing.
    if (form.empty() || m_handled.count(entry.name)) continue;
    std::function<void()> prepare;
    if (const auto it = before.find(entry.name); it != before.end()) prepare = it->second;
    std::function<void()> finish;
    if (const auto it = after.find(entry.name); it != after.end()) finish = it->second;
    // prepare and finish are copied because the two maps end with this function. form is only a
    // view, so the text in the menu table has to live as long as the window.
    connect(m_items.at(entry.name), &QAction::triggered, this, [this, form, prepare, finish] {
      ui::RunGuarded([&] {
        if (prepare) prepare();
        OpenForm(std::string(form).c_str());
        // OpenForm returns after the modal form has closed, so this step comes after the
        // operator's work in it.
        if (finish) finish();
      });
    });
  }
  // Until the login has run, nothing of the menu can be used.
  for (auto& [name, action] : m_items) action->setEnabled(false);
}

void TFrm_Main::BuildStatusBar() {
  // The widths share out the bar as stretches: on a narrow screen a panel
  // keeps its text's width and none is cut.
  for (int width : kPanelWidths) {
    auto* panel = new QLabel(statusBar());
    statusBar()->addWidget(panel, width);
    m_panels.push_back(panel);
  }
}

QAction* TFrm_Main::MenuItem(const std::string& name) const {
  const auto it = m_items.find(name);
  return it == m_items.end() ? nullptr : it->second;
}

void TFrm_Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Showing the window again must not bring up the login a second time.
  if (!m_shown.IsFirst()) return;
  ui::RunGuarded([this] { FormShow(); });
}

// The order matters: the login fills the session values that the status bar, the trade type and
// the rights are then taken from. A failed or cancelled login leaves before any of this.
void TFrm_Main::FormShow() {
  ui::BusyCursor busy;
  Settings settings(DataRoot());
  // Runs on every way out of the show handler.
  struct Finish {
    TFrm_Main* self;
    ~Finish() {
      // Terminate has already stopped the timer and set m_isEnding; starting it again here would
      // undo that.
      if (!self->m_isEnding) self->Timer1->start();
    }
  } finish{this};

  // The print and entry settings, read once when the window shows; the print
  // setup's OK changes them for the running program afterwards.
  CacheStartupPrintSettings(m_state, DataRoot());

  bool isProgramEnding = false;
  // The answer is dropped on purpose: this clears what an earlier login left, so the call after
  // the dialog speaks of this login only.
  m_desk.TakeSettledDuringLogin();
  const bool isLoggedIn = ui::ShowFormModal([&]() -> std::unique_ptr<QDialog> {
    auto form = std::make_unique<TFrm_UserLogin>(RoomServices(), m_login);
    // The flag lives outside the dialog, which may be destroyed by the time the result is looked
    // at.
    form->OnProgramEnding = [&isProgramEnding] { isProgramEnding = true; };
    form->ShowNotice = [this] { return ShowPostLoginNotice(); };
    if (HasForm("TFrm_CommSet")) form->MakeCommSetForm = m_forms.at("TFrm_CommSet");
    return form;
  });
  // Three ways to end here: the login was not accepted, the sequence or the notice asked for the
  // end, or Terminate was already called while the dialog was open.
  if (!isLoggedIn || isProgramEnding || m_isEnding) {
    Terminate();
    return;
  }
  // An invoice a press left in doubt is settled before anything else runs
  // on this collector, once a login: a record the login's own storing or
  // upload settled already has told what became of it (a record that could
  // not be closed is told once, and the next press settles it).
  if (m_own && !m_desk.TakeSettledDuringLogin()) {
    SettlePendingIssueAtLogin(m_dm, m_own->Session(), m_own->Store(), m_own->Boxes(), DataRoot(), m_desk.Uploader());
  }

  if (const std::string limit = FenToYuanText(m_state.taxpayer.CurrUserMacTime.InvMoney); !limit.empty()) {
    StatusPanel(2)->setText(U("单张发票限额：") + QString::fromStdString(limit) + U("元"));
  }
  StatusPanel(3)->setText(ui::GbkToQString(m_state.window.StatusBarText));
  // Only the first four characters of the collector's version are shown; a shorter or empty one is
  // taken as it is.
  StatusPanel(4)->setText(U("开票软件版本：") + U(kProgramVersion) + U("； 采集器版本：") +
                          QString::fromStdString(m_state.taxpayer.CollectorVersion.substr(0, 4)));
  Memo1->setFixedWidth(0);
  Memo1->setVisible(false);
  m_state.server.IdentityChecked = false;
  m_state.invoice.VoidPreviewMode = false;
  m_state.taxpayer.ProductNoWidth = 6;
  m_state.invoice.RegionTitle = base::text::Gbk("Zelmaro省");
  if (std::string isMultiUser; m_desk.FindSystemParam("IsMultiUser", isMultiUser)) {
    // Only the exact text "1" turns the mode on. A parameter that is not found leaves the mode as
    // it was.
    m_state.window.MultiUserMode = isMultiUser == "1";
  }
  if (m_state.taxpayer.ReaderLinked && !m_state.invoice.TestInvoiceMode) {
    StatusPanel(0)->setText(U("当前日期：") +
                            QString::fromStdString(ShortDateText(m_state.taxpayer.CurrUserMacTime.MacTime)));
  }
  if (m_own) {
    // The trade type decides the printer: a roll printer for the roll trade
    // types, with its paper kind.
    if (m_state.invoice.TestInvoiceMode || m_state.taxpayer.ReaderLinked) m_own->Session().SaveTradeType();
  } else {
    // Without a session of its own the window asks m_login and keeps the answer both in the
    // session values and in the settings. A failed read leaves both as they were.
    uint8_t tradeType = 0;
    if (m_login.ReadTradeType(tradeType) == 0) {
      m_state.taxpayer.CurTradeType = tradeType;
      settings.Write(settings::kTradeType, tradeType);
    }
  }
  m_desk.OpenWindowTables();
  // Has to follow the trade type, because the menu states depend on it. This also ends the
  // disabled state BuildMenus left the items in.
  ApplyOperatorRights();
  m_state.invoice.OnlineIssue = true;
  // The timer fires from the event loop, after this handler has returned, so the entry form opens
  // over a finished window.
  Timer2->start();
}

// Reads the operator's row again on each call, so changed rights apply without a new login. An
// operator who is not found gets default-constructed rights.
void TFrm_Main::ApplyOperatorRights() {
  OperatorStore operators(m_dm);
  OperatorStore::Row row;
  const OperatorRights rights = operators.FindByName(m_state.window.CurOperatorName, row)
                                    ? ParseOperatorRight(row.OperatorRight)
                                    : OperatorRights{};
  const auto states = MenuStates({rights, m_state.invoice.TestInvoiceMode, m_state.taxpayer.CurTradeType,
                                  [this](std::string_view form) { return HasForm(form); }});
  for (const auto& [name, state] : states) {
    QAction* action = MenuItem(name);
    // The computed states may name an item the menu does not have; it is passed over.
    if (!action) continue;
    action->setEnabled(state.isEnabled);
    action->setVisible(state.isVisible);
  }
}

// Only drops the mark that the identity was checked; no new check starts from here.
void TFrm_Main::Timer1Timer() { m_state.server.IdentityChecked = false; }

void TFrm_Main::Timer2Timer() {
  m_state.window.MainFormWidth = width();
  m_state.window.MainFormHeight = height();
  // Triggering the action, rather than calling the handler, respects the rights: for an operator
  // whose item is disabled nothing opens. It also takes the guarded path of a menu click.
  if (QAction* invoice = MenuItem("N_Invoice"); invoice && invoice->isEnabled()) invoice->trigger();
}

// Serves the menu, the start timer, the services' OpenEntryForm and the test print. Test mode
// skips the taxpayer and tax item load, the roll check and the saving of the trade type, but the
// trade type is still read, since it decides which form opens.
void TFrm_Main::N_InvoiceClick() {
  auto box = [](const std::string& text) {
    ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  };
  if (!m_state.invoice.TestInvoiceMode &&
      !LoadUserInfoAndTaxItems(m_dm, m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked, box))
    return;
  // Comes before the trade type is read, because the roll form this may open can change it.
  EnsureRollInUse();
  uint8_t tradeType = 0;
  if (m_login.ReadTradeType(tradeType) != 0) return;
  m_state.taxpayer.CurTradeType = tradeType;
  if (!m_state.invoice.TestInvoiceMode && m_own) m_own->Session().SaveTradeType();
  // N_RetInvClick opens the same entry forms with this flag on; an ordinary invoice has to start
  // with it off.
  m_state.invoice.RedInvoiceMode = false;
  const char* form = TradeTypeProfileOf(tradeType).entryForm;
  // A trade type whose profile names no entry form cannot be invoiced, so the operator is sent to
  // the settings.
  if (form == nullptr) {
    box(base::text::Gbk("尚未正确设置开票行业，请先设置！"));
    return;
  }
  OpenForm(form);
}

// A true answer from LoadCurInvNo means a roll is in use and nothing opens. The session is asked
// last, so neither a test print nor a window without its own session reaches that call.
void TFrm_Main::EnsureRollInUse() {
  // The roll form rebuilds the roll table from the collector; issuing goes
  // on after it whatever it answered.
  if (m_state.invoice.TestInvoiceMode || !m_own || m_own->Session().LoadCurInvNo()) return;
  m_state.window.RestoredRollSetup = false;
  OpenForm("TFrm_Invoice");
}

void TFrm_Main::OpenForm(const char* name) {
  const auto it = m_forms.find(name);
  // An unregistered name is passed over silently, so a menu item may name a form this window does
  // not have.
  if (it == m_forms.end()) return;
  ui::ShowFormModal(it->second);
}

void TFrm_Main::N_PrinTestClick() {
  // Set before the calls below, since N_InvoiceClick branches on it, and taken back after them.
  // The entry form is modal, so the mode covers its whole run.
  m_state.invoice.TestInvoiceMode = true;
  if (m_own) m_own->Session().SaveTradeType();
  m_state.invoice.CurInvCode = kTestInvoiceCode;
  // Emptied first so that a number left from earlier invoices cannot pass for the test number. If
  // none can be produced, the operator is warned and the form still opens.
  m_state.invoice.CurInvNo.clear();
  if (!GetTestInvNo(Settings(DataRoot()), m_state.invoice.CurInvNo)) {
    ui::ShowMessage(base::text::Gbk("打印测试页发票号产生有误，请手工修改用户文件！"), ui::Buttons::Ok,
                    ui::DefaultCaption(), ui::Icon::Warning);
  }
  N_InvoiceClick();
  m_state.invoice.TestInvoiceMode = false;
}

// Looks the right up in the database at the moment of use, not from the menu's state. An operator
// who is not found has no right.
bool TFrm_Main::HasInvoiceRight() {
  OperatorStore operators(m_dm);
  OperatorStore::Row row;
  return operators.FindByName(m_state.window.CurOperatorName, row) && ParseOperatorRight(row.OperatorRight).invoices;
}

void TFrm_Main::N_RetInvClick() {
  if (!HasInvoiceRight()) return;
  auto box = [](const std::string& text) {
    ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  };
  if (!m_state.invoice.TestInvoiceMode &&
      !LoadUserInfoAndTaxItems(m_dm, m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked, box))
    return;
  EnsureRollInUse();
  if (m_own) {
    // The trade type is read straight into the session value, and a failed read stops here.
    // Without a session of its own the window goes on with the value read last.
    if (!m_state.invoice.TestInvoiceMode && m_own->Session().ReadTradeType(m_state.taxpayer.CurTradeType) != 0) return;
    m_own->Session().SaveTradeType();
  }
  const char* form = TradeTypeProfileOf(m_state.taxpayer.CurTradeType).entryForm;
  if (form == nullptr) {
    box(base::text::Gbk("尚未正确设置采集器开票行业，请先设置！"));
    return;
  }
  // The entry form is the same as for an ordinary invoice; this flag makes the difference. It is
  // on only while the modal form runs, so later forms do not start in red mode.
  m_state.invoice.RedInvoiceMode = true;
  OpenForm(form);
  m_state.invoice.RedInvoiceMode = false;
}

void TFrm_Main::N_ResInvClick() {
  if (!HasInvoiceRight()) return;
  auto box = [](const std::string& text) {
    ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  };
  // Unlike the two invoice handlers above, this one loads the taxpayer and tax items in test mode
  // too.
  if (!LoadUserInfoAndTaxItems(m_dm, m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked, box)) return;
  // The collector's information is loaded only when the session does not have it yet. Not loaded
  // and no session of its own, or a failed load, ends the command.
  if (!m_state.taxpayer.UserInfoLoaded && !(m_own && m_own->Session().LoadUserMacInfo())) return;
  OpenForm("TFrm_FeiPiao");
}

void TFrm_Main::N8Click() {
  // The same condition as for voiding, except that test mode goes on without the information.
  if (!m_state.invoice.TestInvoiceMode && !m_state.taxpayer.UserInfoLoaded &&
      !(m_own && m_own->Session().LoadUserMacInfo()))
    return;
  if (m_own) {
    if (!m_state.invoice.TestInvoiceMode && m_own->Session().ReadTradeType(m_state.taxpayer.CurTradeType) != 0) return;
    m_own->Session().SaveTradeType();
  }
  m_state.invoice.RedInvoiceMode = false;
  OpenForm("TFrm_BatchInv");
}

void TFrm_Main::N_HandOutInvClick() {
  m_state.window.RestoredRollSetup = false;
  OpenForm("TFrm_Invoice");
}

void TFrm_Main::N13Click() {
  // Has to be set before the call, because the roll form opens and closes inside it. The flag is
  // what sets this command apart from N_HandOutInv.
  m_state.window.ChangeTradeTypeMode = true;
  N_HandOutInvClick();
}

void TFrm_Main::N_InvDTLClick() {
  // The records list by the trade type the collector holds now.
  uint8_t tradeType = 0;
  if (m_login.ReadTradeType(tradeType) != 0) return;
  m_state.taxpayer.CurTradeType = tradeType;
  OpenForm("TFrm_RecordDTL");
}

void TFrm_Main::N_RightClick() { OpenForm("Tfrm_Operator"); }

// Bound to no menu item, button or shortcut.
void TFrm_Main::N_TaxDateClick() { OpenForm("Tfrm_TaxDate"); }
void TFrm_Main::BtnTestClick() { OpenForm("TFrm_TempTest"); }
void TFrm_Main::N_ChagePassClick() { OpenForm("TFrm_Password"); }

void TFrm_Main::N_HelpClick() {
  // Without its file the command would do nothing at all: the operator is
  // told what is missing instead.
  const std::string helpFile = CurrentPlatform().ExecutableDir() + "help_Help.exe";
  // With an error_code the test returns false instead of throwing when the path cannot be
  // examined, so that case gets the same message as a missing file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(helpFile, ec)) {
    ui::ShowMessage(base::text::Gbk("没有找到帮助文件 " + helpFile + "，无法打开帮助。"), ui::Buttons::Ok,
                    ui::DefaultCaption(), ui::Icon::Warning);
    return;
  }
  // The help runs as a process of its own and may stay open after this program ends. False means
  // only that it could not be started.
  if (!QProcess::startDetached(QString::fromStdString(helpFile), {})) {
    ui::ShowMessage(base::text::Gbk("帮助文件 " + helpFile + " 无法打开。"), ui::Buttons::Ok, ui::DefaultCaption(),
                    ui::Icon::Warning);
  }
}

void TFrm_Main::N_SetNetClick() {
  // HasForm comes first because at() throws for a missing name. The command runs only when the
  // dialog was confirmed, while the menu is refreshed either way.
  if (HasForm("TFrm_SetNet") && ui::ShowFormModal(m_forms.at("TFrm_SetNet"))) RunSetNetCommand(m_state);
  ApplyOperatorRights();
}

void TFrm_Main::N14Click() {
  OpenForm("TFrm_IniPort");
  // The date is written again however the form was closed, from the time the session holds for the
  // collector at that moment.
  StatusPanel(0)->setText(U("当前日期：") + QString::fromStdString(ShortDateText(m_state.taxpayer.CollectorDateTime)));
}

bool TFrm_Main::FormCloseQuery() { return ui::ConfirmBox(base::text::Gbk("确认要退出本系统吗？？？")); }

// Runs once, on a confirmed close. The tables opened at the end of the show handler are closed
// before the backup, which needs a session of its own.
void TFrm_Main::FormClose() {
  m_desk.CloseWindowTables();
  if (m_own) m_own->Backup().BackupMacInfo(nullptr);
}

void TFrm_Main::closeEvent(QCloseEvent* event) {
  // After Terminate or an earlier confirmed close the question is not asked again.
  if (m_isEnding || m_isClosed) {
    event->accept();
    return;
  }
  // Starts as false, so the window stays open if the question ends without an answer.
  bool isConfirmed = false;
  ui::RunGuarded([&] { isConfirmed = FormCloseQuery(); });
  if (!isConfirmed) {
    event->ignore();
    return;
  }
  // Set before FormClose, so that another close event arriving during it does not run it a second
  // time.
  m_isClosed = true;
  ui::RunGuarded([this] { FormClose(); });
  Timer1->stop();
  Timer2->stop();
  event->accept();
  m_terminate();
}

void TFrm_Main::Terminate() {
  // Set first: closeEvent then accepts without asking, and the show handler does not start the
  // identity timer again. FormClose is not run on this way out.
  m_isEnding = true;
  Timer1->stop();
  // Stopped before the database closes; a late tick would open the entry form on a closed
  // database.
  Timer2->stop();
  m_desk.CloseDatabase();
  m_terminate();
}

}  // namespace desk
