/*
 * Drives an issue sequence through whole button presses against in-memory doubles, then checks
 * what reached the collector, the stored details, the printer and the operator. A test alters the
 * answers of a fake environment and uploader, builds a one-line invoice input, calls Run and
 * compares the outcome with the fake's counters and recorded values. The fake also plays the
 * collector: a successful write stores the invoice under its current number and advances that
 * number, so a later number query or read-back agrees with it. Tables cover the presses that must
 * stop early, the lost answers and the faults after issue, with a fresh fixture per row. The last
 * test checks the text-to-number helpers without running the sequence.
 */
#include "issuing/IssueSequence.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/SessionState.h"

namespace {

using desk::IssueInput;
using desk::IssueLineInput;
using desk::IssueOutcome;
using desk::IssueSequence;

// An environment that records what the sequence did; each test sets only the
// answers that matter to it.
class FakeEnv : public desk::IssueEnv {
 public:
  // The defaults describe a press that succeeds: printer present, nothing pending, no online
  // upload. A test that changes one answer therefore sees the effect of that answer alone.
  bool printer = true, roll = false, pending = false, online = false, userInfo = true;
  std::string curCode = "123456789012", curNo = "00000501";
  // Two answers to the same question: inRoll holds before the first collector write and
  // inRollAfter from then on, which lets a roll run out on the invoice just issued.
  bool inRoll = true, inRollAfter = true;
  bool confirm = true;
  // Zero is success for this and the other status fields. The tests use negative values for an
  // answer that got lost and a positive one for a refusal.
  int writeStatus = 0;
  bool collectorIssuedAnyway = false;  // with a lost answer
  int currentNoStatus = 0;             // the question after a lost answer
  bool isReadBackLost = false;
  std::vector<int> kinds;
  int redRows = 0;
  bool originalFound = true;
  int stageStatus = 0, saveStatus = 0, printStatus = 0;
  std::string testNo = "00000007";

  int writes = 0, stages = 0, saves = 0, prints = 0, readBacks = 0, rollForms = 0, resets = 0, bumps = 0;
  std::vector<std::string> messages;
  std::string info;
  std::vector<std::string> infoWhenReset;
  TrecordIn written;

  bool PrinterPresent() override { return printer; }
  bool UseRollPrinter() override { return roll; }
  bool DetailsPending() override { return pending; }
  bool OnlineIssue() override { return online; }
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  void SetInfo(const std::string& t) override { info = t; }
  void FocusOn(desk::IssueFocus field) override { focus = field; }
  // Stays empty until FocusOn is called, so a test can also prove that the operator was not sent
  // anywhere.
  std::optional<desk::IssueFocus> focus;
  bool LoadUserMacInfo() override { return userInfo; }
  bool LoadCurInvNo(std::string& code, std::string& no) override {
    code = curCode;
    no = curNo;
    // WriteToCollector counts the attempt before anything else, so even a refused write switches
    // this answer to inRollAfter.
    return writes == 0 ? inRoll : inRollAfter;
  }
  // Just these two indexes exist; the stop table relies on "9" being unknown.
  bool TaxItemExists(const std::string& idx) override { return idx == "1" || idx == "2"; }
  std::vector<int> InvoiceKinds(const std::string&, const std::string&) override { return kinds; }
  int RedRowsFor(const std::string&, const std::string&) override { return redRows; }
  bool OriginalFound(const std::string&, const std::string&) override { return originalFound; }
  bool Preview(const TrecordIn&) override { return confirm; }
  // Issuing and answering are separate steps here. With a nonzero status and collectorIssuedAnyway
  // set, the invoice is stored and the number moves on, but out stays unfilled, just as the caller
  // would see it after a lost answer.
  int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool) override {
    ++writes;
    written = rec;
    if (writeStatus == 0 || collectorIssuedAnyway) Issue();
    if (writeStatus == 0) {
      // Nineteen digits on purpose: the normal test expects the control code back as twenty, with
      // a zero in front. It also differs from the code kept by Issue, so a staged check code shows
      // which path supplied it.
      out.CheckCode = "1234567890123456789";
      out.InvDateTime = 46000.5;
    }
    return writeStatus;
  }
  // After a write this tells whether the collector took the invoice: still 00000501 means it did
  // not, 00000502 means it did.
  int CurrentCollectorNo(std::string& no) override {
    no = curNo;
    return currentNoStatus;
  }
  int ReadBack(const std::string&, const std::string& no, TInvPrtData& d) override {
    ++readBacks;
    // A lost read-back (-1) is kept apart from a number the collector never issued (1), and wins
    // over it even when the invoice exists.
    if (isReadBackLost) return -1;
    if (!issued.count(no)) return 1;
    d.InvNo = no;
    d.CheckCode = issued[no];
    d.InvDateTime = 46000.5;
    return 0;
  }
  std::string ErrText(int status) override { return "err " + std::to_string(status); }
  int Stage(const TrecordIn&, const TrecordOut& out, const std::string&, const std::string& no) override {
    ++stages;
    // Keeps the number and check code handed over for storage, so tests can tell the issued number
    // from the next one.
    stagedNo = no;
    stagedCheck = out.CheckCode;
    return stageStatus;
  }
  int Save() override {
    ++saves;
    return saveStatus;
  }
  int Print(bool) override {
    ++prints;
    return printStatus;
  }
  std::string ReadTestInvNo() override { return testNo; }
  void BumpTestInvNo() override { ++bumps; }
  void SyncRollsAndManage() override { ++rollForms; }
  void ResetForm() override {
    ++resets;
    infoWhenReset.push_back(info);
  }

