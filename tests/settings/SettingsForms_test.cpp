// The dialogs as the operator meets them: what they show when they open and
// what their buttons do, and the grid export read back as a workbook.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QStandardItemModel>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui/QtGbk.h"
#include "SettingsFixture.h"
#include "SimDevice.h"
#include "core/ui/UiSeam.h"
#include "data/dmMain.h"
#include "batch/SheetFiles.h"
#include "settings/ui/FrmAbout.h"
#include "settings/ui/GridExport.h"
#include "settings/ui/LinkDialogs.h"

namespace {

using desk::ui::U;

// Lets the data module run without a window: questions are declined and warnings dropped, so a
// test cannot hang on a box nobody closes.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

class SettingsFormsTest : public k7test::SettingsFixture {
 protected:
  void SetUp() override {
    // Must come first: it gives COM12 its device, which InitReader(12) needs below.
    k7test::SettingsFixture::SetUp();
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
    // The forms' own exchanges open the port of the settings.
    ASSERT_TRUE(InitReader(12));
    // Closed again so that the forms find the port free when they open it.
    CloseReader();
  }
  // The settings forms' services: the test's data module and session values.
  desk::FormServices Services() {
    desk::FormServices services;
    // The forms get plain addresses. The fixture's members outlive a form created in a test body,
    // so these stay valid while the form exists.
    services.Dm = &m_dm;
    services.State = &m_state;
    return services;
  }
  NoPrompts m_prompts;
  // Takes m_prompts, so it has to be declared after it. The inherited members, the data root among
  // them, already exist when ProgramDir() is called.
  desk::TDm_Tax m_dm{base::platform::ProgramDir(), m_prompts};
};

TEST_F(SettingsFormsTest, CommSetNeverDetectedShowsHidWithThePortBoxDisabled) {
  desk::TFrm_CommSet form(Services());
  form.show();
  EXPECT_TRUE(form.rbHid->isChecked());
  EXPECT_FALSE(form.CbPort->isEnabled());
  EXPECT_TRUE(form.FlatEdit1->text().endsWith("code.rar")) << form.FlatEdit1->text().toStdString();
  // Switching to the serial link must enable the box at once, without opening the form again.
  form.rbCom->setChecked(true);
  EXPECT_TRUE(form.CbPort->isEnabled());
  // A chosen port that answers: stored, linked, closed.
  form.CbPort->addItem("COM12");
  // In a box that cannot be edited, this picks an existing item and ignores unknown text, which is
  // why the item is added first.
  form.CbPort->setCurrentText("COM12");
  // Calls the button's handler directly, so no event loop is needed and the outcome can be read
  // from result() straight away.
  form.btnOKClick();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(m_settings.Read(base::config::settings::kCommType), 0);
  EXPECT_EQ(m_settings.Read(base::config::settings::kCommPort), "12");
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
}

// The collector answers on a pseudo-terminal named by K7_COM12: both port
// lists were empty on a machine without USB adapters.
TEST_F(SettingsFormsTest, PortListsOfferTheCollectorsPseudoTerminal) {
  // Both values have to be stored before the forms open, because that is when they choose their
  // port.
  m_settings.Write(base::config::settings::kCommType, 0);
  m_settings.Write(base::config::settings::kCommPort, std::string("12"));
  desk::TFrm_CommSet commSet(Services());
  commSet.show();
  EXPECT_NE(commSet.CbPort->findText("COM12"), -1);
  EXPECT_EQ(commSet.CbPort->currentText(), "COM12");
  desk::TFrm_IniPort iniPort(Services());
  iniPort.show();
  EXPECT_EQ(iniPort.CbPort->currentText(), "COM12");
}

TEST_F(SettingsFormsTest, SetNetShowsTheCollectorsTypeAndRefusesOkWithoutAChoice) {
  desk::ui::ScriptedUi script;
  // Answers the message box that the OK click without a choice brings up further down.
  script.QueueAnswer(desk::ui::Answer::Ok);
  desk::TFrm_SetNet form(Services());
  form.show();
  // The collector reports 1 ("联通3G"): item "网络" is chosen.
  EXPECT_TRUE(form.rbNet->isChecked());
  EXPECT_EQ(form.Label3->text(), U("系统设定的网络是: 联通3G"));
  EXPECT_EQ(m_state.taxpayer.NetConnType, 1);

  // Changes the device behind the first form's back to a type that has no item, so the next form
  // opens with nothing chosen.
  m_collector.State()->connType = 9;
  desk::TFrm_SetNet odd(Services());
  odd.show();
  EXPECT_EQ(odd.ItemIndex(), -1);
  EXPECT_EQ(odd.Label3->text(), U("系统设定的网络是: 有异常"));
  odd.btnOkClick();
  // The refused click must leave the dialog unaccepted. The same form is then used again with a
  // choice, which shows that the refusal did not lock it.
  EXPECT_NE(odd.result(), int(QDialog::Accepted));
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "请选择网络类型！");
  odd.rbSpare->setChecked(true);
  odd.btnOkClick();
  EXPECT_EQ(odd.result(), int(QDialog::Accepted));
  EXPECT_EQ(m_state.taxpayer.NetConnType, 3);
}

