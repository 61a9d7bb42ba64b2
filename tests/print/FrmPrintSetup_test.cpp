/*
 * Drives the print setup form through its named widgets and checks what an operator's choices
 * leave behind in the settings file, the database, the port and the session state. The fixture
 * prepares the session first and then builds the form over it, with a trade type reader that
 * answers the number under test. Where a message box is expected, its answer is queued in a
 * scripted UI before the click that raises it. The last test opens the form through the registry
 * instead, to see its values reach the running session.
 */
#include "FormChild.h"
#include "print/ui/FrmPrintSetup.h"
#include "print/ui/PrintForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include "GridFit.h"
#include "TestPicture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include "PtySink.h"
#include "StagedInvoice.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "port/PortMap.h"

namespace {

using k7test::Find;

using base::text::Gbk;
using desk::TFrm_PrintSetup;
namespace settings = base::config::settings;

// Holds the session state the forms point to through their services. A form is a local of its
// test, so it is gone before the state and the staged data module are.
class FrmPrintSetupTest : public k7test::StagedInvoiceTest {
 protected:
  // The form as the main window builds it, without a collector session: the
  // collector answers `tradeType`, and no invoice code can be read.
  desk::FormServices Services(int tradeType) {
    desk::FormServices services;
    services.Dm = &m_dm;
    services.State = &m_state;
    services.DataRoot = m_dm.StartDir();
    // Captures the trade type by value, because the form may call the reader after Services has
    // returned. The 0 reports a successful read; the last test returns -1 for a failed one.
    services.ReadTradeType = [tradeType](uint8_t& t) {
      t = static_cast<uint8_t>(tradeType);
      return 0;
    };
    return services;
  }
  // The session values go into m_state before the form is constructed, so the constructor already
  // finds them there. Without a `session` argument they are the defaults of PrinterSessionValues.
  std::unique_ptr<TFrm_PrintSetup> Show(int tradeType, desk::PrinterSessionValues session = {}) {
    m_state.taxpayer.CollectorVersion = "0600";
    desk::ApplyPrinterSessionValues(m_state, session);
    auto form = std::make_unique<TFrm_PrintSetup>(Services(tradeType));
    form->show();
    return form;
  }
  static void Click(QWidget& form, const char* name) { Find<QPushButton>(form, name)->click(); }
  // Asks the tab bar and not the page: a page behind the current one is hidden even when its tab
  // can be chosen.
  static bool TabShown(QWidget& form, const char* name) {
    auto* tabs = Find<QTabWidget>(form, "PageControl1");
    return tabs->isTabVisible(tabs->indexOf(Find<QWidget>(form, name)));
  }
  // Built anew on each call, so a check after OK does not go through an object made before the
  // form wrote.
  base::config::Settings Ini() { return base::config::Settings(m_dm.StartDir()); }
  // The whole text of the user file, so that comparing two of them shows a change to any key and
  // not just to the one under test.
  std::string IniText() { return k7test::ReadFile(Ini().PathOf(base::config::SettingsFileId::UserFile)); }

