/*
 * Checks how a print setup turns settings, trade type and invoice code into printer choices, and
 * what a save leaves behind. Two plain functions are tested from tables first; the fixture tests
 * then go through a staged database and settings directory. They write settings, call Load, edit
 * Values, Page or Items in memory, call Save, and read the outcome back through a new Settings, a
 * query or a second PrintSetup. Load has to come before the edits, because the edits change what
 * it filled in.
 */
#include "print/PrintSetup.h"

#include <gtest/gtest.h>

#include "StagedInvoice.h"
#include "config/Settings.h"
#include "text/HexText.h"

namespace {

using desk::PrintSetup;
using desk::SetupResult;
namespace settings = base::config::settings;

// Positions count from one: 144001935011 has 3 and 5 there, which gives a roll printer of kind 0.
// A seven-digit code has no eighth digit and is refused, as is a letter in that place.
TEST(PrinterTypeByCode, EighthAndNinthDigitsGiveThePrinter) {
  struct Case {
    const char* code;
    bool isOk;
    int useRoll;
    int gm;
    int kind;
  } const cases[] = {
      {"144001935011", true, 1, 0, 0},  {"144001932011", true, 1, 0, 3},
      {"144001936011", true, 1, 0, 4},  {"144001943011", true, 1, 0, 1},
      {"144001955011", true, 1, 1, 99}, {"144001962011", true, 1, 1, 99},
      {"144001912011", true, 0, 7, 99}, {"", true, 5, 7, 8},
      {"1440019x2011", false, 5, 7, 8}, {"1440019", false, 5, 7, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    desk::PrinterSessionValues v;
    // None of the accepted, non-empty codes yields 5, 7 or 8 for its field, so a field still
    // holding its start value was not written. 144001912011 sets the roll flag to 0 and the kind
    // to 99 but leaves PrintGMType at 7. The empty code is accepted and changes nothing, and a
    // refused code must not change anything either.
    v.UseRollPrinter = 5;
    v.PrintGMType = 7;
    v.RollPaperKind = 8;
    EXPECT_EQ(desk::PrinterTypeByCode(c.code, v), c.isOk);
    EXPECT_EQ(v.UseRollPrinter, c.useRoll);
    EXPECT_EQ(v.PrintGMType, c.gm);
    EXPECT_EQ(v.RollPaperKind, c.kind);
  }
}

// The last byte is the length itself: 120 ends in 78, 255 in FF, and 256 no longer fits. The byte
// before it is 4A for DM-210 and 6A for MP-220D; dm-210 in small letters also gets 6A, so the
// model is matched with its case. The text must be a number as a whole: 12a is refused, not read
// as 12.
TEST(BackFeedLines, DirectionByModelAndTheLimit) {
  struct Case {
    const char* text;
    const char* model;
    SetupResult result;
    const char* hex;
  } const cases[] = {
      {"120", "MP-220D", SetupResult::Ok, "1B401B6A78"},    {"120", "DM-210", SetupResult::Ok, "1B401B4A78"},
      {"255", "dm-210", SetupResult::Ok, "1B401B6AFF"},     {"256", "MP-220D", SetupResult::BackLenTooLarge, ""},
      {"300", "MP-220D", SetupResult::BackLenTooLarge, ""}, {"12a", "MP-220D", SetupResult::BackLenNotNumber, ""},
      {"", "MP-220D", SetupResult::BackLenNotNumber, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.model);
    std::vector<std::string> lines;
    EXPECT_EQ(PrintSetup::BackFeedLines(c.text, c.model, lines), c.result);
    std::string bytes;
    if (c.result == SetupResult::Ok) {
      // The pieces are joined before the comparison, so only the byte stream counts and not how it
      // is divided into lines.
      for (const auto& l : lines) bytes += l;
    }
    EXPECT_EQ(base::text::BytesToHex(bytes), c.hex);
  }
}

class PrintSetupTest : public k7test::StagedInvoiceTest {
 protected:
  // Builds a new Settings over the same directory on each call, so a check after a save does not
  // lean on the object that was used to write.
  base::config::Settings Ini() { return base::config::Settings(m_dm.StartDir()); }
  // The raw text of the user's file, for comparing the whole file at once instead of key by key.
  std::string IniText() { return k7test::ReadFile(Ini().PathOf(base::config::SettingsFileId::UserFile)); }
  // Returns a pointer into the setup's own list, so writing through it edits what Save will store.
  // Fetch it again after adding or erasing items, and expect null for a name the layout lacks.
  desk::PrintItemRow* Item(PrintSetup& setup, const char* name) {
    for (auto& item : setup.Items()) {
      if (item.FieldName == name) return &item;
    }
    return nullptr;
  }
  int64_t IsPrinted(int tradeType, const char* name) {
    // The query leaves its rows in Run_Query, which the next query replaces, so the value is read
    // at once. Requiring at least one row also makes a vanished item fail here.
    EXPECT_GE(m_dm.OpenSQL("SELECT IsPrint FROM PrintItemInfo WHERE TradeType = ? AND FieldName = ?",
                           {int64_t{tradeType}, std::string(name)}),
              1);
    return desk::db::AsInt(m_dm.Run_Query.At(0, size_t{0}));
  }
};

TEST_F(PrintSetupTest, LoadPicksThePrinterControlsByTradeType) {
  // The stored values are chosen to disagree with some of the expected ones: trade types 5 and 8
  // must come out with YJPrint 1 and GMType 0 although the file says 0 and 1.
  Ini().Write(settings::kYJPrint, 0);
  Ini().Write(settings::kGMType, 1);
  Ini().Write(settings::kCalculate, 1);
  Ini().Write(settings::kNumPrice, 1);
  struct Case {
    int tradeType;
    int printType;
    int printLen;
    int gm;
    int yj;
  } const cases[] = {{0, 1, 0, 1, 0},  {11, 1, 3, 1, 0}, {12, 1, 4, 1, 0},
                     {14, 1, 1, 1, 0}, {5, 0, 0, 0, 1},  {8, 0, 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    PrintSetup setup(m_dm, c.tradeType, "0600");
    ASSERT_EQ(setup.Load(), desk::db::kDbOk);
    EXPECT_EQ(setup.Values().PrintType, c.printType);
    EXPECT_EQ(setup.Values().PrintLen, c.printLen);
    EXPECT_EQ(setup.Values().GMType, c.gm);
    EXPECT_EQ(setup.Values().YJPrint, c.yj);
    EXPECT_EQ(setup.Values().NumPrice, 0);  // amount-first entry keeps the quantity's decimals
    EXPECT_FALSE(setup.Items().empty());
  }
}

TEST_F(PrintSetupTest, SaveWritesTheKeysAndAnswersTheSessionValues) {
  Ini().Write(settings::kIP, "10.1.2.3");
  // The setup is for trade type 0, so YJPrint 0 and PrintLen 0 are expected below without being
  // set here. The printer type and GMType come from the invoice code's digits 3 and 5.
  PrintSetup setup(m_dm, 0, "0600");
  ASSERT_EQ(setup.Load(), desk::db::kDbOk);
  auto& v = setup.Values();
  v.PrintPort = "COM2";
  v.USBPrtName = "DM-220";
  v.BackLen = "200";
  v.NumberNum = 3;
  v.Calculate = 1;
  v.NumPrice = 0;
  v.LimitType = 1;
  desk::PrinterSessionValues session;
  ASSERT_EQ(setup.Save(std::string("144001935011"), session), SetupResult::Ok);
  base::config::Settings s = Ini();
  EXPECT_EQ(s.Read(settings::kPrintPort), "COM2");
  EXPECT_EQ(s.Read(settings::kUSBPrtName), "DM-220");
  EXPECT_EQ(s.Read(settings::kBackLen), "200");
  EXPECT_EQ(s.Read(settings::kNumberNum), 3);
  EXPECT_EQ(s.Read(settings::kCalculate), 1);
  EXPECT_EQ(s.Read(settings::kNumPrice), 0);
  EXPECT_EQ(s.Read(settings::kLimitType), 1);
  EXPECT_EQ(s.Read(settings::kYJPrint), 0);
  EXPECT_EQ(s.Read(settings::kPrinterType), 1);
  EXPECT_EQ(s.Read(settings::kGMType), 0);
  EXPECT_EQ(s.Read(settings::kPrintLen), 0);
  EXPECT_EQ(s.Read(settings::kIP), "10.1.2.3");  // the tax-server endpoint is not the print setup's
  // Save also answers the values the running program uses, under other names: NumberNum 3 becomes
  // NumberDecimals, Calculate 1 becomes MoneyFirstEntry and NumPrice 0 leaves SwapNumPrice false.
  EXPECT_EQ(session.NumberDecimals, 3);
  EXPECT_TRUE(session.MoneyFirstEntry);
  EXPECT_FALSE(session.SwapNumPrice);
  EXPECT_EQ(session.UsbPrinterName, "DM-220");
  EXPECT_EQ(session.PrintPortSetting, "COM2");
  EXPECT_EQ(session.PrintBackLen, "200");
  EXPECT_EQ(session.UseRollPrinter, 1);
  EXPECT_EQ(session.RollPaperKind, 0);
}

TEST_F(PrintSetupTest, RefusedSaveLeavesFileAndLayoutWhole) {
  Ini().Write(settings::kPrintPort, "LPT1");
  // Taken once before the loop, since each refused save must leave the file byte for byte as it
  // was for the next case too.
  const std::string before = IniText();
  struct Case {
    const char* name;
    std::optional<std::string> code;
    const char* backLen;
    const char* fieldName;
    int pageShift;
    SetupResult result;
  } const cases[] = {
      {"back feed above 255", std::nullopt, "300", "Item_Unit", 0, SetupResult::BackLenTooLarge},
      {"invoice code without printer kind", std::string("1440019x2011"), "120", "Item_Unit", 0,
       SetupResult::BadInvoiceCode},
      {"page shift beyond 255", std::nullopt, "120", "Item_Unit", 256, SetupResult::BadValue},
      // A field name wider than its column makes the layout write fail after
      // the settings were written: they go back as they were.
      {"layout refused", std::nullopt, "120", "Item_Unit_and_a_name_far_longer_than_fifty_characters", 0,
       SetupResult::SaveFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrintSetup setup(m_dm, 5, "0600");
    ASSERT_EQ(setup.Load(), desk::db::kDbOk);
    setup.Values().PrintPort = "COM7";
    setup.Values().BackLen = c.backLen;
    setup.Page().LeftMargin = c.pageShift;
    // A moved invoice date is what makes a successful save set kChangedPD, so the 0 expected below
    // shows that this note was not kept either.
    Item(setup, "Invoice_Date")->LeftMargin += 10;
    Item(setup, "Item_Unit")->FieldName = c.fieldName;
    desk::PrinterSessionValues session;
    EXPECT_EQ(setup.Save(c.code, session), c.result);
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(Ini().Read(settings::kChangedPD), 0);
    // Asks for the old name in the database. In the last case the item was renamed in memory, so
    // the row is found only if the layout's stored rows survived the failed write.
    EXPECT_EQ(IsPrinted(5, "Item_Unit"), 1);
  }
  EXPECT_FALSE(desk::SetupResultText(SetupResult::SaveFailed).empty());
}

TEST_F(PrintSetupTest, PageTradeTypesForceThePriceColumns) {
  struct Case {
    int tradeType;
    int64_t expected;
  } const cases[] = {{5, 1}, {13, 1}, {6, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    PrintSetup setup(m_dm, c.tradeType, "0600");
    ASSERT_EQ(setup.Load(), desk::db::kDbOk);
    // The motor-vehicle layout prints its one vehicle from header columns:
    // it has no price columns to force.
    std::vector<const char*> present;
    // Every price column that exists is switched off before saving, so a stored 1 can only come
    // from Save forcing it.
    for (const char* name : {"Item_Price", "Item_Num", "Item_Money", "Item_Unit"}) {
      if (desk::PrintItemRow* item = Item(setup, name)) {
        item->IsPrint = false;
        present.push_back(name);
      }
    }
    // Without this a layout lacking the columns would pass with nothing checked.
    if (c.expected == 1) {
      EXPECT_EQ(present.size(), 4u);
    }
    // Customer is the counter-check: it is switched off as well and must stay off, even in the
    // trade types that force the price columns.
    ASSERT_NE(Item(setup, "Customer"), nullptr);
    Item(setup, "Customer")->IsPrint = false;
    desk::PrinterSessionValues session;
    ASSERT_EQ(setup.Save(std::nullopt, session), SetupResult::Ok);
    for (const char* name : present) {
      SCOPED_TRACE(name);
      EXPECT_EQ(IsPrinted(c.tradeType, name), c.expected);
    }
    EXPECT_EQ(IsPrinted(c.tradeType, "Customer"), 0);
  }
}

TEST_F(PrintSetupTest, LayoutEditsAreKeptAndADateMoveIsNoted) {
  PrintSetup setup(m_dm, 4, "0600");
  ASSERT_EQ(setup.Load(), desk::db::kDbOk);
  setup.Page().TopMargin = -3;
  setup.Page().LeftMargin = 4;
  Item(setup, "Invoice_Date")->LeftMargin = 33;
  Item(setup, "Trans_Money")->FontSize.reset();
  const size_t count = setup.Items().size();
  // One item goes and one comes, so the count stays equal while the content differs. The pointers
  // from Item were used before this point because erasing shifts the list.
  setup.Items().erase(setup.Items().begin());
  desk::PrintItemRow added;
  added.FieldName = "YBF";
  added.FieldDescript = "运费";
  setup.Items().push_back(added);
  desk::PrinterSessionValues session;
  ASSERT_EQ(setup.Save(std::nullopt, session), SetupResult::Ok);
  EXPECT_EQ(Ini().Read(settings::kChangedPD), 1);

  // A second setup loads from the database, so these checks see what was stored and not the edited
  // objects. The added item must come last, which shows that the list's order is kept, and the
  // cleared font size must come back as no value, not as zero.
  PrintSetup again(m_dm, 4, "0600");
  ASSERT_EQ(again.Load(), desk::db::kDbOk);
  EXPECT_EQ(again.Page().TopMargin, -3);
  EXPECT_EQ(again.Page().LeftMargin, 4);
  EXPECT_EQ(again.Items().size(), count);
  EXPECT_EQ(again.Items().back().FieldName, "YBF");
  EXPECT_DOUBLE_EQ(Item(again, "Invoice_Date")->LeftMargin, 33);
  EXPECT_FALSE(Item(again, "Trans_Money")->FontSize.has_value());
}

}  // namespace