  // The collector's memory, from invoice number to check code; ReadBack answers from it.
  std::map<std::string, std::string> issued;
  std::string stagedNo, stagedCheck;

 private:
  void Issue() {
    // Must store under the current number before advancing it. With 00000501 the entry goes under
    // 00000501 and curNo becomes 00000502; the %08llu format keeps the leading zeros that a plain
    // number would lose.
    issued[curNo] = "98765432109876543210";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08llu", std::stoull(curNo) + 1);
    curNo = buf;
  }
};

class Uploader : public desk::InvoiceUploader {
 public:
  // Uploads fail unless a test sets 0, so a test that expects an upload to succeed has to say so.
  int answer = 1;
  int calls = 0;
  // While null, the pending flag stays set even after a successful upload.
  FakeEnv* clears = nullptr;  // a successful upload clears its pending flag
  std::string notice;
  bool isLimitApplied = false;
  int UploadInvoices() override {
    ++calls;
    if (answer == 0 && clears) clears->pending = false;
    return answer;
  }
  int NetGetNotice(std::string& text) override {
    text = notice;
    return notice.empty() ? 1 : 0;
  }
  bool ApplyLimitTag(const std::string&) override { return isLimitApplied; }
};

// A valid input of six lines with only the first filled in. The other five carry the amount "0"
// and no item, so they count as unused. Callers vary the amount or edit the returned copy.
IssueInput OneLine(const std::string& money = "12.34") {
  IssueInput in;
  in.Payer = "Payer";
  in.Drawer = "Clerk";
  IssueLineInput line;
  line.ItemText = "Service";
  line.ItemSelected = true;
  line.NumText = "3";
  line.MoneyText = money;
  line.PriceText = "4.11";
  line.TaxItemIndex = "1";
  in.Lines.push_back(line);
  in.Lines.resize(6);
  for (size_t i = 1; i < 6; ++i) in.Lines[i].MoneyText = "0";
  return in;
}

// Members are initialised in declaration order, so env and up must stay above seq, which is built
// from them.
struct Fixture {
  FakeEnv env;
  Uploader up;
  IssueSequence seq{env, up};
};

TEST(IssueSequence, NormalInvoiceIsWrittenOnceStagedSavedAndPrinted) {
  Fixture f;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.writes, 1);
  EXPECT_EQ(f.env.stages, 1);
  EXPECT_EQ(f.env.saves, 1);
  EXPECT_EQ(f.env.prints, 1);
  // The invoice is staged under the number it was issued with, while CurInvNo has already moved on
  // to the next one.
  EXPECT_EQ(f.env.stagedNo, "00000501");
  EXPECT_EQ(f.seq.TaxCtrlCode(), "01234567890123456789");
  EXPECT_EQ(f.seq.CurInvNo(), "00000502");
  EXPECT_EQ(f.env.written.IssueFlag, "0");
  EXPECT_EQ(f.env.written.LineCount, "1");
  // Amounts travel as whole fen, so 12.34 becomes 1234. The quantity 3 is sent as 300 with two
  // decimals.
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "1234");
  EXPECT_EQ(f.env.written.Lines[0].ItemNum, "300");
  EXPECT_EQ(f.env.written.Lines[0].NumDec, "2");
  EXPECT_EQ(f.env.written.Customer.size(), 200u);
  EXPECT_EQ(f.env.rollForms, 0);
  EXPECT_TRUE(f.env.messages.empty());
}

