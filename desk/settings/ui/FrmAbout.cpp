/*
 * Shows program, collector, system and taxpayer details, with two addresses that open on a double
 * click. The constructor builds the widgets and calls FormCreate for the values available without
 * the collector. The first show event runs FormShow, which fills in missing addresses and then
 * asks the collector for its version. The address fields and the collector version go through the
 * shared SessionState, so what this form fetches stays there after it closes.
 */
#include "settings/ui/FrmAbout.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "platform/Version.h"
#include "core/ui/QtGbk.h"
#include "settings/SettingsFlow.h"

using base::platform::kProgramVersion;

namespace desk {

namespace {

using ui::U;

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Dm and State are dereferenced here and kept as references, so both must be non-null and outlive
// the dialog.
TFrm_About::TFrm_About(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_dm(*services.Dm), m_state(*services.State) {
  setObjectName("TFrm_About");
  setWindowTitle(U("关于..."));
  // White text on a dark blue ground.
  setStyleSheet("QDialog { background-color: #1c3d6e; } QLabel { color: white; }");
  auto* title = NamedLabel(U("网络发票开票系统"), "Label6", this);
  QFont big = title->font();
  big.setPointSize(16);
  big.setBold(true);
  title->setFont(big);
  lbVersion = NamedLabel(QString(), "lbVersion", this);
  lbMacVer = NamedLabel("1.00", "lbMacVer", this);
  lbMacNo = NamedLabel("1", "lbMacNo", this);
  lbCompName = NamedLabel(QString(), "lbCompName", this);
  OS = NamedLabel(QString(), "OS", this);
  PhysMem = NamedLabel(QString(), "PhysMem", this);
  OS->setWordWrap(true);
  lbTel = NamedLabel(U("服务电话：请联系主管税务机关公布的服务热线"), "lbTel", this);
  FlatEdit1 = new AddressEdit(this);
  FlatEdit1->setObjectName("FlatEdit1");
  FlatEdit2 = new AddressEdit(this);
  FlatEdit2->setObjectName("FlatEdit2");
  Button1 = new QPushButton(U("确定(&O)"), this);
  Button1->setObjectName("Button1");

  auto* grid = new QGridLayout;
  int row = 0;
  // Caption and value share a row because row advances only in the second addWidget call; swapping
  // the two calls would put them on different rows.
  auto add = [&](const char* caption, const char* name, QWidget* value) {
    grid->addWidget(NamedLabel(U(caption), name, this), row, 0);
    grid->addWidget(value, row++, 1);
  };
  add("开票系统版本号", "Label1", lbVersion);
  add("采集器程序版本号", "Label8", lbMacVer);
  add("采集器机器号", "Label9", lbMacNo);
  add("此软件使用权属于：", "Label7", lbCompName);
  add("OS Version： ", "Label2", OS);
  add("Memory Available：", "Label5", PhysMem);
  grid->addWidget(NamedLabel(U("手动下载开票软件，请在以下地址栏上双击鼠标左键..."), "Label11", this), row++, 0, 1, 2);
  add("升级包：", "Label3", FlatEdit1);
  add("安装程序： ", "Label10", FlatEdit2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addLayout(grid);
  layout->addWidget(lbTel);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  setFixedSize(520, 360);

  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // The address is read from the session at the moment of the double click, not when connecting,
  // because FormShow may fill it in after the constructor has finished.
  connect(FlatEdit1, &AddressEdit::doubleClicked, this, [this] { OpenAddress(m_state.server.UrlCodeRar); });
  connect(FlatEdit2, &AddressEdit::doubleClicked, this, [this] { OpenAddress(m_state.server.UrlInstallRar); });
  FormCreate();
}

// Called last in the constructor, since it writes to labels that must already exist.
void TFrm_About::FormCreate() {
  OS->setText(QString::fromStdString(SystemOsText()));
  PhysMem->setText(QString::fromStdString(PhysMemText(SystemMemoryKb())));
  lbCompName->setText(ui::GbkToQString(TaxpayerNameText(m_dm)));
}

void TFrm_About::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the dialog becomes visible again; this test keeps those from
  // repeating the collector exchange.
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TFrm_About::FormShow() {
  TaxServerSession& server = m_state.server;
  // Before the update check of this session has run: the addresses of the
  // session's (or the settings') server.
  if (server.UrlCodeRar.empty()) FillUpdateAddresses(m_dm, server);
  FlatEdit1->setText(QString::fromStdString(server.UrlCodeRar));
  FlatEdit2->setText(QString::fromStdString(server.UrlInstallRar));
  lbVersion->setText(U(kProgramVersion));
  std::string version;
  const int status = m_collector.GetSoftVerQuickly(version);
  // Without an answer the labels keep the constructor's "1.00" and "1", and the session keeps its
  // earlier collector version.
  if (status != 0) return;
  m_state.taxpayer.CollectorVersion = version;
  // Each text is set only if the version is long enough for it: "1053" gives "10.5.3" here but has
  // no fifth character, so the machine number label stays as it was.
  if (const std::string mac = MacVerText(version); !mac.empty()) lbMacVer->setText(QString::fromStdString(mac));
  if (const std::string no = MacNoText(version); !no.empty()) lbMacNo->setText(QString::fromStdString(no));
}

}  // namespace desk
