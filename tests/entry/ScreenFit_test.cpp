// Every entry form, preview and dialog of invoicing on the screens counters
// have: the window lies inside the screen's available area and every command
// button is whole in view (the paper may scroll, the buttons never do).

#include "core/ui/ScreenFit.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include <QAbstractItemView>
#include <QComboBox>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QPushButton>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/ui/FrmMoney1.h"
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/purchase/ui/FrmServInvZMSG.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "GridFit.h"
#include "TestPicture.h"
#include "entry/ui/FrmFindUser.h"
#include "entry/ui/SelectCode.h"
#include "entry/ui/frmZhekou.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

// A screen and what its task bar leaves of it.
struct Screen {
  const char* name;
  // The full width, but 40 pixels less than the screen's height: 768 becomes 728.
  QRect available;
};
const Screen kScreens[] = {
    {"1024x768", QRect(0, 0, 1024, 728)},
    {"1280x1024", QRect(0, 0, 1280, 984)},
    {"1366x768", QRect(0, 0, 1366, 728)},
};

// Climbs from the parent of w and stops before the window itself, so a widget that is a scroll
// area but does not lie in one gives false.
bool InsideAScrollArea(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr) return true;
  }
  return false;
}

// Supplies what the windows need in order to open and stay open: one tax item, one product, the
// taxpayer and reader flags, and invoice data to show.
class ScreenFitTest : public k7test::DataRootTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the settings and the inserts below use the directory and
    // database it prepares.
    DataRootTest::SetUp();
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPdfPrinter, 1);
    // An entry form without tax items closes at once.
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)", {Gbk("餐饮业")});
    Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000001', ?, 2550)",
         {Gbk("餐费")});
    m_state.taxpayer.UserInfoLoaded = m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.printer.RollPaperKind = 99;
    m_state.taxpayer.InvLineCount = 6;
    m_state.invoice.RegionTitle = Gbk("Zelmaro省北河市");
    m_state.invoice.CurInvCode = "001000000123";
    m_state.invoice.CurInvNo = "00000007";
    m_state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
    m_state.taxpayer.CurrUserMacTime.CompName = Gbk("北河市测试商贸有限公司");
    m_state.taxpayer.TaxpayerName = Gbk("北河市测试商贸有限公司");
    // The main window of the largest screen: the entry forms size from it.
    m_state.window.MainFormWidth = 1366;
    m_state.window.MainFormHeight = 728;
  }

  // Builds the services for an entry form of one trade type. The pointers refer to fixture
  // members, so a form must not outlive the test. tradeType is captured by value because the
  // callback runs after this function has returned.
  desk::FormServices Deps(uint8_t tradeType) {
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dir.Path().string();
    deps.ReadTradeType = [tradeType](uint8_t& t) {
      t = tradeType;
      return 0;
    };
    deps.LoadUserMacInfo = [] { return true; };
    // Reports no further forms, so an entry form gets nothing to open from here.
    deps.HasForm = [](const std::string&) { return false; };
    deps.MakeForm = [](const std::string&) -> std::unique_ptr<QDialog> { return nullptr; };
    return deps;
  }

  // The windows under test, each made afresh.
  std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> Windows() {
    // Returns a maker instead of a window. The inner function copies tradeType, since the
    // parameter is gone by the time the maker is called.
    auto preview = [this](int tradeType) {
      return [this, tradeType]() -> std::unique_ptr<QDialog> {
        // Set when the window is made, not when the list is built: the makers share one session,
        // and setting it earlier would leave the type of the last preview for all of them.
        m_state.taxpayer.CurTradeType = static_cast<uint8_t>(tradeType);
        if (tradeType == 3) return std::make_unique<desk::TFrm_ServPreviewZMTY>(*m_dm, m_state);
        return desk::MakeInvoicePreview(tradeType, *m_dm, m_state);
      };
    };
    return {
        {"TFrm_ServInvZMTY", [this] { return std::make_unique<desk::TFrm_ServInvZMTY>(Deps(3)); }},
        {"TFrm_ServInvZMSG", [this] { return std::make_unique<desk::TFrm_ServInvZMSG>(Deps(5)); }},
        {"TFrm_ServInvZMHW", [this] { return std::make_unique<desk::TFrm_ServInvZMHW>(Deps(4)); }},
        {"TFrm_ServInvZMJDC", [this] { return std::make_unique<desk::TFrm_ServInvZMJDC>(Deps(6)); }},
        {"TFrm_ServInvZMESC", [this] { return std::make_unique<desk::TFrm_ServInvZMESC>(Deps(7)); }},
        {"TFrm_ServPreviewZMTY", preview(3)},
        {"TFrm_ServPreviewZMSG", preview(5)},
        {"TFrm_ServPreviewZMHW", preview(4)},
        {"TFrm_ServPreviewZMJDC", preview(6)},
        {"TFrm_ServPreviewZMESC", preview(7)},
        {"TFrm_Money1", [this] { return std::make_unique<desk::TFrm_Money1>(m_state); }},
        {"Tfrm_Zhekou", [] { return std::make_unique<desk::Tfrm_Zhekou>(); }},
        {"TFrm_FindUser", [this] { return std::make_unique<desk::TFrm_FindUser>(*m_dm, m_state); }},
        {"TfrmSelectCode",
         [this] {
           // Forty rows make the list long, so fitting is tested with a full grid.
           std::vector<std::vector<std::string>> rows(40, {"000001", Gbk("餐费"), "25.5"});
           return std::make_unique<desk::TfrmSelectCode>(
               m_state, std::vector<std::string>{Gbk("商品编号"), Gbk("商品名称"), Gbk("单价")}, rows);
         }},
    };
  }

  desk::SessionState m_state;
};