TEST_F(SettingsFormsTest, TimeConfirmationWithoutADateShowsOnlyTheTimeMovedUp) {
  desk::TFrm_Time form;
  // A date made of blanks counts as no date: the label is hidden and the time moves up to y 55.
  form.setProperty("SetClockDate", QByteArray("  "));
  form.setProperty("SetClockTime", QByteArray("10:30:00"));
  form.show();
  EXPECT_FALSE(form.lbDate->isVisible());
  EXPECT_EQ(form.lbTime->y(), 55);
  EXPECT_EQ(form.lbTime->text(), "10:30:00");

  desk::TFrm_Time dated;
  dated.setProperty("SetClockDate", QByteArray(base::text::Gbk("2026年12月16日").c_str()));
  // The time comes as a QString here and as a QByteArray above; the form has to take both. The
  // date is handed over as GBK bytes and must be shown decoded.
  dated.setProperty("SetClockTime", QString("10:30:00"));
  dated.show();
  EXPECT_TRUE(dated.lbDate->isVisible());
  EXPECT_EQ(dated.lbDate->text(), U("2026年12月16日"));
  EXPECT_GT(dated.lbTime->y(), 55);
}

TEST_F(SettingsFormsTest, AboutBoxShowsFirmwareVersionMachineNumberAndTaxpayer) {
  // The name is stored as GBK, so the form has to decode it before the comparison with U() can
  // hold.
  m_dm.ADOConnect().Exec("INSERT INTO sys_UserInfo (Comp_Name) VALUES (?)",
                         {base::text::Gbk("北河市某某餐饮有限公司")});
  const struct {
    const char* version;
    const char* shown;
  } cases[] = {{"1053", "10.5.3"}, {"0531", "5.3.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    m_collector.State()->softVersion = c.version;
    // A new form for each version, because the device is asked when the form opens.
    desk::TFrm_About about(Services());
    about.show();
    EXPECT_EQ(about.lbMacVer->text().toStdString(), c.shown);
    // Nothing else in this test fills CollectorVersion, so the expected value exists only after
    // show(). Characters 0 to 3 are the version and the sixteen after them the machine number.
    EXPECT_EQ(about.lbMacNo->text().toStdString(), m_state.taxpayer.CollectorVersion.substr(4, 16));
    EXPECT_EQ(about.lbMacNo->text().size(), 16);
    EXPECT_EQ(about.lbVersion->text(), "4.18");
    EXPECT_EQ(about.lbCompName->text(), U("北河市某某餐饮有限公司"));
    EXPECT_TRUE(about.PhysMem->text().endsWith(" KB"));
    EXPECT_FALSE(about.OS->text().isEmpty());
    EXPECT_TRUE(about.FlatEdit2->text().endsWith("install.rar"));
  }
}

TEST_F(SettingsFormsTest, AboutBoxKeepsDesignTextsWhenTheCollectorRefusesTheVersion) {
  k7sim::Script refuse;
  // Refuses just this one command. The labels then keep the texts they were designed with instead
  // of going blank.
  refuse.cmd = 0x4A;
  refuse.reply = k7sim::Reply::Er(0x00FF0000);
  m_collector.Push(refuse);
  desk::TFrm_About about(Services());
  about.show();
  EXPECT_EQ(about.lbMacVer->text(), "1.00");
  EXPECT_EQ(about.lbMacNo->text(), "1");
}

TEST_F(SettingsFormsTest, GridExportReplacesTheFileAndReadsBackAsTheGrid) {
  QStandardItemModel grid(0, 3);
  grid.setHorizontalHeaderLabels({U("部门编号"), U("部门名称"), U("金额")});
  const struct {
    const char* no;
    const char* name;
    double money;
  } rows[] = {{"001", "餐饮部", 150.25}, {"002", "客房部", 0}, {"010", "咨询,服务 \"甲\"", 12345678.5}};
  for (const auto& r : rows) {
    auto* money = new QStandardItem;
    // Stored as a double, not as text, so that the export can write a number cell; the 0 in the
    // second row must become one too.
    money->setData(r.money, Qt::DisplayRole);
    grid.appendRow({new QStandardItem(U(r.no)), new QStandardItem(U(r.name)), money});
  }
  const std::string file = (m_dir.Path() / "dept.xlsx").string();
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the export has to replace it.
  std::ofstream(file) << "an older export that is no workbook";
  desk::ui::ScriptedUi script;
  // The export opens a print preview. Rejecting it closes that form, and the export must still
  // report success.
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  std::string error;
  ASSERT_TRUE(desk::ExportGridToExcel(file, grid, error)) << error;
  EXPECT_EQ(script.FormsShown(), std::vector<std::string>{"GridPrintPreview"});

  desk::SheetRows sheet;
  ASSERT_EQ(desk::ReadFirstSheet(file, sheet), desk::SheetReadResult::Ok);
  // One heading row and three data rows.
  ASSERT_EQ(sheet.size(), 4u);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(base::text::GbkToUtf8(sheet[0][c].Text), grid.headerData(c, Qt::Horizontal).toString().toStdString());
  }
  for (size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(sheet[r + 1].size(), 3u);
    EXPECT_EQ(base::text::GbkToUtf8(sheet[r + 1][0].Text), rows[r].no);
    EXPECT_EQ(base::text::GbkToUtf8(sheet[r + 1][1].Text), rows[r].name);
    EXPECT_EQ(sheet[r + 1][2].CellKind, desk::SheetCell::Kind::Number);
    EXPECT_DOUBLE_EQ(sheet[r + 1][2].Number, rows[r].money);
  }
}

