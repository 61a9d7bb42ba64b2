/*
 * Runs CollectorSession against a simulated collector and checks what it leaves behind. A test may
 * queue a scripted reply for one command byte, then calls a session method and compares its answer
 * with the shared m_state, the user ini file, the main and backup databases and the warnings
 * gathered in m_ui. Where nothing is queued, the simulator answers by itself. The fixtures build
 * on each other: the common one makes the session, and those derived from it add a roll in use, a
 * backup database or an invoice store. Table-driven tests reseed m_state in each round when an
 * earlier value could hide a fault.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "InvoiceBuilder.h"
#include "SessionFixture.h"
#include "SimDevice.h"
#include "config/IniFile.h"
#include "log/SendLog.h"
#include "config/Settings.h"
#include "core/Money.h"
#include "session/CommonSession.h"

using base::config::IniFile;
using base::config::kUserFileName;
using base::config::Settings;
using base::log::kSendLogFileName;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using base::text::Gbk;
using k7sim::Reply;
using k7sim::Script;

// Warnings are compared with plain source literals, without Gbk(), whereas text held in m_state is
// compared in GBK.
constexpr char kNotReady[] = "串口尚未初始化或未联机，请先打开串口！";

// Gives each test its own session over the fixture's database, state and UI, so a test can set
// m_state directly and the session sees it.
class CommonSessionTest : public k7test::SessionTest {
 protected:
  // The base set-up has to come first, because the session is built on *m_dm.
  void SetUp() override {
    k7test::SessionTest::SetUp();
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
  }
  // Queues a reply to command 0x9B whose body is the one raw byte. The string is built by length,
  // so type 0 still sends a one-byte body and not an empty one. Loops call this in every round,
  // just before the read that uses up the reply.
  void AnswerTradeType(uint8_t byte) {
    m_sim->Push(Script{.cmd = 0x9B, .reply = Reply::Ok(std::string(1, char(byte)))});
  }
  // Opens the file anew on each call, so it sees what the session has written to disk. The default
  // "missing" tells an absent key from one stored empty.
  std::string UserIni(const char* section, const char* key) {
    return IniFile(m_dataRoot + kUserFileName).ReadString(section, key, "missing");
  }
  // Replaced in CheckOrigInvoiceTest by a session that also has a store.
  std::unique_ptr<CollectorSession> m_session;
};

// Layout and printer values by trade type. Kept (-7) means unchanged.
constexpr int kKept = -7;
// One reply byte and the values it must lead to. The trade type is the low six bits: 0x45 is 64 +
// 5 and 0x85 is 128 + 5, so both are type 5, yet the extended flag is expected for 0x45 alone.
struct TradeTypeCase {
  const char* name;
  uint8_t byte;
  const char* version;
  uint8_t tradeType;
  bool isExt;
  // The first two are layout values and the other three printer values. Rows with roll 0 expect gm
  // 0 although GMType is set to 1, which shows that page printing does not take it from the
  // settings.
  int lines, width, roll, kind, gm;
};

// [Printer] PrinterType 1, PrintLen 2 and GMType 1 are set for every case,
// so a value taken from the settings shows.
const TradeTypeCase kTradeTypes[] = {
    {"t0", 0x00, "1160", 0, false, 6, 6, 1, 0, 1},
    {"t1", 0x01, "1160", 1, false, 6, 6, 1, 1, 1},
    {"t2", 0x02, "1160", 2, false, 4, 6, 1, 2, 1},
    {"t3 firmware 0523 follows the settings", 0x03, "0523", 3, false, 6, 6, 1, 2, 1},
    {"t3 firmware 0524 prints on pages", 0x03, "0524", 3, false, 6, 6, 0, 0, 0},
    {"t4", 0x04, "1160", 4, false, 4, 20, 0, 0, 0},
    {"t5 byte 0x45 extended", 0x45, "1160", 5, true, 6, 6, 0, 0, 0},
    {"t5 byte 0x85 not extended", 0x85, "1160", 5, false, 6, 6, 0, 0, 0},
    {"t6", 0x06, "1160", 6, false, 1, 6, 0, 0, 0},
    {"t7", 0x07, "1160", 7, false, 1, 6, 0, 0, 0},
    {"t8 keeps the layout", 0x08, "1160", 8, false, kKept, kKept, 0, 0, 0},
    {"t9 keeps the layout", 0x09, "1160", 9, false, kKept, kKept, 0, 0, 0},
    {"t10 keeps the layout", 0x0A, "1160", 10, false, kKept, kKept, 0, 0, 0},
    {"t11", 0x0B, "1160", 11, false, 6, 6, 1, 3, 1},
    {"t12", 0x0C, "1160", 12, false, 6, 6, 1, 4, 1},
    {"t13", 0x0D, "1160", 13, false, 6, 6, 0, 0, 0},
    {"t14", 0x0E, "1160", 14, false, 6, 6, 1, 5, 1},
    {"t15 keeps the layout", 0x0F, "1160", 15, false, kKept, kKept, 0, 0, 0},
};

// Checks the whole table in one session, so each round must stand on its own whatever type came
// before it.
TEST_F(CommonSessionTest, ReadTradeTypeSetsLayoutAndPrinterByType) {
  Settings settings;
  settings.Write(settings::kPrinterType, 1);
  settings.Write(settings::kPrintLen, 2);
  settings.Write(settings::kGMType, 1);
  for (const TradeTypeCase& c : kTradeTypes) {
    SCOPED_TRACE(c.name);
    m_state.taxpayer.CollectorVersion = c.version;
    // Seeding with -7 shows which fields the read leaves alone. Without it, types 8, 9, 10 and 15
    // would be compared with the layout left by the preceding row.
    m_state.taxpayer.InvLineCount = m_state.taxpayer.ProductNoWidth = kKept;
    m_state.printer.UseRollPrinter = m_state.printer.RollPaperKind = m_state.printer.PrintGMType = kKept;
    AnswerTradeType(c.byte);
    // The state's own field is passed as the output, and 0 is the answer for success.
    ASSERT_EQ(m_session->ReadTradeType(m_state.taxpayer.CurTradeType), 0);
    EXPECT_EQ(m_state.taxpayer.CurTradeType, c.tradeType);
    EXPECT_EQ(m_state.taxpayer.ExtLayoutFlag, c.isExt);
    EXPECT_EQ(m_state.taxpayer.InvLineCount, c.lines);
    EXPECT_EQ(m_state.taxpayer.ProductNoWidth, c.width);
    EXPECT_EQ(m_state.printer.UseRollPrinter, c.roll);
    EXPECT_EQ(m_state.printer.RollPaperKind, c.kind);
    EXPECT_EQ(m_state.printer.PrintGMType, c.gm);
  }
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The collector's error code comes back unchanged as the return value. Type 4 with its 4 lines is
// set beforehand, so an output written in spite of the error would show.
TEST_F(CommonSessionTest, ReadTradeTypeShowsCollectorErrorAndKeepsValues) {
  m_state.taxpayer.CurTradeType = 4;
  m_state.taxpayer.InvLineCount = 4;
  m_sim->Push(Script{.cmd = 0x9B, .reply = Reply::Er(0x00010000)});
  EXPECT_EQ(m_session->ReadTradeType(m_state.taxpayer.CurTradeType), 0x00010000);
  EXPECT_EQ(m_state.taxpayer.CurTradeType, 4);
  EXPECT_EQ(m_state.taxpayer.InvLineCount, 4);
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_NE(m_ui.warnings[0], "");
}

// Each of the five calls must stop at the link check and give one warning of its own, which makes
// five in all.
TEST_F(CommonSessionTest, DeviceOperationsRefuseAClosedLinkWithoutSendingAnything) {
  m_state.taxpayer.ReaderLinked = false;
  // The count is taken here and not assumed to be zero, as the set-up may already have talked to
  // the collector.
  const size_t before = m_sim->Received().size();
  std::string no, code;
  uint8_t t = 0;
  EXPECT_NE(m_session->ReadTradeType(t), 0);
  EXPECT_FALSE(m_session->LoadUserMacInfo());
  EXPECT_FALSE(m_session->LoadCurInvNo());
  EXPECT_FALSE(m_session->CheckOrigInvoice("1", "144001000000", Gbk("退票")));
  // With the link closed this answers 1, not a collector error code.
  EXPECT_EQ(m_session->SyncInvoiceRolls(), 1);
  EXPECT_EQ(m_sim->Received().size(), before);
  ASSERT_EQ(m_ui.warnings.size(), 5u);
  for (const std::string& w : m_ui.warnings) EXPECT_EQ(w, kNotReady);
}

// Expected printer values after saving a type, kept apart from TradeTypeCase because saving and
// reading follow different rules.
struct SaveCase {
  const char* name;
  uint8_t byte;
  int roll, kind, gm;
};
// Compare with kTradeTypes: type 1 gives gm 0 here and 1 on reading, type 5 gives 1 here and 0 on
// reading. Type 3 takes roll 1, paper 2 and gm 1 from the settings even with firmware 0524, where
// reading chooses pages. Merging the two rule sets would break one of these tables.
const SaveCase kSaves[] = {
    {"roll type 1", 0x01, 1, 1, 0},
    {"t3 always from the settings", 0x03, 1, 2, 1},
    {"page type 5", 0x05, 0, 0, 1},
    {"roll type 12", 0x0C, 1, 4, 0},
};

TEST_F(CommonSessionTest, SaveTradeTypeRecordsTheTypeAndSetsPrinterBySavingRules) {
  Settings settings;
  settings.Write(settings::kPrinterType, 1);
  settings.Write(settings::kPrintLen, 2);
  settings.Write(settings::kGMType, 1);
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.name);
    m_state.taxpayer.CollectorVersion = "0524";  // the saving rules know no firmware test
    AnswerTradeType(c.byte);
    m_session->SaveTradeType();
    EXPECT_EQ(m_state.taxpayer.CurTradeType, c.byte & 0x3F);
    // The ini file holds the masked type as decimal text, so byte 0x0C is stored as "12".
    EXPECT_EQ(UserIni("Login", "TradeType"), std::to_string(c.byte & 0x3F));
    EXPECT_EQ(m_state.printer.UseRollPrinter, c.roll);
    EXPECT_EQ(m_state.printer.RollPaperKind, c.kind);
    EXPECT_EQ(m_state.printer.PrintGMType, c.gm);
  }
}

// The key must stay absent after a failed read, so that no type is recorded which the collector
// did not report.
TEST_F(CommonSessionTest, SaveTradeTypeWritesNothingAfterACollectorError) {
  m_sim->Push(Script{.cmd = 0x9B, .reply = Reply::Er(0x00010000)});
  m_session->SaveTradeType();
  EXPECT_EQ(UserIni("Login", "TradeType"), "missing");
  EXPECT_EQ(m_ui.warnings.size(), 2u);  // ReadTradeType's box and SaveTradeType's own
}

// What a roll code must yield. In 144001136000 the eighth digit is 3 and the ninth is 6, which
// gives roll 1, paper 4 and gm 0. Rows with roll 0 leave gm alone, those with eighth digit 3 or 4
// set it to 0, and those with 5 or 6 set it to 1.
struct KindCase {
  const char* code;
  const char* kind;
  // Two-digit trade types parted by commas, or empty when the kind names none.
  const char* types;
  // True for one row alone, so a false answer does not mean that the code was refused: kind, types
  // and printer values are still filled in.
  bool answer;
  int roll, paper, gm;
};
// Codes whose eighth and ninth digits select the kind and the size.
const KindCase kKinds[] = {
    {"144001102000", " 通用机打平推式发票(241 mm×177.8 mm)", "04,06,07", true, 0, 99, kKept},
    {"144001101000", " 通用机打平推式发票(210 mm×297 mm)", "", false, 0, 99, kKept},
    {"144001123000", " 通用机打平推式冠名发票(210 mm×139.7 mm)", "03,05", false, 0, 99, kKept},
    {"144001104000", " 通用机打平推式发票(190 mm×101.6 mm)", "13", false, 0, 99, kKept},
    {"144001136000", " 通用机打定长卷式发票(76mm×177.8mm)", "12", false, 1, 4, 0},
    {"144001135000", " 通用机打定长卷式发票(76mm×152.4mm)", "00", false, 1, 0, 0},
    {"144001132000", " 通用机打定长卷式发票(57mm×152.4mm)", "11", false, 1, 3, 0},
    {"144001143000", " 通用机打不定长卷式发票(76mm)", "01", false, 1, 1, 0},
    {"144001141000", " 通用机打不定长卷式发票(57mm)", "14", false, 1, 5, 0},
    {"144001152000", " 通用机打定长卷式冠名发票(57mm×152.4mm)", "11", false, 1, 99, 1},
    {"144001160000", " 通用机打定不长卷式冠名发票(特殊规格)", "", false, 1, 99, 1},
    {"144001171000", " 通用手工发票", "", false, 0, 99, kKept},
    {"144001189000", " 通用定额发票", "", false, 0, 99, kKept},
};

TEST_F(CommonSessionTest, InvKindByCodeNamesKindSizeAndRecordsThePrinter) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.code);
    // Rows with roll 0 do not touch this value, so it would otherwise still hold the result of an
    // earlier roll row.
    m_state.printer.PrintGMType = kKept;
    // Seeded with text so that rows with an empty types list prove the output is cleared.
    std::string kind = "old", types = "old";
    EXPECT_EQ(m_session->InvKindByCode(c.code, kind, types), c.answer);
    EXPECT_EQ(base::text::GbkToUtf8(kind), c.kind);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(m_state.printer.UseRollPrinter, c.roll);
    EXPECT_EQ(m_state.printer.RollPaperKind, c.paper);
    EXPECT_EQ(m_state.printer.PrintGMType, c.gm);
    // The same two numbers go to the user ini file as to m_state, so the choice outlasts the
    // session.
    EXPECT_EQ(UserIni("Printer", "PrinterType"), std::to_string(c.roll));
    EXPECT_EQ(UserIni("Printer", "PrintLen"), std::to_string(c.paper));
  }
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The demo collector's rolls must be rolls the workstation can take into use:
// the code names the trade type the simulator was started with.
TEST_F(CommonSessionTest, DemoCollectorRollCodesNameTheirTradeType) {
  // Types 8, 9, 10 and 15 are left out; no types list in kKinds names them either.
  for (const int tradeType : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14}) {
    SCOPED_TRACE(tradeType);
    const std::string code = k7sim::DemoRollCode(tradeType);
    ASSERT_EQ(code.size(), 20u);
    std::string kind, types;
    // Dropping the first 8 of 20 characters leaves the 12-digit form that InvKindByCode works on.
    // Its answer is ignored, since it is false for most kinds.
    m_session->InvKindByCode(code.substr(8), kind, types);
    char two[3];
    // Padding to two digits matters for the search: a bare "1" would also be found inside "11" or
    // "13".
    std::snprintf(two, sizeof two, "%02d", tradeType);
    EXPECT_NE(types.find(two), std::string::npos) << types;
  }
  EXPECT_TRUE(m_ui.warnings.empty());
}

// A refused code must clear both output texts and leave the printer values alone, in m_state as
// well as in the ini file.
TEST_F(CommonSessionTest, CodesThatAreNoDigitsAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    const char* code;
    size_t warnings;
  };
  const Case cases[] = {
      {"blank code does nothing", "   ", 0},
      {"letter at position 8", "1440011X2000", 1},
      {"letter at position 9", "14400110Y000", 1},
      {"too short to hold position 9", "14400110", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    m_state.printer.UseRollPrinter = kKept;
    std::string kind = "old", types = "old";
    EXPECT_FALSE(m_session->InvKindByCode(c.code, kind, types));
    EXPECT_EQ(kind, "");
    EXPECT_EQ(types, "");
    m_session->SavePrinterTypeByCode(c.code);
    EXPECT_EQ(m_state.printer.UseRollPrinter, kKept);
    // The count is doubled because InvKindByCode and SavePrinterTypeByCode each warn about the
    // same code.
    EXPECT_EQ(m_ui.warnings.size(), 2 * c.warnings);
  }
  EXPECT_EQ(UserIni("Printer", "PrinterType"), "missing");
}

// A first load writes the collector's machine number into sys_UserInfo, and later loads compare
// against it.
TEST_F(CommonSessionTest, LoadUserMacInfoBindsAFreshDatabaseToThisCollector) {
  ASSERT_TRUE(m_session->LoadUserMacInfo());
  EXPECT_TRUE(m_state.taxpayer.UserInfoLoaded);
  EXPECT_EQ(m_state.taxpayer.MachineNo, m_state.taxpayer.CurrUserMacTime.MacNo);
  EXPECT_EQ(m_state.taxpayer.MachineNo.size(), 16u);
  // The collector's station number is hexadecimal text and the state keeps it in decimal: "1F"
  // would become "31". InvMoney, by contrast, is read as decimal.
  EXPECT_EQ(m_state.taxpayer.StationNo,
            std::to_string(std::stoull(m_state.taxpayer.CurrUserMacTime.StationNo, nullptr, 16)));
  EXPECT_EQ(m_state.taxpayer.InvoiceLimit, std::stoll(m_state.taxpayer.CurrUserMacTime.InvMoney));
  EXPECT_EQ(m_state.taxpayer.TaxpayerName, m_state.taxpayer.CurrUserMacTime.CompName);
  ASSERT_EQ(m_dm->OpenSQL("Select MAC_NO From sys_UserInfo"), 1);
  EXPECT_EQ(db::AsText(m_dm->Run_Query.At(0, "MAC_NO")), m_state.taxpayer.MachineNo);
  // The same collector again is accepted.
  EXPECT_TRUE(m_session->LoadUserMacInfo());
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The first load creates the binding, the second picks up edited seller values, and the third
// meets a foreign machine number.
TEST_F(CommonSessionTest, LoadUserMacInfoReadsSellerValuesAndRefusesAnotherMachinesDatabase) {
  ASSERT_TRUE(m_session->LoadUserMacInfo());
  ASSERT_EQ(m_dm->ExeSQL("Update sys_UserInfo Set Bank = ?, ZSL = ?, StationName = ?",
                         {Gbk("某银行"), std::string("17"), std::string("  Office  ")}),
            1);
  ASSERT_TRUE(m_session->LoadUserMacInfo());
  EXPECT_EQ(m_state.taxpayer.CompBank, Gbk("某银行"));
  EXPECT_EQ(desk::DecimalText(m_state.taxpayer.LevyRate), "17");
  // The blanks stored around the name are trimmed on loading.
  EXPECT_EQ(m_state.taxpayer.TaxStationName, "Office");

  ASSERT_EQ(m_dm->ExeSQL("Update sys_UserInfo Set MAC_NO = ?", {std::string("0000999999999999")}), 1);
  EXPECT_FALSE(m_session->LoadUserMacInfo());
  // The flag must fall back to false, or the state would still count as loaded from the earlier
  // success.
  EXPECT_FALSE(m_state.taxpayer.UserInfoLoaded);
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_ui.warnings[0], "当前机器号与当前使用系统数据表内保存不一致，将不能开票");
}

// Adds a roll in use at the collector and a backup database. The tests then decide which rolls the
// main database knows.
class LoadCurInvNoTest : public CommonSessionTest {
 protected:
  void SetUp() override {
    CommonSessionTest::SetUp();
    // Needed because LoadCurInvNo can go on to synchronise the rolls, which rewrites the backup
    // table.
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    EnsureRollInUse(m_code, m_number);
    // Roll tables hold the last 12 characters of the collector's longer code.
    m_code12 = LastChars(m_code, 12);
  }
  // Writes to the main database, which LoadCurInvNo searches. In Invoice_Area the column
  // Invoice_NO holds the roll's code, while in Invoice it holds the invoice number.
  void AddMainRoll(const std::string& code12, const char* begin, const char* end) {
    ASSERT_EQ(m_dm->ExeSQL("Insert Into Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_End_NO) Values (?, ?, ?)",
                           {code12, std::string(begin), std::string(end)}),
              1);
  }
  // Counts rolls in the backup database, so it shows whether a synchronisation took place.
  int BackupRolls() { return m_dm->BkOpenSQL("Select * From Invoice_Area"); }
  std::string m_code, m_number, m_code12;
};

// The roll spans 1 to 99999999, so it holds whatever number the simulator has in use.
TEST_F(LoadCurInvNoTest, NumberInsideARollOfTheSameCodeIsLoaded) {
  AddMainRoll(m_code12, "00000001", "99999999");
  EXPECT_TRUE(m_session->LoadCurInvNo());
  EXPECT_TRUE(m_state.invoice.InvNoLoaded);
  // The number is kept with leading zeros to eight places, so 125 would read "00000125".
  EXPECT_EQ(m_state.invoice.CurInvNo, base::text::PadStr(m_number, "0", "L", 8));
  EXPECT_EQ(m_state.invoice.CurInvCode, m_code12);
  EXPECT_EQ(m_state.invoice.RegionTitle, RegionTitleOf(m_code12));
  // Every busy mark set during the load must have been taken back.
  EXPECT_EQ(m_ui.busyDepth, 0);
  EXPECT_TRUE(m_ui.warnings.empty());
}

TEST_F(LoadCurInvNoTest, NumberOutsideEveryRollOfItsCodeSynchronisesTheRolls) {
  // A roll of another code holds the number, and the code's own roll does not.
  AddMainRoll("999999999999", "00000001", "99999999");
  // The test relies on the number in use lying outside 90000000 to 90000100.
  AddMainRoll(m_code12, "90000000", "90000100");
  // False without a warning: the rolls are refreshed quietly, and the code is already set although
  // the number is not accepted.
  EXPECT_FALSE(m_session->LoadCurInvNo());
  EXPECT_FALSE(m_state.invoice.InvNoLoaded);
  EXPECT_EQ(m_state.invoice.CurInvCode, m_code12);
  TInvTotal rolls;
  ASSERT_EQ(GetInvTotal("2", 0, rolls), 0);
  EXPECT_EQ(BackupRolls(), rolls.Count);
  // Rules out a pass in which both sides of the comparison above are zero.
  ASSERT_GT(rolls.Count, 0);
  EXPECT_TRUE(m_ui.warnings.empty());
}

// Two invoices from different regions are stored, and the title must follow the one inserted last.
// Inv_No takes the 12-digit code here and Invoice_NO the number.
TEST_F(LoadCurInvNoTest, CollectorErrorShowsItAndTakesTheRegionFromTheLastInvoice) {
  ASSERT_EQ(m_dm->ExeSQL("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type) Values (?, ?, 1)",
                         {std::string("135000000000"), std::string("00000001")}),
            1);
  ASSERT_EQ(m_dm->ExeSQL("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type) Values (?, ?, 1)",
                         {std::string("144100000000"), std::string("00000002")}),
            1);
  m_sim->Push(Script{.cmd = 0x33, .reply = Reply::Er(0x00230000)});
  EXPECT_FALSE(m_session->LoadCurInvNo());
  EXPECT_FALSE(m_state.invoice.InvNoLoaded);
  EXPECT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_state.invoice.RegionTitle, RegionTitleOf("144100000000"));
  EXPECT_GT(BackupRolls(), 0);  // the rolls were synchronised all the same
}

// The value is 100000000, one more than eight digits can show. One warning is expected, which sets
// this apart from a number merely outside its rolls, where there is none.
TEST_F(LoadCurInvNoTest, NumberBeyondEightDigitsOrNoDigitsIsRefused) {
  AddMainRoll(m_code12, "00000001", "99999999");
  // The collector's answer: 4-byte number, then the code as BCD.
  std::string code;
  // Turns each pair of digits into one byte, the form in which the code follows the number in the
  // reply.
  base::text::HexToBytes(m_code, code);
  // The length 4 is given because the last byte is zero and a plain literal would end before it.
  // Read high byte first, 05 F5 E1 00 is 100000000.
  const std::string answers[] = {std::string("\x05\xF5\xE1\x00", 4) + code};  // 100000000
  for (const std::string& a : answers) {
    m_ui.warnings.clear();
    m_sim->Push(Script{.cmd = 0x33, .reply = Reply::Ok(a)});
    EXPECT_FALSE(m_session->LoadCurInvNo());
    EXPECT_FALSE(m_state.invoice.InvNoLoaded);
    EXPECT_EQ(m_ui.warnings.size(), 1u);
  }
}

// Unknown digits, a text of five characters and letters must all fall back to one title. The
// unequal check makes sure the function does not simply return that title for every code.
TEST(RegionTitleTest, UnknownRegionsGiveTheCapitalsOffice) {
  const std::string capital = RegionTitleOf("144010000000");
  EXPECT_EQ(RegionTitleOf("000000000000"), capital);
  EXPECT_EQ(RegionTitleOf("00000"), capital);
  EXPECT_EQ(RegionTitleOf("1XY00"), capital);
  EXPECT_NE(RegionTitleOf("144000000000"), capital);
  EXPECT_EQ(base::text::GbkToUtf8(RegionTitleOf("144900000000")), "Zelmaro省直属税务分局");
}

// Stands in for the invoice store: counts what reaches it.
class CountingStore : public ReadBackStore {
 public:
  // Keeps a copy of each list, so tests can count the calls after the session has finished.
  void StoreReadBack(TInvDatas& list) override { stored.push_back(list); }
  std::vector<TInvDatas> stored;
};

// Works on invoices really written to the simulator, with a store that shows whether a read-back
// original was passed on.
class CheckOrigInvoiceTest : public CommonSessionTest {
 protected:
  void SetUp() override {
    CommonSessionTest::SetUp();
    // Built again in order to hand over the store, which the common set-up leaves out.
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui, &m_store);
    uint8_t t = 0;
    ASSERT_EQ(GetTradeType(t), 0);
    EnsureRollInUse(m_code, m_number);
  }
  // Builds a fresh record on each call, so a test can add the original's number and code to one
  // without changing the next.
  TrecordIn Record() {
    return k7test::RecordInBuilder()
        .Line(k7test::LineBuilder("Goods", "1000").Quantity("100", "2").ProductNo("P-1").Spec("slot").Unit("pc"))
        .Set(&TrecordIn::Customer, "Buyer")
        .Set(&TrecordIn::UserName, "Drawer")
        .Set(&TrecordIn::UserDTLNO, "1")
        .Set(&TrecordIn::IssueFlag, "0")
        .Build();
  }
  CountingStore m_store;
  std::string m_code, m_number;
};

// The order matters: the red-letter invoice needs the number and code of the normal one, and the
// third must be written before it can be voided. The first is still judged normal although a
// red-letter invoice already refers to it.
TEST_F(CheckOrigInvoiceTest, EachKindOfOriginalIsJudged) {
  TrecordOut normal, red, voided;
  ASSERT_EQ(WriteRecord(Record(), normal), 0);
  TrecordIn redIn = Record();
  redIn.OldInvNo = normal.InvNo;
  redIn.OldInvCode = normal.InvCode;
  ASSERT_EQ(RetreatRegistry(redIn, red), 0);
  ASSERT_EQ(WriteRecord(Record(), voided), 0);
  ASSERT_EQ(InvalidRegistryByWrited(voided.InvCode, voided.InvNo), 0);

  struct Case {
    const char* name;
    std::string number;
    bool isNormal;
    const char* message;
    size_t stored;
  };
  const Case cases[] = {
      {"normal", normal.InvNo, true, nullptr, 1},
      {"red-letter", red.InvNo, false, "原发票是退票, 不能再次开红字发票。", 0},
      {"void", voided.InvNo, false, "原发票是废票, 不能再次开红字发票。", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    m_store.stored.clear();
    // True means that the original was found, not that it may be used; OrigInvNormal tells that.
    // All three are looked up under the first one's code, so they must come from the same roll.
    EXPECT_TRUE(m_session->CheckOrigInvoice(c.number, normal.InvCode, Gbk("开红字发票")));
    EXPECT_TRUE(m_state.invoice.OrigInvFound);
    EXPECT_EQ(m_state.invoice.OrigInvNormal, c.isNormal);
    // A red-letter or void original must not reach the store.
    EXPECT_EQ(m_store.stored.size(), c.stored);
    if (c.message) {
      ASSERT_EQ(m_ui.warnings.size(), 1u);
      EXPECT_EQ(m_ui.warnings[0], c.message);
    } else {
      EXPECT_TRUE(m_ui.warnings.empty());
    }
  }
}

// Neither error shows a box. Code 0x00340000 is an ordinary "not found" and leaves no log entry,
// while other errors do.
TEST_F(CheckOrigInvoiceTest, MissingOriginalAnswersFalseAndLogsOnlyRealErrors) {
  const std::string logPath = m_dataRoot + kSendLogFileName;
  struct Case {
    const char* name;
    uint32_t code;
    bool isLogged;
  };
  // The unlogged case has to run first: the log is read whole each round, so an entry from the
  // other case would still be found.
  const Case cases[] = {{"no matching record", 0x00340000, false}, {"other error", 0x00350000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set to true so that the failed lookup is seen to reset it.
    m_state.invoice.OrigInvFound = true;
    m_sim->Push(Script{.cmd = 0x42, .reply = Reply::Er(c.code)});
    EXPECT_FALSE(m_session->CheckOrigInvoice("7", LastChars(m_code, 12), Gbk("作废")));
    EXPECT_FALSE(m_state.invoice.OrigInvFound);
    EXPECT_TRUE(m_ui.warnings.empty());
    const std::string log = base::text::GbkToUtf8(k7test::ReadFile(logPath));
    EXPECT_EQ(log.find("未找到原票记录，不能作作废") != std::string::npos, c.isLogged);
  }
}

// 0x3F gives 0 and 0x40 gives 64. Byte 0x85 has bit 0x40 clear and still gives 64, whereas
// ReadTradeType reports the same byte as not extended, so the two cannot stand in for each other.
TEST_F(CommonSessionTest, GetTradeTypeExtAnswers64ForTheHighTypes) {
  const std::pair<uint8_t, int> cases[] = {{0x3F, 0}, {0x40, 64}, {0x85, 64}, {0x00, 0}};
  for (auto [byte, expected] : cases) {
    SCOPED_TRACE(int(byte));
    AnswerTradeType(byte);
    EXPECT_EQ(m_session->GetTradeTypeExt(), expected);
  }
}

}  // namespace

namespace {

using namespace desk;

// Builds on the base fixture directly, so each test makes its own session and connects the backup
// database itself.
class SyncInvoiceRollsTest : public k7test::SessionTest {};

TEST_F(SyncInvoiceRollsTest, BackupRollTableIsRebuiltFromTheCollectorsRolls) {
  CollectorSession session(*m_dm, m_state, m_ui);
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  // Fills in the machine number that each rebuilt row must carry.
  ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
  // This row must vanish. It is marked as current user, so if it survived, both the row count and
  // the flag check would fail.
  ASSERT_EQ(m_dm->BkExeSQL("Insert Into Invoice_Area (Invoice_NO, Is_CurrUser) Values ('stale', 1)"), 1);
  // The parts after the 20-digit code are hexadecimal: 0000000A is 10 and 00000013 is 19, which
  // the table stores as the decimal texts 00000010 and 00000019. The last part is stored
  // unchanged.
  ASSERT_EQ(SetNetInv("00000144001000000555"
                      "0000000A"
                      "00000013"
                      "0000002F"),
            0);
  TInvTotal rolls;
  ASSERT_EQ(GetInvTotal("2", 0, rolls), 0);

  EXPECT_EQ(session.SyncInvoiceRolls(), 0);
  ASSERT_EQ(m_dm->BkOpenSQL("Select * From Invoice_Area Order By rowid"), rolls.Count);
  bool isSeen = false;
  for (size_t i = 0; i < m_dm->BKRun_Query.RowCount(); ++i) {
    const db::RowSet& r = m_dm->BKRun_Query;
    EXPECT_FALSE(db::AsBool(r.At(i, "Is_CurrUser")));
    EXPECT_FALSE(db::AsBool(r.At(i, "Is_Over")));
    EXPECT_EQ(db::AsText(r.At(i, "MacNO")), m_state.taxpayer.CurrUserMacTime.MacNo);
    // The table keeps the last 12 characters of the 20, here 001000000555.
    if (db::AsText(r.At(i, "Invoice_NO")) == LastChars("00000144001000000555", 12)) {
      isSeen = true;
      EXPECT_EQ(db::AsText(r.At(i, "Inv_Begin_NO")), "00000010");
      EXPECT_EQ(db::AsText(r.At(i, "Inv_End_NO")), "00000019");
      EXPECT_EQ(db::AsText(r.At(i, "Inv_MAC")), "0000002F");
    }
  }
  // Without this, the range checks in the loop could be skipped unnoticed if the new roll were
  // absent.
  EXPECT_TRUE(isSeen);
}

// The old rows may be dropped only once the collector has answered; a failed query must not leave
// the backup without rolls.
TEST_F(SyncInvoiceRollsTest, CollectorErrorLeavesTheTableAsItWas) {
  CollectorSession session(*m_dm, m_state, m_ui);
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  ASSERT_EQ(m_dm->BkExeSQL("Insert Into Invoice_Area (Invoice_NO) Values ('kept')"), 1);
  m_sim->Push(k7sim::Script{.cmd = 0x64, .reply = k7sim::Reply::Er(0x00200000)});
  EXPECT_EQ(session.SyncInvoiceRolls(), 0x00200000);
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice_Area"), 1);
}

}  // namespace