TEST_F(ScreenFitTest, EveryWindowFitsEachScreenWithItsButtonsInView) {
  // Stays alive through the whole test, so a message raised by a window goes to it and does not
  // wait for a user.
  desk::ui::ScriptedUi quiet;
  for (const auto& [name, make] : Windows()) {
    for (const Screen& screen : kScreens) {
      SCOPED_TRACE(std::string(name) + " on " + screen.name);
      // A new window for each screen, because fitting changes size and position and the next
      // screen would otherwise start from the previous result.
      std::unique_ptr<QDialog> window = make();
      ASSERT_NE(window, nullptr);
      window->show();
      // Layouts settle while events are processed, so they run once before the fit and once after
      // it. Otherwise the geometry could be out of date.
      QApplication::processEvents();
      // Catches a form that closed itself while opening; its geometry would say nothing.
      ASSERT_TRUE(window->isVisible());
      desk::ui::FitWindowInto(*window, screen.available);
      QApplication::processEvents();
      // frameGeometry includes the title bar and borders, which must be on the screen too.
      EXPECT_TRUE(screen.available.contains(window->frameGeometry()))
          << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
          << "x" << window->frameGeometry().height();
      int buttons = 0;
      for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Hidden buttons are of no use to the operator and those on the scrolling paper may lie
        // out of view, so neither is checked or counted.
        if (!button->isVisible() || InsideAScrollArea(button, window.get())) continue;
        ++buttons;
        SCOPED_TRACE(button->objectName().toStdString());
        // A button's own position is relative to its parent, which may be a nested panel; mapTo
        // gives it in window coordinates.
        const QRect inWindow(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "cut off by the window's edge";
        // The button is relative to the client area, so it is moved by geometry(), which leaves
        // out the frame. Using frameGeometry() would shift it by the title bar.
        EXPECT_TRUE(screen.available.contains(inWindow.translated(window->geometry().topLeft())));
      }
      // Without this, a window whose buttons were all hidden or scrolled would pass with nothing
      // checked.
      EXPECT_GT(buttons, 0) << "a window with no button in view";
    }
  }
}

// Alt+C stood on both 打印设置 and 重新开票 of the entry forms and pressed
// neither: within one window each Alt key names one visible command.
TEST_F(ScreenFitTest, NoTwoVisibleCommandsOfAWindowShareAnAltKey) {
  desk::ui::ScriptedUi quiet;
  for (const auto& [name, make] : Windows()) {
    SCOPED_TRACE(name);
    std::unique_ptr<QDialog> window = make();
    ASSERT_NE(window, nullptr);
    window->show();
    QApplication::processEvents();
    // Maps a key to the text of the first button that claimed it.
    std::map<QKeySequence, QString> owners;
    int keyed = 0;
    // QAbstractButton takes in radio buttons and check boxes too, which compete for the same Alt
    // keys.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      // Turns the letter after & in the text into its Alt shortcut; a text without one gives an
      // empty sequence and is skipped.
      const QKeySequence key = QKeySequence::mnemonic(button->text());
      if (key.isEmpty()) continue;
      ++keyed;
      // emplace keeps the existing entry when the key is taken, so isNew is false and at points to
      // the first owner, which lets the failure name both buttons.
      const auto [at, isNew] = owners.emplace(key, button->text());
      EXPECT_TRUE(isNew) << key.toString().toStdString() << " on " << at->second.toStdString() << " and "
                         << button->text().toStdString();
    }
    EXPECT_GT(keyed, 0) << "a window whose commands have no Alt key";
  }
}

// The F3 search grid was narrower than its columns: "单价" stood half
// outside, behind a scroll bar.
TEST_F(ScreenFitTest, SearchGridShowsEveryColumnWhole) {
  desk::ui::ScriptedUi quiet;
  std::vector<std::vector<std::string>> rows(40, {"000001", Gbk("餐费"), "25.5"});
  // One row with a long name and a six-digit price, so that the columns are tested against wide
  // contents and not just short ones.
  rows[3] = {"000004", Gbk("北河市某某餐饮有限公司特制套餐"), "123456.78"};
  desk::TfrmSelectCode form(m_state, std::vector<std::string>{Gbk("商品编号"), Gbk("商品名称"), Gbk("单价")}, rows);
  form.show();
  QApplication::processEvents();
  auto* grid = form.findChild<QTableWidget*>("grdSelCode");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(k7test::CutColumns(*grid), std::vector<std::string>{});
  const int last = grid->columnCount() - 1;
  // The right edge of the last column must lie within the viewport, or the grid would have to
  // scroll sideways to show it.
  EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
  k7test::LeavePicture(form, "SelectCodeF3.png");
}

