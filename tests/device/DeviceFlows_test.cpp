/*
 * Runs the taxpayer, self-test and department flows without a window. A test sets up the simulated
 * collector or pushes a scripted reply, queues the operator's answers in m_dev, calls the flow,
 * and then checks the commands sent, the messages recorded, the stored rows or the session flags.
 * Answers have to be queued before the call, because the fake takes an empty queue as No. The
 * flows hand out GBK text, so it is converted to UTF-8 before it is compared with the Chinese
 * literals here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "data/DepartmentStore.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "device/DepartmentFlow.h"
#include "device/SelfTestFlow.h"
#include "device/UserInfoFlow.h"

namespace {

using namespace desk;
using base::text::Gbk;
using k7sim::Reply;
using k7sim::Script;
using k7test::FakeChangeServer;
using k7test::FakeDeviceUi;

// gtest builds a new fixture object for each test, so the recorded boxes, the queued answers and
// the identity counter do not carry over from one test to the next.
class DeviceFlowTest : public k7test::SessionTest {
 protected:
  // Goes through the whole received log and adds 1 for each match. The result is a running total:
  // a second command in the same test raises it to 2 instead of starting again at 1.
  size_t Count(uint8_t cmd) const {
    size_t n = 0;
    for (const k7sim::Request& r : m_sim->Received()) n += r.cmd == cmd;
    return n;
  }
  FakeDeviceUi m_dev;
  FakeChangeServer m_server;
};

// ---- taxpayer and card data ----

TEST_F(DeviceFlowTest, ShowStoresTheCardDataIntoAnEmptyTaxpayerTable) {
  // The length 4 has to be given, because a plain literal would end at the first zero byte. The
  // low bytes A1 B2 are 161 * 256 + 178 = 41394, which the view shows in decimal while the table
  // keeps all four bytes as hexadecimal text.
  m_sim->State()->stationNo = std::string("\x00\x00\xA1\xB2", 4);
  UserInfoRow before;
  ASSERT_EQ(SystemValues(*m_dm).ReadUserInfo(before), 0);  // no row yet
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  EXPECT_EQ(view.stationNo, "41394");
  EXPECT_EQ(view.taxNo, "110105600000001");
  EXPECT_EQ(view.limit, "100000");
  EXPECT_EQ(base::text::GbkToUtf8(view.compName), "示范商贸有限公司");
  EXPECT_NE(view.clock, 0);
  UserInfoRow row;
  ASSERT_EQ(SystemValues(*m_dm).ReadUserInfo(row), 1);
  EXPECT_EQ(row.Station_NO, "0000A1B2");  // stored as read
  EXPECT_EQ(row.Tax_NO, "110105600000001");
  // The view holds yuan and the table holds fen: 100000 * 100 = 10000000.
  EXPECT_EQ(row.Inv_Money, 10000000);  // fen
  EXPECT_TRUE(m_dev.boxes.empty()) << "a plain read reports nothing";
}

TEST_F(DeviceFlowTest, OpenedDuringInitialisationReportsSuccessOnceAndClearsTheFlag) {
  // Stands for the form being opened as a step of the initialisation. The first successful read
  // reports it and drops the flag, so ReadAgain on the same flow stays silent.
  m_state.window.InitInProgress = true;
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  ASSERT_EQ(m_dev.Texts(), std::vector<std::string>{"初始化操作成功！"});
  EXPECT_FALSE(m_state.window.InitInProgress);
  ASSERT_TRUE(flow.ReadAgain(view));
  EXPECT_EQ(m_dev.boxes.size(), 1u) << "no other success text follows";
}

TEST_F(DeviceFlowTest, ACollectorRefusalLeavesTheTaxpayerTableUntouched) {
  // Makes the simulator refuse this command instead of answering from its state. The flow must
  // stop before it stores anything, hence zero rows below and a single warning.
  m_sim->Push(Script{.cmd = 0x60, .reply = Reply::Er(0x00370000)});
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  EXPECT_FALSE(flow.Show(view));
  UserInfoRow row;
  EXPECT_EQ(SystemValues(*m_dm).ReadUserInfo(row), 0);
  ASSERT_EQ(m_dev.boxes.size(), 1u);
  EXPECT_EQ(m_dev.boxes[0].icon, BoxIcon::Warning);
}

TEST_F(DeviceFlowTest, WithoutTheLinkNothingIsSent) {
  m_state.taxpayer.ReaderLinked = false;
  // The log may already hold traffic from the fixture's own start, so the test compares its size
  // before and after instead of expecting it to be empty.
  const size_t before = m_sim->Received().size();
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  EXPECT_FALSE(flow.Show(view));
  flow.GetTaxItems();
  EXPECT_EQ(m_sim->Received().size(), before);
  // One text from Show and one from GetTaxItems: both check the link for themselves.
  EXPECT_EQ(m_dev.Texts(), (std::vector<std::string>{"串口尚未初始化或未联机，请先打开串口！",
                                                     "串口尚未初始化或未联机，请先打开串口！"}));
}

TEST_F(DeviceFlowTest, TaxItemsAreStoredWithTheirRateTextAndIndexZeroLeftOut) {
  // Rates are in hundredths of a percent: 300 becomes "3" without decimals, 1350 becomes "13.50"
  // and 550 becomes "5.50". The entry with index 0 sits between valid ones, so skipping it must
  // not end the loop early; index 3 after it is still stored.
  m_sim->State()->taxItems = {{1, 0x01010001, 300, Gbk("商业"), "A"},
                              {2, 0x01010002, 1350, Gbk("服务业"), "B"},
                              {0, 0x01010003, 600, Gbk("空项"), "C"},
                              {3, 0x01010004, 550, Gbk("建筑业"), "D"}};
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  flow.GetTaxItems();
  EXPECT_EQ(m_dev.Texts(), std::vector<std::string>{"读取税目信息操作成功"});
  ProductStore products(*m_dm);
  const std::vector<std::pair<std::string, std::string>> expected = {{"01", "3"}, {"02", "13.50"}, {"03", "5.50"}};
  for (const auto& [index, rate] : expected) {
    TaxItemRow row;
    ASSERT_TRUE(products.FindTaxItem(index, row)) << index;
    EXPECT_EQ(row.TaxRate, rate) << index;
  }
  // Indexes are stored as two digits, so a wrongly kept entry 0 would be found under "00".
  EXPECT_FALSE(products.TaxItemExists("00"));
}

TEST_F(DeviceFlowTest, StationCodeTogglesBetweenDecimalAndHexadecimal) {
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  // The form of the text decides the direction: 41394 is A1B2 in hexadecimal, padded to eight
  // digits, and the padded text goes back to decimal. Text that fits neither form, and empty text,
  // come back unchanged.
  EXPECT_EQ(flow.ToggleStation("41394"), "0000A1B2");
  EXPECT_EQ(flow.ToggleStation("0000A1B2"), "41394");
  EXPECT_EQ(flow.ToggleStation("4x"), "4x") << "a text that does not convert stays";
  EXPECT_EQ(flow.ToggleStation(""), "");
}

// One answer of the server and what must follow from it. isSent and isRefused are both false when
// the limit equals the one on the card: nothing is written, but infoUtf8 is shown.
struct LimitCase {
  const char* name;
  int serverYuan;
  bool isSent;
  bool isRefused;
  const char* infoUtf8 = "";  // the information shown, empty for none
};

class LimitChangeTest : public DeviceFlowTest, public ::testing::WithParamInterface<LimitCase> {};

// Show runs first so that the table has its row and the view its old limit of 100000 yuan. Each
// case then checks that collector, table and view agree: all three change, or the table keeps
// 10000000 fen.
TEST_P(LimitChangeTest, WritesOnlyAChangedLimitTheCollectorCanTake) {
  const LimitCase& c = GetParam();
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  m_server.limitYuan = c.serverYuan;
  m_dev.answers = {true};
  // Set by hand so that the checks below can tell a cleared flag from one that was never set. A
  // written limit must clear it, and a refused one must leave it alone.
  m_state.taxpayer.UserInfoLoaded = true;
  flow.ChangeLimit(view);
  EXPECT_EQ(Count(0xBD), c.isSent ? 1u : 0u);
  UserInfoRow row;
  ASSERT_EQ(SystemValues(*m_dm).ReadUserInfo(row), 1);
  if (c.isSent) {
    // The cast comes before the multiplication, so the product is computed unsigned. The largest
    // limit sent here gives 2147483600, which fits.
    EXPECT_EQ(m_sim->State()->invMoney, static_cast<uint32_t>(c.serverYuan) * 100u);
    EXPECT_EQ(row.Inv_Money, static_cast<int64_t>(c.serverYuan) * 100);
    EXPECT_EQ(view.limit, std::to_string(c.serverYuan));
  } else {
    EXPECT_EQ(row.Inv_Money, 10000000);
  }
  if (c.isRefused) {
    ASSERT_EQ(m_dev.boxes.size(), 1u);
    EXPECT_EQ(m_dev.boxes[0].icon, BoxIcon::Warning);
    EXPECT_TRUE(m_state.taxpayer.UserInfoLoaded);
  } else if (*c.infoUtf8) {
    EXPECT_EQ(m_dev.Texts(), std::vector<std::string>{c.infoUtf8});
    ASSERT_EQ(m_dev.boxes.size(), 1u);
    EXPECT_EQ(m_dev.boxes[0].icon, BoxIcon::Information);
  } else {
    EXPECT_TRUE(m_dev.boxes.empty()) << "no message on success";
    EXPECT_FALSE(m_state.taxpayer.UserInfoLoaded);
  }
}

// The edge is the signed 32-bit maximum, 2147483647 fen. 21474836 yuan makes 2147483600 and fits,
// while 21474837 makes 2147483700 and does not. 2000000000 yuan would be 200000000000 fen, which a
// check done after a 32-bit multiplication could miss. Zero from the server counts as no limit and
// is refused too.
INSTANTIATE_TEST_SUITE_P(Limits, LimitChangeTest,
                         // The limit the collector holds already is said so:
                         // the operator saw nothing happen.
                         ::testing::Values(LimitCase{"UnchangedSaysSo", 100000, false, false,
                                                     "税局核定的单张发票限额与采集器中的相同，无需变更。"},
                                           LimitCase{"Raised", 250000, true, false},
                                           LimitCase{"AtTheFieldsEdge", 21474836, true, false},
                                           LimitCase{"AboveTheFieldsEdge", 21474837, false, true},
                                           LimitCase{"FarAboveWouldOverflow32Bits", 2000000000, false, true},
                                           LimitCase{"ServerGaveNone", 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The collector takes the new limit or name but the taxpayer table does not:
// the operator is told the collector has it, and the session reads the
// collector's values again. It was told only of the table, and the session
// kept the old values as loaded.
TEST_F(DeviceFlowTest, ATableThatCannotTakeTheCollectorsChangeIsToldAndTheCollectorsValuesAreLoaded) {
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  // Created after Show, which has to store its row first. From here on an update of that row
  // aborts with the text 'refused', while the collector still accepts its command.
  ASSERT_GE(m_dm->ExeSQL("Create Trigger refuse Before Update On sys_UserInfo Begin Select Raise(Abort, 'refused'); "
                         "End"),
            0);
  m_server.limitYuan = 250000;
  m_server.nameGbk = Gbk("新示范商贸有限公司");
  const struct {
    const char* name;
    std::function<void()> change;
    uint8_t cmd;
    const char* told;
  } cases[] = {
      {"limit", [&] { flow.ChangeLimit(view); }, 0xBD, "采集器已变更限额，但保存纳税人信息失败！"},
      {"name", [&] { flow.Rename(view); }, 0xC1, "采集器已变更纳税人名称，但保存纳税人信息失败！"},
  };
  // Messages, answer and loaded flag are set again on each pass, so the name change is not judged
  // by what the limit change left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_dev.boxes.clear();
    m_dev.answers = {true};
    m_state.taxpayer.UserInfoLoaded = true;
    c.change();
    EXPECT_EQ(Count(c.cmd), 1u);
    const auto texts = m_dev.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 tests for a prefix. The fixed sentence comes first and the database's
    // own text follows somewhere after it.
    EXPECT_EQ(texts[0].rfind(c.told, 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("refused"), std::string::npos) << texts[0];
    EXPECT_FALSE(m_state.taxpayer.UserInfoLoaded) << "the next load reads the collector";
  }
  // The view follows the collector, not the table: it shows the new values although the row could
  // not be updated.
  EXPECT_EQ(view.limit, "250000");
  EXPECT_EQ(view.compName, Gbk("新示范商贸有限公司"));
  EXPECT_EQ(m_sim->State()->invMoney, 25000000u);
}

TEST_F(DeviceFlowTest, NoToTheLimitQuestionAsksTheServerNothing) {
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  // No answer is queued, so the question gets No and the flow ends before the identity check, the
  // first call to the server.
  flow.ChangeLimit(view);
  EXPECT_EQ(m_server.identityCalls, 0);
  EXPECT_EQ(Count(0xBD), 0u);
}

TEST_F(DeviceFlowTest, AFailedIdentityStopsTheRename) {
  m_server.identityStatus = 1;
  // The fake server returns only a status, so the test supplies the error text itself; the flow
  // appends it to its own message.
  m_state.server.ServerErrText = Gbk("卡号不符");
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  m_dev.answers = {true};
  flow.Rename(view);
  EXPECT_EQ(m_dev.Texts(), std::vector<std::string>{"身份验证失败,不能变更！卡号不符"});
  EXPECT_EQ(Count(0xC1), 0u);
  EXPECT_FALSE(m_state.server.IdentityChecked);
}

TEST_F(DeviceFlowTest, RenameWritesANewNameAndNotTheSameOne) {
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  UserInfoView view;
  ASSERT_TRUE(flow.Show(view));
  // The server returns the name the card already has. Unlike an unchanged limit this is passed
  // over without a message, as the empty box list at the end shows.
  m_server.nameGbk = m_sim->State()->compNameGbk;
  m_dev.answers = {true};
  flow.Rename(view);
  EXPECT_EQ(Count(0xC1), 0u) << "the name the card holds is not written again";
  m_server.nameGbk = Gbk("新示范商贸有限公司");
  // Each question takes one answer off the queue, so the second rename needs its own Yes.
  m_dev.answers = {true};
  flow.Rename(view);
  EXPECT_EQ(Count(0xC1), 1u);
  EXPECT_EQ(m_sim->State()->compNameGbk, Gbk("新示范商贸有限公司"));
  EXPECT_EQ(view.compName, Gbk("新示范商贸有限公司"));
  EXPECT_EQ(m_server.identityCalls, 1) << "a verified identity is trusted until the timer clears it";
  EXPECT_TRUE(m_dev.boxes.empty());
}

TEST_F(DeviceFlowTest, SettingTheClockWaitsForTheTimeDialog) {
  UserInfoFlow flow(*m_dm, m_state, m_dev, m_server);
  // A TDateTime counts days from 1899/12/30 with the time of day as fraction: day 46388 is
  // 2027/01/01, and .5 is noon.
  const TDateTime picked = 46388.5;  // 2027/01/01 12:00:00
  // The chosen date and time are put into the window state before the dialog is opened, so both
  // texts are there even though OpenForm returned false and no command followed.
  flow.SetClock(true, picked);       // no time dialog in this build: nothing is set
  EXPECT_EQ(Count(0x6D), 0u);
  EXPECT_EQ(m_state.window.SetClockDate, "2027/01/01");
  EXPECT_EQ(m_state.window.SetClockTime, "12:00:00");
  m_dev.onForm = [](const std::string& name) { return name == "TFrm_Time"; };
  flow.SetClock(true, picked);
  EXPECT_EQ(Count(0x6D), 1u);
  EXPECT_EQ(m_dev.Texts(), std::vector<std::string>{"设置时间操作成功,您已将时间设成 < 2027/01/01 12:00:00 > "});
  flow.SetClock(false, picked);
  EXPECT_EQ(Count(0x3B), 1u) << "without the date only the time of day is set";
}

// ---- self-test ----

struct ModuleCase {
  SelfTestModule module;
  uint8_t cmd;
  const char* okText;
};

// Each module runs twice, once accepted and once refused by the collector.
class SelfTestCase : public DeviceFlowTest, public ::testing::WithParamInterface<std::tuple<ModuleCase, bool>> {};

TEST_P(SelfTestCase, RunsTheModulesCommandAndReportsItsOutcome) {
  const auto& [c, isRefused] = GetParam();
  // Nothing is pushed for the good case: the simulator then answers the command by itself.
  if (isRefused) m_sim->Push(Script{.cmd = c.cmd, .reply = Reply::Er(0x00610000)});
  SelfTestFlow flow(m_state, m_dev);
  m_dev.answers = {true};
  StorageTexts storage;
  EXPECT_EQ(flow.Run(c.module, storage), !isRefused);
  EXPECT_EQ(Count(c.cmd), 1u);
  ASSERT_EQ(m_dev.boxes.size(), 1u);
  if (isRefused) {
    EXPECT_EQ(m_dev.boxes[0].icon, BoxIcon::Warning);
    EXPECT_NE(m_dev.boxes[0].text, c.okText);
  } else {
    EXPECT_EQ(m_dev.boxes[0].text, c.okText);
    EXPECT_EQ(m_dev.boxes[0].icon, BoxIcon::Information);
  }
  // The question is asked whatever the outcome, so this check stands outside the branches.
  EXPECT_EQ(m_dev.questions.at(0).rfind("您确认现在进行", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modules, SelfTestCase,
                         ::testing::Combine(::testing::Values(ModuleCase{SelfTestModule::Cpu, 0x6E, "CPU检测成功"},
                                                              ModuleCase{SelfTestModule::Rom, 0x6F, "ROM检测成功"},
                                                              ModuleCase{SelfTestModule::Ram, 0x70, "RAM检测成功"},
                                                              ModuleCase{SelfTestModule::Storage, 0x71,
                                                                         "存储器检测成功"},
                                                              ModuleCase{SelfTestModule::Cycle, 0x72, "循环自检成功"}),
                                            ::testing::Bool()));

TEST_F(DeviceFlowTest, StorageTestShowsRolledOverTextsForSpaceUsedUp) {
  // The zeros at positions 1 and 3 are the two figures that turn into a rolled-over text; the
  // other six appear as plain numbers.
  int32_t figures[8] = {4096, 0, 1, 0, 30, 3620, 1, 119};
  std::copy(std::begin(figures), std::end(figures), m_sim->State()->flash);
  SelfTestFlow flow(m_state, m_dev);
  m_dev.answers = {true};
  StorageTexts storage;
  ASSERT_TRUE(flow.Run(SelfTestModule::Storage, storage));
  std::vector<std::string> shown;
  for (const std::string& s : storage) shown.push_back(base::text::GbkToUtf8(s));
  EXPECT_EQ(shown, (std::vector<std::string>{"4096", "电子存根已滚存", "1", "发票卷已滚存", "30", "3620", "1", "119"}));
}

TEST_F(DeviceFlowTest, NoToTheSelfTestQuestionSendsNothing) {
  const size_t before = m_sim->Received().size();
  SelfTestFlow flow(m_state, m_dev);
  StorageTexts storage;
  EXPECT_FALSE(flow.Run(SelfTestModule::Cpu, storage));
  EXPECT_EQ(m_sim->Received().size(), before);
  EXPECT_EQ(m_dev.questions, std::vector<std::string>{"您确认现在进行CPU检测么？？"});
}

// ---- departments ----

struct DeptCase {
  // error holds the expected message, and an empty one also means that the entry must be saved.
  // focus names the field the operator is sent back to.
  const char* name;
  DepartmentEntry entry;
  const char* error;  // UTF-8; empty: saved
  DeptField focus;
};

class DepartmentCheckTest : public DeviceFlowTest, public ::testing::WithParamInterface<DeptCase> {};

TEST_P(DepartmentCheckTest, ChecksInOrder) {
  const DeptCase& c = GetParam();
  DepartmentFlow flow(*m_dm);
  // Puts 0001 in the table first, so that the case Repeated has something to collide with. An
  // empty old number together with true means a new department.
  ASSERT_TRUE(flow.Save({"0001", Gbk("销售部"), "", ""}, "", true).isSaved);
  const DeptSaveResult r = flow.Save(c.entry, "", true);
  EXPECT_EQ(r.isSaved, std::string(c.error).empty());
  EXPECT_EQ(base::text::GbkToUtf8(r.errorGbk), c.error);
  EXPECT_EQ(r.focus, c.focus);
}

// With number and name both empty the number is reported, which fixes the order of the checks.
// Blanks count as empty. The length is measured in GBK bytes: 40 letters pass, while 21 Chinese
// characters make 42 bytes and are refused.
INSTANTIATE_TEST_SUITE_P(
    Checks, DepartmentCheckTest,
    ::testing::Values(DeptCase{"NumberEmpty", {"  ", "x", "", ""}, "部门编号不能为空！", DeptField::Number},
                      DeptCase{"NumberBeforeName", {"", "", "", ""}, "部门编号不能为空！", DeptField::Number},
                      DeptCase{"NameEmpty", {"0002", " ", "", ""}, "部门名称不能为空！", DeptField::Name},
                      DeptCase{"Repeated", {"0001", "x", "", ""}, "部门编号不能重复", DeptField::Number},
                      DeptCase{"LeadingZerosKept", {"0012", "x", "", ""}, "", DeptField::None},
                      DeptCase{"NameOf40Bytes", {"0003", std::string(40, 'a'), "", ""}, "", DeptField::None},
                      DeptCase{"NameOver40GbkBytes",
                               {"0004", Gbk("一二三四五六七八九十一二三四五六七八九十一"), "", ""},
                               "输入内容超出长度！",
                               DeptField::Name},
                      DeptCase{"LettersInTheNumber", {"00a1", "x", "", ""}, "部门编号只能是数字！", DeptField::Number}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceFlowTest, DuplicateDepartmentNumberIsRefusedByTheTablesUniqueRule) {
  // The look-up sees nothing (another workstation adds the row between the
  // two): the table's own rule still refuses the second row.
  DepartmentStore store(*m_dm);
  // Goes to the store directly and so past the flow's own check for repeats.
  ASSERT_EQ(store.Add({"0007", "a", "", ""}), db::kDbOk);
  EXPECT_EQ(store.Add({"0007", "b", "", ""}), db::kDbConstraint);
  std::vector<DepartmentRow> rows;
  EXPECT_EQ(store.List(rows), 1);
}

TEST_F(DeviceFlowTest, EditingADepartmentWithoutChangingItsNumberSavesWithoutLookUp) {
  DepartmentFlow flow(*m_dm);
  ASSERT_TRUE(flow.Save({"0012", "a", "", ""}, "", true).isSaved);
  // The old number equals the new one. A look-up for 0012 would find the very row being edited and
  // call it a repeat.
  const DeptSaveResult r = flow.Save({"0012", "b", "", Gbk("备注")}, "0012", false);
  EXPECT_TRUE(r.isSaved) << base::text::GbkToUtf8(r.errorGbk);
  std::vector<DepartmentEntry> rows;
  std::string error;
  ASSERT_TRUE(flow.List(rows, error));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].deptNo, "0012");
  EXPECT_EQ(rows[0].name, "b");
  EXPECT_TRUE(flow.Save({"0013", "c", "", ""}, "0012", false).isSaved) << "a new number no other row has";
  ASSERT_TRUE(flow.Save({"0014", "d", "", ""}, "", true).isSaved);
  // The row is 0013 by now, after the edit above. Moving it to 0014 meets the department just
  // added, so a changed number is looked up even when editing.
  const DeptSaveResult clash = flow.Save({"0014", "c", "", ""}, "0013", false);
  EXPECT_EQ(base::text::GbkToUtf8(clash.errorGbk), "部门编号不能重复");
  EXPECT_TRUE(clash.clearNumber);
}

}  // namespace