// A grid's shown texts: "150.25元" went into the sheet as that text, and a
// number padded with blanks kept its blanks.
TEST_F(SettingsFormsTest, GridExportWritesShownAmountsAsNumbersAndCodesAsTrimmedText) {
  QStandardItemModel grid(0, 2);
  grid.setHorizontalHeaderLabels({U("编号"), U("金额")});
  // Blanks around a text are dropped, and so is a closing 元: "  -3.10元 " becomes -3.1. Leading
  // zeros mark a code, so 0001 stays text, while 0.00 is still an amount. In 12元整 the 元 is not
  // last, so the whole text is kept.
  const struct {
    const char* shown;
    bool isNumber;
    const char* text;
    double number;
  } cells[] = {
      {"150.25元", true, "", 150.25},
      {"  -3.10元 ", true, "", -3.1},
      {"0.00", true, "", 0},
      {"  0001 ", false, "0001", 0},
      {"000000000012", false, "000000000012", 0},
      {"12元整", false, "12元整", 0},
  };
  for (const auto& c : cells) grid.appendRow({new QStandardItem(U(c.shown)), new QStandardItem(U(c.shown))});
  const std::string file = (m_dir.Path() / "cells.xlsx").string();
  desk::ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  std::string error;
  ASSERT_TRUE(desk::ExportGridToExcel(file, grid, error)) << error;
  desk::SheetRows sheet;
  ASSERT_EQ(desk::ReadFirstSheet(file, sheet), desk::SheetReadResult::Ok);
  ASSERT_EQ(sheet.size(), std::size(cells) + 1);
  for (size_t r = 0; r < std::size(cells); ++r) {
    SCOPED_TRACE(cells[r].shown);
    // Both columns hold the same text; the amount column is the one checked. Row 0 is the heading,
    // hence r + 1.
    const desk::SheetCell& cell = sheet[r + 1][1];
    if (cells[r].isNumber) {
      EXPECT_EQ(cell.CellKind, desk::SheetCell::Kind::Number);
      EXPECT_DOUBLE_EQ(cell.Number, cells[r].number);
    } else {
      EXPECT_NE(cell.CellKind, desk::SheetCell::Kind::Number);
      EXPECT_EQ(base::text::GbkToUtf8(cell.Text), cells[r].text);
    }
  }
}

// Receives the addresses the dialogs hand to the desktop instead of a browser.
class AddressCatcher : public QObject {
  Q_OBJECT

 public:
  std::vector<std::string> opened;

 public slots:
  // QDesktopServices calls this by its name, so it has to be a slot taking a QUrl in a class with
  // Q_OBJECT. As the class is declared in a .cpp, the .moc include at the end is needed as well.
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

TEST_F(SettingsFormsTest, FlatEdit1OpensTheInternetPackageNotThePrivateNetworksOne) {
  // The blanks around the host are deliberate: they must be gone from the opened address.
  m_settings.Write(base::config::settings::kTaxServerHost, " tax.example ");
  // A second, different host, so that a mix-up of the two would show in the address.
  m_state.server.ServerHost = "10.0.0.9";
  AddressCatcher catcher;
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  desk::TFrm_CommSet form(Services());
  form.show();
  form.FlatEdit1Click();
  // The handler is registered for the whole process. It is taken back before the assertions, one
  // of which leaves the test on failure.
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(catcher.opened.size(), 1u);
  EXPECT_EQ(catcher.opened[0], "http://tax.example:7001/inv/downfile?file=code.rar");
  EXPECT_NE(form.FlatEdit1->text().toStdString(), catcher.opened[0]) << "the box still shows the private network's";
}

}  // namespace

#include "SettingsForms_test.moc"