TEST(IssueSequence, UsedUpRollOpensRollManagementAfterPrinting) {
  Fixture f;
  // The number is in a roll before the write and in none afterwards, so the invoice itself still
  // goes through.
  f.env.inRollAfter = false;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.prints, 1);
  EXPECT_EQ(f.env.rollForms, 1);
}

TEST(IssueSequence, TestInvoiceReachesNeitherCollectorNorDatabases) {
  Fixture f;
  IssueInput in = OneLine();
  in.TestMode = true;
  f.env.userInfo = false;  // placeholders are used instead
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.writes, 0);
  EXPECT_EQ(f.env.saves, 0);
  EXPECT_EQ(f.env.stages, 1);
  EXPECT_EQ(f.env.prints, 1);
  EXPECT_EQ(f.env.bumps, 1);
  // Number and counter come from the separate test series: 00000007 is staged and bumped once, and
  // the collector's 00000501 is left alone.
  EXPECT_EQ(f.env.stagedNo, "00000007");
  EXPECT_EQ(f.seq.CurInvCode().size(), 12u);
  EXPECT_EQ(f.env.rollForms, 0);
}

TEST(IssueSequence, RedLetterIsRetreatAgainstTheOriginal) {
  Fixture f;
  IssueInput in = OneLine("-12.34");
  in.RedLetter = true;
  // ReturnNo carries the original's number and ReturnInvNo its code. The ten-digit code is filled
  // with zeros on the left to twelve, giving 003456789012.
  in.ReturnNo = "00000042";
  in.ReturnInvNo = "3456789012";
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.written.IssueFlag, "2");
  EXPECT_EQ(f.env.written.OldInvCode, "003456789012");
  EXPECT_EQ(f.env.written.OldInvNo, "00000042");
  // The minus sign is not sent; flag 2 marks the direction and the amount goes out as 1234.
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "1234");
}

struct StopCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*setup)(FakeEnv&, IssueInput&);
  const char* message;  // expected box text, or empty
  std::optional<desk::IssueFocus> focus = std::nullopt;  // where the operator is sent
};

// Each row spoils one thing in an otherwise valid press. The amount row is one fen over the limit:
// 42949672.96 is 4294967296 fen, while the largest unsigned 32-bit value is 4294967295. The
// refusal status 0x0102 is 258 in decimal, hence "err 258". An empty text means that the sequence
// itself shows no box.
const StopCase kStops[] = {
    {"no printer", [](FakeEnv& e, IssueInput&) { e.printer = false; }, "没有检测到打印机，不能预览发票！"},
    {"zero total", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "0"; }, "开票金额不能等于0！", desk::IssueFocus::FirstAmount},
    {"no drawer", [](FakeEnv&, IssueInput& in) { in.Drawer = "  "; }, "开票人名称不能为空！", desk::IssueFocus::Drawer},
    {"negative normal", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "-1"; }, "开票金额必须大于0！", desk::IssueFocus::FirstAmount},
    {"red without original", [](FakeEnv&, IssueInput& in) { in.RedLetter = true; }, "请输入原票代码和号码！", desk::IssueFocus::ReturnNo},
    {"red already reversed",
     [](FakeEnv& e, IssueInput& in) {
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.redRows = 1;
     },
     "已有此发票的退票记录, 不能再次退票。"},
    {"red of a void",
     [](FakeEnv& e, IssueInput& in) {
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.kinds = {3};
     },
     "已有此发票的废票记录, 不能再次退票。"},
    {"red original not found",
     [](FakeEnv& e, IssueInput& in) {
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.originalFound = false;
     },
     ""},
    {"over the limit", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "42949672.96"; },
     "输入金额不能超过42949672.95元，请重新输入！"},
    {"unknown tax item", [](FakeEnv&, IssueInput& in) { in.Lines[0].TaxItemIndex = "9"; }, "项目索引<9>错误，不能开票！"},
    {"preview cancelled", [](FakeEnv& e, IssueInput&) { e.confirm = false; }, ""},
    {"collector refuses", [](FakeEnv& e, IssueInput&) { e.writeStatus = 0x0102; }, "err 258"},
    {"number in no roll", [](FakeEnv& e, IssueInput&) { e.inRoll = false; }, ""},
};