  desk::SessionState m_state;
};

TEST_F(FrmPrintSetupTest, PagesFollowTheTradeType) {
  struct Case {
    int tradeType;
    bool printerPage;
    bool itemPage;
    // Type 0 has the printer page with its group enabled, type 8 the same page with the group
    // disabled, and type 5 the item page in place of the printer page.
    bool printerGroup;
  } const cases[] = {{0, true, false, true}, {8, true, false, false}, {5, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    auto form = Show(c.tradeType);
    EXPECT_EQ(TabShown(*form, "TabSheet1"), c.printerPage);
    EXPECT_TRUE(TabShown(*form, "TabSheet2"));
    EXPECT_EQ(TabShown(*form, "TabSheet3"), c.itemPage);
    EXPECT_EQ(Find<QGroupBox>(*form, "GroupBox2")->isEnabled(), c.printerGroup);
    auto* tabs = Find<QTabWidget>(*form, "PageControl1");
    if (c.printerPage) {
      EXPECT_EQ(tabs->currentWidget()->objectName(), "TabSheet1");
      EXPECT_EQ(tabs->tabText(tabs->indexOf(Find<QWidget>(*form, "TabSheet2"))), QString::fromUtf8("小数精度设定"));
      EXPECT_FALSE(Find<QWidget>(*form, "Panel2")->isVisible());
    }
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("网络发票打印机设置"));
  }
}

TEST_F(FrmPrintSetupTest, OkWritesTheKeysAndForcesThePriceColumns) {
  // A key the form does not edit, written beforehand to show further down that OK leaves it as it
  // was.
  Ini().Write(settings::kIP, "10.1.2.3");
  desk::ui::ScriptedUi script;
  script.QueueAnswer(desk::ui::Answer::Ok);
  auto form = Show(5);
  Find<QSpinBox>(*form, "ednum")->setValue(2);
  Find<QLineEdit>(*form, "BackLenEdit")->setText("100");
  Find<QSpinBox>(*form, "edLeftMargin")->setValue(-4);
  // Button 1 is the amount-first calculation: it is read back below as 1 in the settings and as
  // MoneyFirstEntry in the session values.
  Find<QButtonGroup>(*form, "rdCalcGroup")->button(1)->click();
  // Switch the price column off in the grid: OK switches it on again.
  auto* grid = Find<QTableView>(*form, "dxDBGrid1");
  auto* model = grid->model();
  // The row is found by its caption, so the test does not depend on the order of the print items.
  for (int r = 0; r < model->rowCount(); ++r) {
    const QModelIndex descript = model->index(r, desk::PrintItemModel::FieldDescript);
    if (model->data(descript).toString() == QString::fromUtf8("单价")) {
      ASSERT_TRUE(model->setData(model->index(r, desk::PrintItemModel::IsPrint), Qt::Unchecked, Qt::CheckStateRole));
    }
  }
  Click(*form, "btnOK");
  // Stops here when no box came up, since the next lines read the first message.
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, Gbk("打印参数修改成功！"));
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Information) << "a success box";
  base::config::Settings s = Ini();
  EXPECT_EQ(s.Read(settings::kNumberNum), 2);
  EXPECT_EQ(s.Read(settings::kBackLen), "100");
  EXPECT_EQ(s.Read(settings::kCalculate), 1);
  EXPECT_EQ(s.Read(settings::kNumPrice), 0);
  EXPECT_EQ(s.Read(settings::kYJPrint), 1);
  EXPECT_EQ(s.Read(settings::kLimitType), 2);
  // Type 5 hides the printer page, yet OK still writes the port and printer keys, with the values
  // the form holds for them.
  EXPECT_EQ(s.Read(settings::kPrintPort), "USB");
  EXPECT_EQ(s.Read(settings::kUSBPrtName), "MP-220D");
  EXPECT_EQ(s.Read(settings::kPrinterType), 0);
  EXPECT_EQ(s.Read(settings::kIP), "10.1.2.3");
  ASSERT_GE(m_dm.OpenSQL("SELECT IsPrint FROM PrintItemInfo WHERE TradeType = 5 AND FieldName = 'Item_Price'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, size_t{0})), 1);
  ASSERT_GE(m_dm.OpenSQL("SELECT LeftMargin FROM PrintInfo WHERE TradeTYpe = 5"), 1);
  // The margin of -4 is kept per trade type in the database and not in the settings file; a
  // negative one has to survive the trip.
  EXPECT_EQ(desk::db::AsDouble(m_dm.Run_Query.At(0, size_t{0})), -4);
  EXPECT_TRUE(form->IsSaved());
  EXPECT_EQ(form->SessionValues().NumberDecimals, 2);
  EXPECT_TRUE(form->SessionValues().MoneyFirstEntry);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// "字体大小" and other headings of the print items were cut by their columns.
TEST_F(FrmPrintSetupTest, PrintItemsShowEveryHeadingAndValueWhole) {
  desk::ui::ScriptedUi script;
  // A counter's screen with large letters, where the fixed widths cut first.
  const QFont normal = QApplication::font();
  QFont large = normal;
  large.setPointSize(18);
  QApplication::setFont(large);
  // Puts the font back from a destructor, so that a failed ASSERT, which returns at once, does not
  // leave the large letters to the tests that follow.
  struct RestoreFont {
    QFont font;
    ~RestoreFont() { QApplication::setFont(font); }
  } restore{normal};
  for (const int tradeType : {3, 5}) {
    SCOPED_TRACE(tradeType);
    auto form = Show(tradeType);
    auto* grid = Find<QTableView>(*form, "dxDBGrid1");
    // A grid without rows would have no values to cut, and the check below would then say little.
    ASSERT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(k7test::CutColumns(*grid), std::vector<std::string>{});
    if (tradeType == 3) {
      // The grid's page must be the current one, or the picture would show another tab; the events
      // are then processed so that the switch is drawn.
      Find<QTabWidget>(*form, "PageControl1")->setCurrentWidget(grid->parentWidget());
      QApplication::processEvents();
      k7test::LeavePicture(*form, "FrmPrintSetupItems.png");
    }
  }
}

// 300 is refused twice, once on leaving the field and once on OK, which is why two answers are
// queued and two messages expected.
TEST_F(FrmPrintSetupTest, BackFeedAbove255IsRefusedAndNothingWritten) {
  Ini().Write(settings::kBackLen, "120");
  // Taken after the 120 was written, so the comparison at the end also proves that this old value
  // stayed.
  const std::string before = IniText();
  desk::ui::ScriptedUi script;
  script.QueueAnswer(desk::ui::Answer::Ok);
  script.QueueAnswer(desk::ui::Answer::Ok);
  auto form = Show(0);
  auto* edit = Find<QLineEdit>(*form, "BackLenEdit");
  edit->setText("300");
  form->BackLenEditExit();
  Click(*form, "btnOK");
  ASSERT_EQ(script.Messages().size(), 2u);
  for (const auto& m : script.Messages()) EXPECT_EQ(m.text, Gbk("数值不能超过255！"));
  EXPECT_EQ(IniText(), before);
  EXPECT_FALSE(form->IsSaved());
}

TEST_F(FrmPrintSetupTest, PaperTestGoesToTheSessionsPort) {
  k7test::PtySink sink;
  // Port 6 now leads to the pseudo terminal, where the bytes sent to COM6 can be read back.
  base::port::SetPortDevice(6, sink.SlavePath());
  desk::PrinterSessionValues session;
  session.PrintPortSetting = "COM6";
  desk::ui::ScriptedUi script;
  auto form = Show(0, session);
  Find<QComboBox>(*form, "edPrtPort")->setCurrentText("LPT2");  // not confirmed with OK
  Find<QComboBox>(*form, "edConfig")->setCurrentText("MP-220D");
  Find<QLineEdit>(*form, "BackLenEdit")->setText("120");
  Click(*form, "TuiZhi");
  // The last byte is the distance from the field: 120 is 0x78. It has one byte to travel in, which
  // holds 255 at most.
  EXPECT_EQ(base::text::BytesToHex(sink.Read(5)), "1B401B6A78");
  EXPECT_TRUE(script.Messages().empty());
  base::port::SetPortDevice(6, "");

  // Queued only now: the first half expects no box at all, while a distance that is not a number
  // brings one up.
  script.QueueAnswer(desk::ui::Answer::Ok);
  Find<QLineEdit>(*form, "BackLenEdit")->setText("abc");
  Click(*form, "TuiZhi");
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, Gbk("输入退纸距离有误！"));
}

TEST_F(FrmPrintSetupTest, AmountFirstCalculationFixesTheDecimalsOnTheQuantity) {
  auto form = Show(4);
  auto* numPrice = Find<QGroupBox>(*form, "rdNumPrice");
  // Moves the choice to button 1 first, so that finding 0 below shows that the amount-first
  // calculation set it back.
  Find<QButtonGroup>(*form, "rdNumPriceGroup")->button(1)->click();
  Find<QButtonGroup>(*form, "rdCalcGroup")->button(1)->click();
  EXPECT_FALSE(numPrice->isEnabled());
  EXPECT_EQ(Find<QButtonGroup>(*form, "rdNumPriceGroup")->checkedId(), 0);
  EXPECT_TRUE(Find<QButtonGroup>(*form, "rdCalcGroup")->button(2)->isVisible());
}

}  // namespace