// Once the catalogue held a long name the item box widened to it and the
// quantity, price and amount boxes moved right (at 1024 the quantity box was
// 46 px): a click where 数量 stood landed in the item box. The columns keep
// their places whatever the names; the list drops down wide enough for the
// longest.
TEST_F(ScreenFitTest, EntryFormColumnsKeepTheirPlacesBesideAnEightyByteProductName) {
  desk::ui::ScriptedUi quiet;
  // Replaces the width of 1366 from SetUp, because the forms size themselves from the main window
  // and the narrow one leaves the columns the least room.
  m_state.window.MainFormWidth = 1024;
  m_state.window.MainFormHeight = 728;
  const QRect screen(0, 0, 1024, 728);
  std::string longName;
  // Each character takes two bytes in GBK, so forty of them make exactly eighty.
  for (int i = 0; i < 40; ++i) longName += Gbk(i % 2 == 0 ? "润" : "滑");
  ASSERT_EQ(longName.size(), 80u);
  const struct {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
  } forms[] = {
      {"TFrm_ServInvZMTY", [this] { return std::make_unique<desk::TFrm_ServInvZMTY>(Deps(3)); }},
      {"TFrm_ServInvZMSG", [this] { return std::make_unique<desk::TFrm_ServInvZMSG>(Deps(5)); }},
      {"TFrm_ServInvZMHW", [this] { return std::make_unique<desk::TFrm_ServInvZMHW>(Deps(4)); }},
  };
  const char* const columns[] = {"cbItem1", "ednum1", "edprice1", "edmoney1", "EDUNIT1"};
  // Each column's place in the window, from left edge to right edge.
  auto places = [&](QDialog& window) {
    std::vector<std::pair<int, int>> at;
    for (const char* column : columns) {
      auto* w = window.findChild<QWidget*>(column);
      // ASSERT macros need a function that returns nothing, so the lambda records the failure and
      // returns the columns found so far.
      if (w == nullptr) {
        ADD_FAILURE() << "no " << column;
        return at;
      }
      const int left = w->mapTo(&window, QPoint(0, 0)).x();
      at.emplace_back(left, left + w->width());
    }
    return at;
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // Removes the long name left by the previous form, so that the first measurement is taken with
    // short names again.
    Exec("DELETE FROM Product_Item WHERE Product_NO = '000099'");
    std::unique_ptr<QDialog> before = form.make();
    before->show();
    desk::ui::FitWindowInto(*before, screen);
    QApplication::processEvents();
    const auto shortNames = places(*before);
    // The first form is destroyed before the product is added; the second one is made afterwards
    // and so has the name in its list from the start.
    before.reset();

    Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000099', ?, 100)", {longName});
    std::unique_ptr<QDialog> after = form.make();
    after->show();
    desk::ui::FitWindowInto(*after, screen);
    QApplication::processEvents();
    EXPECT_EQ(places(*after), shortNames);
    auto* item = after->findChild<QComboBox*>("cbItem1");
    ASSERT_NE(item, nullptr);
    // Proves that the long name really reached the list. Without it, equal places could just mean
    // that the form never loaded the name.
    ASSERT_GE(item->findText(desk::ui::GbkToQString(longName)), 0);
    // The drop-down list gets its width when it opens, so it is measured only while it is showing.
    item->showPopup();
    QApplication::processEvents();
    EXPECT_GE(item->view()->width(), item->view()->fontMetrics().horizontalAdvance(desk::ui::GbkToQString(longName)))
        << "the list shows the long name whole";
    item->hidePopup();
  }
}

// The motor-vehicle preview opened 1328 px wide at the same x as every other
// preview, its buttons beyond the screen's right edge.
TEST_F(ScreenFitTest, WideWindowIsCentredNotLeftWhereANarrowOneWouldStand) {
  QDialog narrow, wide;
  narrow.resize(600, 400);
  wide.resize(1328, 700);
  for (QDialog* d : {&narrow, &wide}) {
    // Both start at x 346. The narrow one ends at 946 and fits there, but the wide one would end
    // at 1674, beyond 1366. Centred, it has about 19 pixels on either side, frame aside.
    d->move(346, 20);
    desk::ui::FitWindowInto(*d, QRect(0, 0, 1366, 728));
    EXPECT_TRUE(QRect(0, 0, 1366, 728).contains(d->frameGeometry()));
  }
  EXPECT_NE(narrow.frameGeometry().x(), wide.frameGeometry().x());
  EXPECT_EQ(wide.width(), 1328) << "a window that fits keeps its size";
}

}  // namespace