TEST(IssueSequence, StopsStoreNothing) {
  for (const auto& c : kStops) {
    SCOPED_TRACE(c.name);
    Fixture f;
    IssueInput in = OneLine();
    c.setup(f.env, in);
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
    // Writes are not checked here, because the refusal row does reach the collector once.
    EXPECT_EQ(f.env.stages, 0);
    EXPECT_EQ(f.env.saves, 0);
    EXPECT_EQ(f.env.prints, 0);
    // No reset either, so the operator's entries remain for correction.
    EXPECT_EQ(f.env.resets, 0);
    // Compares optionals, so a row without a focus also requires that FocusOn was never called.
    EXPECT_EQ(f.env.focus, c.focus);
    if (*c.message) {
      ASSERT_EQ(f.env.messages.size(), 1u);
      EXPECT_EQ(f.env.messages[0], c.message);
    } else {
      EXPECT_TRUE(f.env.messages.empty());
    }
  }
}

TEST(IssueSequence, LimitItselfIsAccepted) {
  Fixture f;
  IssueInput in = OneLine("42949672.95");
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  // The limit is inclusive: the largest unsigned 32-bit value still goes out in full.
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "4294967295");
}

TEST(IssueSequence, PendingDetailsWithDefaultUploaderStopBeforeAnyIssue) {
  FakeEnv env;
  // The base class is used directly, without an override, and its upload must count as failed.
  desk::InvoiceUploader none;
  IssueSequence seq(env, none);
  env.pending = true;
  IssueInput in = OneLine();
  EXPECT_EQ(seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(env.writes, 0);
  EXPECT_EQ(env.info, "上传明细不成功，不能开票！");
}

TEST(IssueSequence, FailedOnlineUploadIsShownAfterTheReset) {
  Fixture f;
  f.env.online = true;
  // A global shared by all tests; it is set here so that the check below proves the sequence
  // cleared it.
  desk::IdentityChecked = true;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.up.calls, 1);
  EXPECT_EQ(f.env.info, "开票成功，上传明细失败！");
  EXPECT_FALSE(desk::IdentityChecked) << "the next server work verifies again";
}

// After pending details went up, a notice that brings a limit not yet in
// force stops the press without a word; the next press issues.
TEST(IssueSequence, NoticeWithoutAppliedLimitStopsOnlyTheFirstPress) {
  Fixture f;
  f.env.pending = true;
  f.up.answer = 0;
  // Without this the second press would find details pending again, get the same notice and stop
  // once more.
  f.up.clears = &f.env;
  f.up.notice = "a notice of more than ten characters";
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.writes, 0);
  EXPECT_TRUE(f.env.messages.empty());
  in = OneLine();
  // The notice is still there, but with nothing pending it must not hold up the press. Run may
  // edit its input, so this press gets a fresh one.
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.writes, 1);
}

TEST(IssueSequence, ShortNoticeOrAppliedLimitGoesOn) {
  const struct {
    const char* notice;
    bool isApplied;
  } cases[] = {{"short", false}, {"a notice of more than ten characters", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    Fixture f;
    // The flag is never cleared here, so going on depends on the upload's answer and the notice.
    f.env.pending = true;
    f.up.answer = 0;
    f.up.notice = c.notice;
    f.up.isLimitApplied = c.isApplied;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  }
}

// A lost answer (silence, I/O failure, damaged CRC) after the collector took
// the invoice: it is read back and kept once, never written a second time.
TEST(IssueSequence, LostAnswerRecoversByReadBackAndNeverWritesTwice) {
  for (int status : {-1, -5, -11}) {
    SCOPED_TRACE(status);
    Fixture f;
    f.env.writeStatus = status;
    f.env.collectorIssuedAnyway = true;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Recovered);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.readBacks, 1);
    EXPECT_EQ(f.env.stages, 1);
    EXPECT_EQ(f.env.saves, 1);
    EXPECT_EQ(f.env.prints, 1);
    // The collector already stands at 00000502, so the read-back has to ask for the number noted
    // before the write.
    EXPECT_EQ(f.env.stagedNo, "00000501");
    EXPECT_EQ(f.env.stagedCheck, "98765432109876543210");
    EXPECT_FALSE(f.env.messages.empty());
  }
}