namespace {

// The print setup as the menus open it: after OK and close, its values are
// the running program's, so the next invoice uses them.
TEST_F(FrmPrintSetupTest, OkAppliesItsValuesToTheRunningProgram) {
  // The reader below fails, so the form has to take type 5 from the session.
  m_state.taxpayer.CurTradeType = 5;
  // Differs from the 2 entered below, so the checks can tell the old value from the new one.
  m_state.printer.NumberDecimals = 4;
  desk::ui::ScriptedUi script;
  script.QueueAnswer(desk::ui::Answer::Ok);
  desk::FormServices services = Services(5);
  services.ReadTradeType = [](uint8_t&) { return -1; };  // the previous trade type stays
  desk::FormRegistry forms;
  desk::RegisterPrintForms(forms, services);
  std::unique_ptr<QDialog> dialog = forms.at("TFrm_PrintSetup")();
  // The registry hands out plain QDialog pointers; the cast relies on this name being registered
  // for this form.
  auto& form = static_cast<TFrm_PrintSetup&>(*dialog);
  form.show();
  Find<QSpinBox>(form, "ednum")->setValue(2);
  Find<QButtonGroup>(form, "rdCalcGroup")->button(1)->click();
  EXPECT_EQ(m_state.printer.NumberDecimals, 4) << "nothing changes before OK";
  Click(form, "btnOK");
  // The result and the session are looked at after the close, because the values are promised to
  // the program only once the form has been confirmed and closed.
  Click(form, "BtnClose");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(m_state.printer.NumberDecimals, 2);
  EXPECT_TRUE(m_state.printer.MoneyFirstEntry);
}

}  // namespace