// A lost answer that cannot be recovered stops without storing anything and
// tells the operator what is known, so that nobody issues a second invoice
// for one the collector may hold.
TEST(IssueSequence, UnrecoveredLostAnswerSaysWhatIsKnown) {
  // The rows follow the questions asked after the loss. An unchanged number proves that nothing
  // was issued; no answer leaves it open, although the fake did issue; a moved number with a
  // failed read-back proves the issue but yields no details to store. The last two texts name code
  // and number so the invoice can be looked up.
  const struct {
    const char* name;
    bool isIssued;
    int currentNoStatus;
    bool isReadBackLost;
    const char* told;
  } cases[] = {
      {"not issued", false, 0, false, "发票未开具"},
      {"no answer to the question", true, -1, false, "无法确认发票是否已开具（发票代码 123456789012 号码 00000501）"},
      {"issued, read-back lost", true, 0, true, "收款机已开具发票（发票代码 123456789012 号码 00000501），但未能读回"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = c.isIssued;
    f.env.currentNoStatus = c.currentNoStatus;
    f.env.isReadBackLost = c.isReadBackLost;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.stages, 0);
    ASSERT_EQ(f.env.messages.size(), 1u);
    EXPECT_NE(f.env.messages[0].find(c.told), std::string::npos) << f.env.messages[0];
  }
}

TEST(IssueSequence, FaultsAfterIssueAreShownAndNeverReissue) {
  struct Case {
    const char* name;
    // One step fails per row. The collector already holds the invoice by then, so the outcome must
    // still say issued and the first message must name 00000501, not the next number.
    int stage, save, print;
  } const cases[] = {{"stage", 1, 0, 0}, {"save", 0, 1, 0}, {"print", 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.stageStatus = c.stage;
    f.env.saveStatus = c.save;
    f.env.printStatus = c.print;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::IssuedWithFault);
    EXPECT_EQ(f.env.writes, 1);
    ASSERT_FALSE(f.env.messages.empty());
    EXPECT_NE(f.env.messages[0].find("00000501"), std::string::npos);
  }
}

TEST(IssueSequence, DroppedLinesAreClearedAndNotCounted) {
  Fixture f;
  IssueInput in = OneLine();
  in.Lines[1].ItemText = "No amount";
  in.Lines[1].ItemSelected = true;
  in.Lines[2].MoneyText = "5";  // amount without item
  in.Lines[3] = in.Lines[0];
  in.DiscountText = "10.00";
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.written.LineCount, "2");
  // The discount of 10.00 goes to the first line as 1000 fen and is not repeated on the second.
  EXPECT_EQ(f.env.written.Lines[0].Discount, "1000");
  EXPECT_EQ(f.env.written.Lines[1].Discount, "0");
  // Run clears dropped lines in the caller's own input, so the form data matches what was issued.
  EXPECT_TRUE(in.Lines[1].ItemText.empty());
  EXPECT_EQ(in.Lines[2].MoneyText, "0");
}

TEST(IssueSequenceFields, QuantityAndAmountTexts) {
  struct Q {
    const char* text;
    bool ok;
    const char* dec;
    // The quantity equals num divided by ten to the power of dec: 1.5 is 15 with one decimal. A
    // whole number gets two decimals, so 3 is 300 and not 3 with none.
    const char* num;
  } const qs[] = {{"3", true, "2", "300"}, {"1.5", true, "1", "15"}, {"0.25", true, "2", "25"}, {"x", false, "", ""}};
  for (const auto& q : qs) {
    SCOPED_TRACE(q.text);
    std::string dec, num;
    ASSERT_EQ(desk::QuantityFields(q.text, dec, num), q.ok);
    if (q.ok) {
      EXPECT_EQ(dec, q.dec);
      EXPECT_EQ(num, q.num);
    }
  }
  struct M {
    const char* text;
    bool ok;
    // Needs 64 bits, since the limit of 4294967295 fen does not fit a signed 32-bit integer. A
    // third decimal, as in 1.005, is refused rather than rounded, and .5 is accepted as 50.
    int64_t fen;
  } const ms[] = {{"12.34", true, 1234}, {"-12.34", true, -1234}, {"9.99", true, 999}, {"42949672.95", true, 4294967295LL},
                  {"1.005", false, 0},   {"abc", false, 0},       {"7", true, 700},    {".5", true, 50}};
  for (const auto& m : ms) {
    SCOPED_TRACE(m.text);
    int64_t fen = 0;
    ASSERT_EQ(desk::TextToFen(m.text, fen), m.ok);
    if (m.ok) {
      EXPECT_EQ(fen, m.fen);
    }
  }
}

}  // namespace
