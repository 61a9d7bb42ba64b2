#include "issue/IssueSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "core/Money.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "../backup/FileSizeLimit.h"
#include "BoxRecorder.h"
#include "DataRootTest.h"
#include "text/HexText.h"

namespace {

using desk::IssueInput;
using desk::IssueLineInput;
using desk::IssueOutcome;
using desk::IssueSequence;
using desk::PendingIssue;

// An environment that records what the sequence did; each test sets only the
// answers that matter to it.
class FakeEnv : public desk::IssueEnv {
 public:
  // The session the sequence under test works on; the preview reads it.
  desk::SessionState state;
  bool printer = true, roll = false, pending = false, online = false, userInfo = true;
  std::string curCode = "123456789012", curNo = "00000501";
  bool inRoll = true, inRollAfter = true;
  bool confirm = true;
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
  std::vector<std::string> moreTaxItems;  // Tax_Item keys beside "1" and "2"

  bool PrinterPresent() override { return printer; }
  bool UseRollPrinter() override { return roll; }
  bool DetailsPending() override { return pending; }
  bool OnlineIssue() override { return online; }
  k7test::BoxRecorder boxes{[this](const std::string& t) { messages.push_back(t); }};
  desk::OperatorUi& Operator() override { return boxes; }
  void SetInfo(const std::string& t) override { info = t; }
  void FocusOn(desk::IssueFocus field) override { focus = field; }
  void FocusOnControl(const std::string& name) override { focusControl = name; }
  std::optional<desk::IssueFocus> focus;
  std::string focusControl;
  bool LoadUserMacInfo() override { return userInfo; }
  bool LoadCurInvNo(std::string& code, std::string& no) override {
    code = curCode;
    no = curNo;
    return writes == 0 ? inRoll : inRollAfter;
  }
  bool TaxItemExists(const std::string& idx) override {
    return idx == "1" || idx == "2" || std::find(moreTaxItems.begin(), moreTaxItems.end(), idx) != moreTaxItems.end();
  }
  std::vector<int> InvoiceKinds(const std::string&, const std::string&) override { return kinds; }
  int RedRowsFor(const std::string&, const std::string&) override { return redRows; }
  bool OriginalFound(const std::string&, const std::string&) override { return originalFound; }
  // The payee as the vehicle forms keep it, in the session.
  void TakePrintTexts(IssueInput&, desk::IssuedInvoice& invoice) override {
    invoice.PayeeName = state.invoice.PayeeName;
  }
  bool Preview(const desk::IssuedInvoice& invoice) override {
    ++previews;
    previewed = invoice;
    previewedNo = invoice.InvNo;
    previewedTotal = invoice.TotalFen;
    return confirm;
  }
  int previews = 0;
  desk::IssuedInvoice previewed;
  std::string previewedNo;
  int64_t previewedTotal = 0;  // fen
  int WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool) override {
    ++writes;
    written = rec;
    if (writeStatus == 0 || collectorIssuedAnyway) Issue();
    if (writeStatus == 0) {
      out.CheckCode = "1234567890123456789";
      out.InvDateTime = 46000.5;
    }
    return writeStatus;
  }
  int CurrentCollectorNo(std::string& code, std::string& no) override {
    code = curCode;
    no = curNo;
    return currentNoStatus;
  }
  int ReadBack(const std::string&, const std::string& no, TInvPrtData& d) override {
    ++readBacks;
    if (isReadBackLost) return -1;
    if (readBackStatus != 0) return readBackStatus;
    if (!issued.count(no)) return desk::kNoSuchInvoice;
    d.InvNo = no;
    d.InvKind = issuedKind;
    d.CheckCode = issued[no];
    d.InvDateTime = 46000.5;
    return 0;
  }
  std::string ErrText(int status) override { return "err " + std::to_string(status); }
  int storeReadBackStatus = 0, readBackStores = 0;
  int StoreReadBack(const TInvPrtData& d, const desk::IssuedInvoice&) override {
    ++readBackStores;
    storedFromReadBack = d.InvNo;
    return storeReadBackStatus;
  }
  std::string storedFromReadBack;
  int Stage(const desk::IssuedInvoice& invoice) override {
    ++stages;
    stagedNo = invoice.InvNo;
    stagedCheck = invoice.Out.CheckCode;
    stagedRecord = invoice.Record;
    stagedInvoice = invoice;
    // What the staging takes besides the record.
    stagedTotal = invoice.TotalFen;
    stagedWords = invoice.AmountInWords;
    stagedRed = invoice.RedLetter;
    stagedDrawer = invoice.DrawerName;
    return stageStatus;
  }
  // The family's print fields the form holds now, and those staged.
  desk::StagedColumns formColumns, stagedColumns;
  desk::StagedColumns FamilyPrintColumns(const TrecordIn&) override { return formColumns; }
  int StageFamilyColumns(const desk::StagedColumns& columns) override {
    stagedColumns = columns;
    return 0;
  }
  TrecordIn stagedRecord;
  int64_t stagedTotal = 0;  // fen
  std::string stagedWords, stagedDrawer;
  bool stagedRed = false;
  desk::IssuedInvoice stagedInvoice;
  int readBackStatus = 0;         // instead of the read-back's record
  std::string issuedKind = "01";  // the kind the read-back carries
  std::vector<int64_t> markedRows;
  int markStatus = 1;  // what marking a batch row answers
  int MarkBatchRow(int64_t id) override {
    markedRows.push_back(id);
    return markStatus;
  }
  int clearPendingStatus = 0;    // what closing the pending record answers
  desk::db::DbError storeError;  // why the last write was refused
  int ClearPendingIssue() override {
    if (clearPendingStatus != 0) return clearPendingStatus;
    return IssueEnv::ClearPendingIssue();
  }
  desk::db::DbError LastStoreError() override { return storeError; }
  int savePendingStatus = 0;
  int SavePendingIssue(const desk::PendingIssue& p) override {
    if (savePendingStatus != 0) return savePendingStatus;
    savedPendingBeforeWrite = writes == 0;
    return IssueEnv::SavePendingIssue(p);
  }
  bool savedPendingBeforeWrite = false;
  int Save(const desk::IssuedInvoice&) override {
    ++saves;
    return saveStatus;
  }
  int Print(const desk::IssuedInvoice& invoice) override {
    ++prints;
    printedNos.push_back(invoice.InvNo);
    desk::PendingIssue kept;
    pendingWhenPrinted = LoadPendingIssue(kept);
    return printStatus;
  }
  bool pendingWhenPrinted = false;      // the record of the invoice in doubt, as the print found it
  std::vector<std::string> printedNos;  // the number of each paper, in order
  std::string ReadTestInvNo() override { return testNo; }
  void BumpTestInvNo() override { ++bumps; }
  void SyncRollsAndManage() override { ++rollForms; }
  void ResetForm() override {
    ++resets;
    infoWhenReset.push_back(info);
  }
  // The environment stands for one entry form, open over all its presses.
  desk::FormSaleInDoubt formSale;
  desk::FormSaleInDoubt* FormSale() override { return &formSale; }

  std::map<std::string, std::string> issued;
  std::string stagedNo, stagedCheck;

 private:
  void Issue() {
    issued[curNo] = "98765432109876543210";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08llu", std::stoull(curNo) + 1);
    curNo = buf;
  }
};

class Uploader : public desk::InvoiceUploader {
 public:
  int answer = 1;
  int calls = 0;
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
  bool ApplyLimitTag(std::string&) override { return isLimitApplied; }
  // What every box of the upload after an issue begins with (UTF-8).
  std::string lead;
  int UploadAfterIssue(const std::string& issuedGbk) override {
    lead = base::text::GbkToUtf8(issuedGbk);
    return UploadInvoices();
  }
};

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

struct Fixture {
  FakeEnv env;
  Uploader up;
  IssueSequence seq{env.state, env, up};
};

// The preview is handed the invoice as it will be sent, staged and printed,
// built from the form's input whatever the session still holds of another
// sale; the family's print columns are taken only once it was confirmed.
TEST(IssueSequence, PreviewShowsTheInvoiceThatIsStagedNotTheSessionsSale) {
  Fixture f;
  f.env.state.invoice.DrawerName = "Next";
  f.env.state.invoice.RemarkLines = {"next", "", ""};
  f.env.state.invoice.InvTotalMoney = 99900;
  f.env.formColumns = {{"String1", "at the press"}};
  IssueInput in = OneLine("12.34");
  in.Remarks[0] = "first";
  in.Lines.push_back(in.Lines[0]);
  in.Lines.back().MoneyText = "0";
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  const desk::IssuedInvoice& shown = f.env.previewed;
  const desk::IssuedInvoice& staged = f.env.stagedInvoice;
  EXPECT_EQ(shown.InvNo, "00000501");
  EXPECT_EQ(shown.TotalFen, 1234);
  EXPECT_FALSE(shown.RedLetter);
  EXPECT_EQ(shown.DrawerName, "Clerk");
  EXPECT_EQ(shown.RemarkLines[0], "first");
  EXPECT_EQ(shown.LineItemNames[0], "Service");
  EXPECT_EQ(shown.LineAmounts[0], "12.34");
  // The line of no amount was dropped from the record and from the texts.
  EXPECT_EQ(shown.LineItemNames[6], "");
  EXPECT_EQ(shown.LineAmounts[6], "");
  EXPECT_TRUE(shown.PrintColumns.empty());
  EXPECT_EQ(shown.Record.Customer, staged.Record.Customer);
  EXPECT_EQ(shown.Record.LineCount, staged.Record.LineCount);
  for (auto field : {&desk::IssuedInvoice::InvNo, &desk::IssuedInvoice::InvCode, &desk::IssuedInvoice::AmountInWords,
                     &desk::IssuedInvoice::DrawerName, &desk::IssuedInvoice::PayeeName}) {
    EXPECT_EQ(shown.*field, staged.*field);
  }
  EXPECT_FALSE(shown.AmountInWords.empty());
  EXPECT_EQ(shown.TotalFen, staged.TotalFen);
  EXPECT_EQ(shown.RemarkLines, staged.RemarkLines);
  EXPECT_EQ(shown.LineItemNames, staged.LineItemNames);
  EXPECT_EQ(shown.LineAmounts, staged.LineAmounts);
  EXPECT_EQ(f.env.stagedColumns, f.env.formColumns);
}

TEST(IssueSequence, NormalInvoiceIsWrittenOnceStagedSavedAndPrinted) {
  Fixture f;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.writes, 1);
  EXPECT_EQ(f.env.stages, 1);
  EXPECT_EQ(f.env.saves, 1);
  EXPECT_EQ(f.env.prints, 1);
  EXPECT_EQ(f.env.stagedNo, "00000501");
  EXPECT_EQ(f.seq.TaxCtrlCode(), "01234567890123456789");
  EXPECT_EQ(f.seq.CurInvNo(), "00000502");
  EXPECT_EQ(f.env.written.IssueFlag, "0");
  EXPECT_EQ(f.env.written.LineCount, "1");
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "1234");
  EXPECT_EQ(f.env.written.Lines[0].ItemNum, "300");
  EXPECT_EQ(f.env.written.Lines[0].NumDec, "2");
  EXPECT_EQ(f.env.written.Customer.size(), 200u);
  EXPECT_EQ(f.env.rollForms, 0);
  EXPECT_TRUE(f.env.messages.empty());
}

// Mends the line sending the card's tax-item index in the card's own
// digits: "0A" was refused as no number, "10" was booked as the card's 0A.
TEST(IssueSequence, LineSendsTheCardsTaxItemIndexAsItsNumber) {
  const struct {
    const char* card;
    const char* sent;
  } cases[] = {{"1", "01"}, {"0A", "10"}, {"10", "16"}, {"FF", "255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    Fixture f;
    f.env.moreTaxItems = {c.card};
    IssueInput in = OneLine();
    in.Lines[0].TaxItemIndex = c.card;
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Issued) << (f.env.messages.empty() ? "" : f.env.messages[0]);
    EXPECT_EQ(f.env.written.Lines[0].TaxItemIndex, c.sent);
  }
}

TEST(IssueSequence, UsedUpRollOpensRollManagementAfterPrinting) {
  Fixture f;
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
  EXPECT_EQ(f.env.stagedNo, "00000007");
  // The preview and its paper check confirm the number that is printed.
  EXPECT_EQ(f.env.previewedNo, "00000007");
  EXPECT_EQ(f.seq.CurInvCode().size(), 12u);
  EXPECT_EQ(f.env.rollForms, 0);
}

TEST(IssueSequence, RedLetterIsRetreatAgainstTheOriginal) {
  Fixture f;
  IssueInput in = OneLine("-12.34");
  in.RedLetter = true;
  in.ReturnNo = "00000042";
  in.ReturnInvNo = "3456789012";
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.written.IssueFlag, "2");
  EXPECT_EQ(f.env.written.OldInvCode, "003456789012");
  EXPECT_EQ(f.env.written.OldInvNo, "00000042");
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "1234");
}

struct StopCase {
  const char* name;
  void (*setup)(FakeEnv&, IssueInput&);
  const char* message;                                   // expected box text, or empty
  std::optional<desk::IssueFocus> focus = std::nullopt;  // where the operator is sent
  const char* focusControl = "";                         // a family check's control
};

// The purchase form's category check as the form hands it over.
void NoCategory(IssueInput& in) { in.FamilyChecks.push_back({false, "收购类别不能为空！", "cbSGLB"}); }

const StopCase kStops[] = {
    {"no printer", [](FakeEnv& e, IssueInput&) { e.printer = false; }, "没有检测到打印机，不能预览发票！"},
    {"zero total", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "0"; }, "开票金额不能等于0！",
     desk::IssueFocus::FirstAmount},
    {"no drawer", [](FakeEnv&, IssueInput& in) { in.Drawer = "  "; }, "开票人名称不能为空！", desk::IssueFocus::Drawer},
    {"no purchase category", [](FakeEnv&, IssueInput& in) { NoCategory(in); }, "收购类别不能为空！", std::nullopt,
     "cbSGLB"},
    {"drawer before category",
     [](FakeEnv&, IssueInput& in) {
       NoCategory(in);
       in.Drawer = "";
     },
     "开票人名称不能为空！", desk::IssueFocus::Drawer},
    {"category before the sign",
     [](FakeEnv&, IssueInput& in) {
       NoCategory(in);
       in.Lines[0].MoneyText = "-1";
     },
     "收购类别不能为空！", std::nullopt, "cbSGLB"},
    {"zero total before family checks",
     [](FakeEnv&, IssueInput& in) {
       NoCategory(in);
       in.Lines[0].MoneyText = "0";
     },
     "开票金额不能等于0！", desk::IssueFocus::FirstAmount},
    {"first failing family check of several",
     [](FakeEnv&, IssueInput& in) {
       in.FamilyChecks = {{true, "passes", "edA"}, {false, "第二项不能为空！", "edB"}, {false, "third", "edC"}};
     },
     "第二项不能为空！", std::nullopt, "edB"},
    {"family check of a red-letter invoice sends nowhere",
     [](FakeEnv&, IssueInput& in) {
       NoCategory(in);
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", in.Lines[0].MoneyText = "-12.34";
     },
     "收购类别不能为空！"},
    {"family check before the red-letter original",
     [](FakeEnv&, IssueInput& in) {
       NoCategory(in);
       in.RedLetter = true, in.Lines[0].MoneyText = "-12.34";
     },
     "收购类别不能为空！"},
    {"family fields refused",
     [](FakeEnv&, IssueInput& in) {
       in.FillFamilyFields = [](TrecordIn&, desk::IssueEnv& env) {
         env.ShowMessage("车架号不能为空！");
         return false;
       };
     },
     "车架号不能为空！"},
    {"negative normal", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "-1"; }, "开票金额必须大于0！",
     desk::IssueFocus::FirstAmount},
    {"red without original", [](FakeEnv&, IssueInput& in) { in.RedLetter = true; }, "请输入原票代码和号码！",
     desk::IssueFocus::ReturnNo},
    {"red already reversed",
     [](FakeEnv& e, IssueInput& in) { in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.redRows = 1; },
     "已有此发票的退票记录, 不能再次退票。"},
    {"red of a void",
     [](FakeEnv& e, IssueInput& in) { in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.kinds = {3}; },
     "已有此发票的废票记录, 不能再次退票。"},
    {"red of a voided issued invoice whose normal row comes first",
     [](FakeEnv& e, IssueInput& in) {
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.kinds = {1, 3};
     },
     "已有此发票的废票记录, 不能再次退票。"},
    {"red original not found",
     [](FakeEnv& e, IssueInput& in) {
       in.RedLetter = true, in.ReturnNo = "1", in.ReturnInvNo = "2", e.originalFound = false;
     },
     ""},
    {"over the limit", [](FakeEnv&, IssueInput& in) { in.Lines[0].MoneyText = "42949672.96"; },
     "输入金额不能超过42949672.95元，请重新输入！"},
    {"unknown tax item", [](FakeEnv&, IssueInput& in) { in.Lines[0].TaxItemIndex = "9"; },
     "项目索引<9>错误，不能开票！"},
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
    EXPECT_EQ(f.env.stages, 0);
    EXPECT_EQ(f.env.saves, 0);
    EXPECT_EQ(f.env.prints, 0);
    EXPECT_EQ(f.env.resets, 0);
    EXPECT_EQ(f.env.focus, c.focus);
    EXPECT_EQ(f.env.focusControl, c.focusControl);
    if (*c.message) {
      ASSERT_EQ(f.env.messages.size(), 1u);
      EXPECT_EQ(f.env.messages[0], c.message);
    } else {
      EXPECT_TRUE(f.env.messages.empty());
    }
  }
}

// Mends a line whose figures did not convert being left out of the
// collector's record (or sent with a zero quantity) while the paper kept it.
TEST(IssueSequence, LineFiguresThatAreNoNumbersRejectTheInvoiceNamingTheLine) {
  const struct {
    const char* label;
    void (*setup)(IssueLineInput&);
    const char* message;
  } cases[] = {
      {"quantity", [](IssueLineInput& l) { l.NumText = "3x"; }, "第2行的数量不是正确的数字，不能开票！"},
      {"price", [](IssueLineInput& l) { l.PriceText = "4,11"; }, "第2行的单价不是正确的数字，不能开票！"},
      {"amount", [](IssueLineInput& l) { l.MoneyText = "1.2.3"; }, "第2行的金额不是正确的数字，不能开票！"},
      {"tax item", [](IssueLineInput& l) { l.TaxItemIndex = "G1"; }, "第2行的税目不是正确的数字，不能开票！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    IssueInput in = OneLine();
    in.Lines[1] = in.Lines[0];
    c.setup(in.Lines[1]);
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
    EXPECT_EQ(f.env.writes, 0);
    ASSERT_EQ(f.env.messages.size(), 1u);
    EXPECT_EQ(f.env.messages[0], c.message);
  }
  // Empty quantity and price (the amount typed first) and a price of more
  // decimals than fen are numbers.
  Fixture f;
  IssueInput in = OneLine();
  in.Lines[0].NumText = "";
  in.Lines[0].PriceText = "";
  in.Lines[1] = OneLine().Lines[0];
  in.Lines[1].PriceText = "4.1133";
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
}

TEST(IssueSequence, PurchaseCategoryAndSellersNumberReachTheRecord) {
  Fixture f;
  IssueInput in = OneLine();
  in.FamilyChecks.push_back({true, "收购类别不能为空！", "cbSGLB"});
  in.UserDTLNO = "0002";
  in.PartyId = "370101199001011234";
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.written.UserDTLNO, "0002");
  EXPECT_EQ(f.env.written.String10, "370101199001011234  ");
  Fixture general;
  IssueInput plain = OneLine();
  EXPECT_EQ(general.seq.Run(plain), IssueOutcome::Issued);
  EXPECT_EQ(general.env.written.UserDTLNO, "0000");
}

TEST(IssueSequence, FamilyFieldsAreFilledOnTheBuiltRecordBeforeThePreview) {
  Fixture f;
  IssueInput in = OneLine();
  in.Lines[1] = in.Lines[0];
  in.Lines[1].MoneyText = "0";  // dropped: the kept line is the first
  int previewsWhenFilled = -1;
  in.FillFamilyFields = [&](TrecordIn& rec, desk::IssueEnv&) {
    previewsWhenFilled = f.env.previews;
    // The general fields and the kept lines are there already.
    EXPECT_EQ(rec.LineCount, "1");
    EXPECT_EQ(rec.Lines[0].ItemMoney, "1234");
    EXPECT_EQ(rec.UserName.size(), 10u);
    rec.FromAddr = "Port A";
    rec.HTNo = "HT-1";
    rec.Lines[0].ItemCode = "8471";
    rec.Lines[0].DtlString2 = "LSV123";
    return true;
  };
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(previewsWhenFilled, 0);
  EXPECT_EQ(f.env.previews, 1);
  EXPECT_EQ(f.env.written.FromAddr, "Port A");
  EXPECT_EQ(f.env.written.HTNo, "HT-1");
  EXPECT_EQ(f.env.written.Lines[0].ItemCode, "8471");
  EXPECT_EQ(f.env.written.Lines[0].DtlString2, "LSV123");
  EXPECT_EQ(f.seq.RecordIn().FromAddr, "Port A");
}

TEST(IssueSequence, RefusedFamilyFieldsStopBeforeThePreviewAndWriteNothing) {
  Fixture f;
  IssueInput in = OneLine();
  in.FillFamilyFields = [](TrecordIn&, desk::IssueEnv&) { return false; };
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.previews, 0);
  EXPECT_EQ(f.env.writes, 0);
  EXPECT_EQ(f.env.stages, 0);
  PendingIssue pending;
  EXPECT_FALSE(f.env.LoadPendingIssue(pending));
}

// Mends an empty first remark moving the second into its place.
TEST(IssueSequence, RemarksKeepTheirLinesWhenAnEarlierOneIsEmpty) {
  const struct {
    const char* name;
    std::array<const char*, 3> remarks;
    std::string memo;
  } cases[] = {
      {"first empty", {"", "B", ""}, std::string(80, ' ') + "B"},
      {"first two empty", {"", "", "C"}, std::string(160, ' ') + "C"},
      {"only the first", {" A ", "", ""}, "A"},
      {"all three", {"A", "B", "C"}, "A" + std::string(79, ' ') + "B" + std::string(79, ' ') + "C"},
      {"none", {"", "", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    IssueInput in = OneLine();
    for (size_t i = 0; i < 3; ++i) in.Remarks[i] = c.remarks[i];
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
    EXPECT_EQ(f.env.written.Memo, c.memo);
  }
}

TEST(IssueSequence, LimitItselfIsAccepted) {
  Fixture f;
  IssueInput in = OneLine("42949672.95");
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "4294967295");
}

TEST(IssueSequence, PendingDetailsWithDefaultUploaderStopBeforeAnyIssue) {
  FakeEnv env;
  desk::InvoiceUploader none;
  IssueSequence seq(env.state, env, none);
  env.pending = true;
  IssueInput in = OneLine();
  EXPECT_EQ(seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(env.writes, 0);
  EXPECT_EQ(env.info, "上传明细不成功，不能开票！");
}

TEST(IssueSequence, FailedOnlineUploadIsShownAfterTheReset) {
  Fixture f;
  f.env.online = true;
  f.env.state.server.IdentityChecked = true;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.up.calls, 1);
  EXPECT_EQ(f.env.info, "开票成功，上传明细失败！");
  EXPECT_FALSE(f.env.state.server.IdentityChecked) << "the next server work verifies again";
}

// The upload after an online issue used to show its failures bare, so that
// a failed re-store of the invoice just issued read as a failed sale: each
// of its boxes now begins with the invoice, issued, stored and printed.
TEST(IssueSequence, UploadAfterAnIssueBeginsEveryBoxWithTheInvoiceAsIssuedAndKept) {
  Fixture f;
  f.env.online = true;
  f.env.state.server.IdentityChecked = true;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
  EXPECT_EQ(f.up.lead.rfind("发票已开具、已保存并已打印：", 0), 0u) << f.up.lead;
  EXPECT_NE(f.up.lead.find("号码 00000501"), std::string::npos) << f.up.lead;
  EXPECT_NE(f.up.lead.find("上传明细时出错"), std::string::npos) << f.up.lead;
}

// After pending details went up, a notice that brings a limit not yet in
// force stops the press without a word; the next press issues.
// Mends a notice without a limit tag being swallowed: the operator reads it.
TEST(IssueSequence, NoticeWithoutAppliedLimitIsShownAndStopsOnlyTheFirstPress) {
  Fixture f;
  f.env.pending = true;
  f.up.answer = 0;
  f.up.clears = &f.env;
  f.up.notice = "a notice of more than ten characters";
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.writes, 0);
  EXPECT_EQ(f.env.messages, std::vector<std::string>{"a notice of more than ten characters"});
  in = OneLine();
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
  // -3: an answer arrived but could not be decoded; -42: a status nobody
  // knows. Neither is a refusal, so both are in doubt like silence.
  for (int status : {-1, -3, -5, -11, -42}) {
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
    EXPECT_EQ(f.env.stagedNo, "00000501");
    EXPECT_EQ(f.env.stagedCheck, "98765432109876543210");
    EXPECT_FALSE(f.env.messages.empty());
  }
}

// Only a refusal means "not issued": nothing is asked, nothing is kept.
TEST(IssueSequence, ClearRefusalsStopWithoutRecovery) {
  for (int status : {3, 255, -7, -13, -15}) {
    SCOPED_TRACE(status);
    Fixture f;
    f.env.writeStatus = status;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
    EXPECT_EQ(f.env.readBacks, 0);
    EXPECT_EQ(f.env.stages, 0);
    desk::PendingIssue pending;
    EXPECT_FALSE(f.env.LoadPendingIssue(pending));
    ASSERT_EQ(f.env.messages.size(), 1u);
    EXPECT_EQ(f.env.messages[0], "err " + std::to_string(status));
  }
}

// A lost answer that cannot be settled stores nothing, tells the operator
// what is known and, when the collector may hold the invoice, keeps the
// invoice pending so that no second one is issued for it.
TEST(IssueSequence, UnrecoveredLostAnswerSaysWhatIsKnown) {
  const struct {
    const char* name;
    bool isIssued;
    int currentNoStatus;
    bool isReadBackLost;
    IssueOutcome outcome;
    const char* told;
  } cases[] = {
      {"not issued", false, 0, false, IssueOutcome::Stopped, "发票未开具"},
      {"no answer to either question", true, -1, true, IssueOutcome::Pending,
       "无法确认发票是否已开具（发票代码 123456789012 号码 00000501）"},
      {"issued, read-back lost", true, 0, true, IssueOutcome::Pending,
       "无法确认发票是否已开具（发票代码 123456789012 号码 00000501）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = c.isIssued;
    f.env.currentNoStatus = c.currentNoStatus;
    f.env.isReadBackLost = c.isReadBackLost;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), c.outcome);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.stages, 0);
    EXPECT_EQ(f.env.resets, 0);
    ASSERT_EQ(f.env.messages.size(), 1u);
    EXPECT_NE(f.env.messages[0].find(c.told), std::string::npos) << f.env.messages[0];
    EXPECT_EQ(f.env.messages[0].find("收款机"), std::string::npos);
    desk::PendingIssue pending;
    EXPECT_EQ(f.env.LoadPendingIssue(pending), c.outcome == IssueOutcome::Pending);
    if (c.outcome == IssueOutcome::Pending) {
      EXPECT_EQ(pending.InvNo, "00000501");
      EXPECT_EQ(pending.Record.LineCount, "1");
    }
  }
}

// A record the collector settled as not issued, or clearly refused, that
// could not be closed said nothing at the press and, at the settle, sent the
// clerk to the database ("请检查数据库后重试") without the cause; a full disk
// is named with its folder, any other cause is kept.
TEST(IssueSequence, RecordThatCannotBeClosedNamesAFullDiskNotTheDatabase) {
  const struct {
    const char* name;
    bool isDiskFull;
    std::vector<std::string> told, notTold;
  } cases[] = {
      {"the disk is full",
       true,
       {"未开具", "未能清除待确认记录", "磁盘已满", "/data/DB", "腾出磁盘空间"},
       {"请检查数据库"}},
      {"the table is locked",
       false,
       {"未开具", "未能清除待确认记录", "请检查数据库", "database is locked"},
       {"磁盘已满"}},
  };
  for (const auto& c : cases)
    for (const int writeStatus : {-1, 3}) {  // the answer lost, or a refusal
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(writeStatus);
      Fixture f;
      f.env.writeStatus = writeStatus;
      f.env.clearPendingStatus = -1;
      f.env.storeError.code = -1;
      f.env.storeError.isDiskFull = c.isDiskFull;
      f.env.storeError.text = c.isDiskFull ? desk::db::DiskFullText("/data/DB") : "database is locked";
      // The press, then the next start's settle: each tells why the record
      // stays.
      IssueInput in = OneLine();
      EXPECT_EQ(f.seq.Run(in), IssueOutcome::Pending);
      IssueSequence atLogin(f.env.state, f.env, f.up);
      EXPECT_EQ(atLogin.SettlePending(), IssueOutcome::Pending);
      EXPECT_EQ(f.env.writes, 1) << "settled by asking, never by writing again";
      ASSERT_EQ(f.env.messages.size(), 2u);
      for (const std::string& message : f.env.messages) {
        for (const std::string& word : c.told) EXPECT_NE(message.find(word), std::string::npos) << message;
        for (const std::string& word : c.notTold) EXPECT_EQ(message.find(word), std::string::npos) << message;
      }
      desk::PendingIssue pending;
      EXPECT_TRUE(f.env.LoadPendingIssue(pending)) << "the record stays, to be settled again";
    }
}

// While an invoice is pending, a press asks the collector the same questions
// again and never writes: still unknown blocks, found is stored and printed
// once, not found frees the form for a new press.
TEST(IssueSequence, PendingIssueBlocksUntilAPressSettlesIt) {
  const struct {
    const char* name;
    bool isIssued;
    bool isStillUnknown;
    IssueOutcome outcome;
    int stages;
    bool isStillPending;
  } cases[] = {
      {"still unknown", true, true, IssueOutcome::Pending, 0, true},
      {"found", true, false, IssueOutcome::Settled, 1, false},
      {"not found", false, false, IssueOutcome::Stopped, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.writeStatus = -3;
    f.env.collectorIssuedAnyway = c.isIssued;
    f.env.currentNoStatus = -1;
    f.env.isReadBackLost = true;
    IssueInput in = OneLine();
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
    f.env.messages.clear();
    f.env.currentNoStatus = c.isStillUnknown ? -1 : 0;
    f.env.isReadBackLost = c.isStillUnknown;
    f.env.writeStatus = 0;
    IssueInput again = OneLine();
    EXPECT_EQ(f.seq.Run(again), c.outcome);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.stages, c.stages);
    EXPECT_EQ(f.env.prints, c.stages);
    if (c.stages == 1) {
      EXPECT_EQ(f.env.stagedNo, "00000501");
      EXPECT_EQ(f.env.stagedCheck, "98765432109876543210");
    }
    desk::PendingIssue pending;
    EXPECT_EQ(f.env.LoadPendingIssue(pending), c.isStillPending);
    EXPECT_FALSE(f.env.messages.empty());
  }
}

// The next login settles what a press left pending, without the form.
TEST(IssueSequence, LoginSettlesThePendingIssue) {
  Fixture f;
  f.env.writeStatus = -5;
  f.env.collectorIssuedAnyway = true;
  f.env.currentNoStatus = -1;
  f.env.isReadBackLost = true;
  IssueInput in = OneLine();
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  f.env.currentNoStatus = 0;
  f.env.isReadBackLost = false;
  IssueSequence atLogin(f.env.state, f.env, f.up);
  EXPECT_EQ(atLogin.SettlePending(), IssueOutcome::Recovered);
  EXPECT_EQ(f.env.writes, 1);
  EXPECT_EQ(f.env.saves, 1);
  EXPECT_EQ(f.env.prints, 1);
  desk::PendingIssue pending;
  EXPECT_FALSE(f.env.LoadPendingIssue(pending));
  EXPECT_EQ(atLogin.SettlePending(), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.saves, 1);
}

// The roll changed under an unclear answer: the collector's current number
// equals the staged one but on another roll, so it is no proof that nothing
// was issued; the number in doubt is read back.
TEST(IssueSequence, RollChangeIsNotMisreadAsNotIssued) {
  class OtherRoll : public FakeEnv {
   public:
    int CurrentCollectorNo(std::string& code, std::string& no) override {
      code = "999988887777";
      no = "00000501";
      return 0;
    }
  } env;
  env.writeStatus = -1;
  env.issued["00000501"] = "11112222333344445555";
  Uploader up;
  IssueSequence seq(env.state, env, up);
  IssueInput in = OneLine();
  EXPECT_EQ(seq.Run(in), IssueOutcome::Recovered);
  EXPECT_EQ(env.writes, 1);
  EXPECT_EQ(env.readBacks, 1);
  EXPECT_EQ(env.stagedCheck, "11112222333344445555");
}

TEST(IssueSequence, FaultsAfterIssueAreShownAndNeverReissue) {
  struct Case {
    const char* name;
    int stage, save, print;
    int readBackStores;
    int prints;
  } const cases[] = {{"stage", 1, 0, 0, 1, 0}, {"save", 0, 1, 0, 1, 1}, {"print", 0, 0, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.stageStatus = c.stage;
    f.env.saveStatus = c.save;
    f.env.printStatus = c.print;
    IssueInput in = OneLine();
    EXPECT_EQ(f.seq.Run(in), IssueOutcome::IssuedWithFault);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.readBackStores, c.readBackStores);
    EXPECT_EQ(f.env.prints, c.prints);
    EXPECT_EQ(f.env.resets, 1);
    if (c.readBackStores) {
      EXPECT_EQ(f.env.storedFromReadBack, "00000501");
    }
    ASSERT_FALSE(f.env.messages.empty());
    EXPECT_NE(f.env.messages[0].find("00000501"), std::string::npos);
  }
}

// When neither the staging nor the collector's read-back can be stored, the
// form keeps its content and the invoice stays pending, to be stored by the
// next press or login.
TEST(IssueSequence, UnstorableIssuedInvoiceStaysPendingAndTheFormIsNotReset) {
  Fixture f;
  f.env.saveStatus = 1;
  f.env.storeReadBackStatus = 1;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  EXPECT_EQ(f.env.resets, 0);
  EXPECT_EQ(f.env.prints, 0);
  desk::PendingIssue pending;
  ASSERT_TRUE(f.env.LoadPendingIssue(pending));
  EXPECT_EQ(pending.InvNo, "00000501");
  f.env.saveStatus = 0;
  IssueInput again = OneLine();
  EXPECT_EQ(f.seq.Run(again), IssueOutcome::Settled);
  EXPECT_EQ(f.env.writes, 1);
  EXPECT_EQ(f.env.prints, 1);
  EXPECT_FALSE(f.env.LoadPendingIssue(pending));
}

// The collector issued the form's sale and neither database could take it
// (a full disk): the form kept the sale, and the press that stored and
// printed the invoice left it there under the next number, ready to be
// issued a second time. The press that stores it clears the form; every
// press that still cannot store it keeps the sale.
TEST(IssueSequence, SaleIssuedButNotStoredIsClearedFromTheFormByThePressThatStoresIt) {
  for (int failedSettles : {0, 1}) {
    SCOPED_TRACE(failedSettles);
    Fixture f;
    // Each press of the entry form runs a sequence of its own.
    const auto press = [&f]() {
      IssueSequence seq(f.env.state, f.env, f.up);
      IssueInput in = OneLine();
      return seq.Run(in);
    };
    f.env.saveStatus = 1;
    f.env.storeReadBackStatus = 1;
    ASSERT_EQ(press(), IssueOutcome::Pending);
    for (int n = 0; n < failedSettles; ++n) {
      EXPECT_EQ(press(), IssueOutcome::Pending);
    }
    EXPECT_EQ(f.env.resets, 0);
    EXPECT_EQ(f.env.prints, 0);
    f.env.saveStatus = 0;
    f.env.storeReadBackStatus = 0;
    EXPECT_EQ(press(), IssueOutcome::Settled);
    EXPECT_EQ(f.env.writes, 1);
    EXPECT_EQ(f.env.prints, 1);
    EXPECT_EQ(f.env.resets, 1);
    desk::PendingIssue pending;
    EXPECT_FALSE(f.env.LoadPendingIssue(pending));
  }
}

TEST(IssueSequence, PendingIssueSurvivesItsTextForm) {
  desk::PendingIssue p;
  p.InvCode = "123456789012";
  p.InvNo = "00000501";
  p.RedLetter = true;
  p.Record.Customer = std::string("\xD5\xC5\xC8\xFD:1:") + std::string(3, '\0') + "x";
  p.Record.LineCount = "2";
  p.Record.Lines.resize(6);
  p.Record.Lines[1].ItemMoney = "1234";
  desk::PendingIssue back;
  ASSERT_TRUE(desk::DecodePendingIssue(desk::EncodePendingIssue(p), back));
  EXPECT_EQ(back.InvCode, p.InvCode);
  EXPECT_EQ(back.InvNo, p.InvNo);
  EXPECT_TRUE(back.RedLetter);
  EXPECT_EQ(back.Record.Customer, p.Record.Customer);
  ASSERT_EQ(back.Record.Lines.size(), 6u);
  EXPECT_EQ(back.Record.Lines[1].ItemMoney, "1234");
  for (const char* bad : {"", "zz", "3A"}) EXPECT_FALSE(desk::DecodePendingIssue(bad, back)) << bad;
}

// The price check takes a price with digits beyond the fen; the record then
// carries that price rounded half up once, never 0 because a second parser
// refused what the first let through.
TEST(IssueSequence, PriceBeyondTheFenIsSentRoundedNotAsZero) {
  const struct {
    const char* price;
    const char* sent;
  } cases[] = {{"4.115", "412"}, {"4.114", "411"}, {"4.11", "411"}, {"", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    Fixture f;
    IssueInput in = OneLine();
    in.Lines[0].PriceText = c.price;
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Issued);
    EXPECT_EQ(f.env.written.Lines[0].ItemPrice, c.sent);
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
  // One total: the kept lines and the discount, not the dropped amount.
  EXPECT_EQ(f.seq.TotalFen(), 1234 + 1234 - 1000);
  EXPECT_EQ(f.env.previewedTotal, 1468);
  EXPECT_EQ(f.env.written.Lines[0].Discount, "1000");
  EXPECT_EQ(f.env.written.Lines[1].Discount, "0");
  EXPECT_TRUE(in.Lines[1].ItemText.empty());
  EXPECT_EQ(in.Lines[2].MoneyText, "0");
}

TEST(IssueSequenceFields, QuantityAndAmountTexts) {
  struct Q {
    const char* text;
    bool ok;
    const char* dec;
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
    int64_t fen;
  } const ms[] = {
      {"12.34", true, 1234}, {"-12.34", true, -1234}, {"9.99", true, 999}, {"42949672.95", true, 4294967295LL},
      {"1.005", false, 0},   {"abc", false, 0},       {"7", true, 700},    {".5", true, 50}};
  for (const auto& m : ms) {
    SCOPED_TRACE(m.text);
    const std::optional<desk::Fen> fen = desk::TextToFen(m.text, desk::kMaxTextFen, desk::SubFen::Refuse);
    ASSERT_EQ(fen.has_value(), m.ok);
    if (m.ok) {
      EXPECT_EQ(*fen, m.fen);
    }
  }
}

// What asking the collector settles, at the press whose answer was lost and
// when an earlier press left the invoice pending. Only a record of that
// number issues it; a void record or a clear "no such invoice" does not; any
// collector error leaves it in doubt. A used-up roll has no current number,
// and the number in doubt is still read back.
TEST(IssueSequence, RecoveryOutcomesFollowTheReadBack) {
  enum class Path { Press, Settle };
  const struct {
    const char* name;
    bool isIssued;
    std::string kind;
    int readBackStatus;
    bool isLost;
    int currentNoStatus;
    IssueOutcome atPress, atSettle;
    int stored;
    bool isLeftPending;
  } cases[] = {
      {"normal", true, "01", 0, false, -1, IssueOutcome::Recovered, IssueOutcome::Recovered, 1, false},
      {"red-letter", true, "02", 0, false, -1, IssueOutcome::Recovered, IssueOutcome::Recovered, 1, false},
      {"void", true, "03", 0, false, -1, IssueOutcome::Stopped, IssueOutcome::Stopped, 0, false},
      {"none", false, "01", 0, false, -1, IssueOutcome::Stopped, IssueOutcome::Stopped, 0, false},
      {"collector error 1", true, "01", 1, false, -1, IssueOutcome::Pending, IssueOutcome::Pending, 0, true},
      {"time-out", true, "01", 0, true, -1, IssueOutcome::Pending, IssueOutcome::Pending, 0, true},
      {"0x23 on the current number", true, "01", 0, false, 0x23, IssueOutcome::Recovered, IssueOutcome::Recovered, 1,
       false},
  };
  for (Path path : {Path::Press, Path::Settle}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (path == Path::Press ? " at the press" : " when settled"));
      Fixture f;
      f.env.writeStatus = -1;
      f.env.collectorIssuedAnyway = c.isIssued;
      f.env.issuedKind = c.kind;
      IssueOutcome outcome;
      if (path == Path::Press) {
        f.env.readBackStatus = c.readBackStatus;
        f.env.isReadBackLost = c.isLost;
        f.env.currentNoStatus = c.currentNoStatus;
        IssueInput in = OneLine();
        outcome = f.seq.Run(in);
        EXPECT_EQ(outcome, c.atPress);
      } else {
        f.env.isReadBackLost = true;
        f.env.currentNoStatus = -1;
        IssueInput in = OneLine();
        ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
        f.env.readBackStatus = c.readBackStatus;
        f.env.isReadBackLost = c.isLost;
        f.env.currentNoStatus = c.currentNoStatus;
        IssueSequence atLogin(f.env.state, f.env, f.up);
        outcome = atLogin.SettlePending();
        EXPECT_EQ(outcome, c.atSettle);
      }
      EXPECT_EQ(f.env.writes, 1);
      EXPECT_EQ(f.env.stages, c.stored);
      EXPECT_EQ(f.env.saves, c.stored);
      EXPECT_EQ(f.env.prints, c.stored);
      if (c.stored == 1) {
        EXPECT_EQ(f.env.stagedNo, "00000501");
      }
      desk::PendingIssue pending;
      EXPECT_EQ(f.env.LoadPendingIssue(pending), c.isLeftPending);
      ASSERT_FALSE(f.env.messages.empty());
      if (c.kind == "03") {
        EXPECT_NE(f.env.messages.back().find("未开具"), std::string::npos) << f.env.messages.back();
      }
    }
  }
}

// A red-letter invoice whose answer was lost, settled at the next login
// after the session moved on to a normal invoice of another total: it is
// stored and printed as itself, negative, with its original and its words.
TEST(IssueSequence, SettledRedLetterInvoiceKeepsItsOwnTotalWordsAndOriginal) {
  Fixture f;
  f.env.writeStatus = -1;
  f.env.collectorIssuedAnyway = true;
  f.env.currentNoStatus = -1;
  f.env.isReadBackLost = true;
  IssueInput in = OneLine("-12.34");
  in.RedLetter = true;
  in.ReturnNo = "00000042";
  in.ReturnInvNo = "3456789012";
  f.env.state.invoice.DrawerName = "Clerk";
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  const std::string words = f.seq.Invoice().AmountInWords;
  ASSERT_FALSE(words.empty());
  // The session now holds another invoice.
  f.env.state.invoice.RedInvoiceMode = false;
  f.env.state.invoice.InvTotalMoney = 0;
  f.env.state.invoice.DrawerName = "Next";
  f.env.isReadBackLost = false;
  f.env.currentNoStatus = 0;
  IssueSequence atLogin(f.env.state, f.env, f.up);
  ASSERT_EQ(atLogin.SettlePending(), IssueOutcome::Recovered);
  EXPECT_EQ(f.env.stages, 1);
  EXPECT_EQ(f.env.prints, 1);
  EXPECT_EQ(f.env.stagedTotal, -1234);
  EXPECT_TRUE(f.env.stagedRed);
  EXPECT_EQ(f.env.stagedWords, words);
  EXPECT_EQ(f.env.stagedDrawer, "Clerk");
  EXPECT_EQ(f.env.stagedRecord.IssueFlag, "2");
  EXPECT_EQ(f.env.stagedRecord.OldInvNo, "00000042");
  EXPECT_EQ(f.env.stagedRecord.OldInvCode, "003456789012");
  // The session's own invoice is given back.
  EXPECT_FALSE(f.env.state.invoice.RedInvoiceMode);
  EXPECT_EQ(f.env.state.invoice.DrawerName, "Next");
}

// The next customer's sale was typed while the last invoice was in doubt: the
// press settles the old one with its own total, sends nothing new and leaves
// the new sale on the form; the press after that issues the new sale.
TEST(IssueSequence, LaterPressSettlesTheOldInvoiceAndTheNewSaleWaits) {
  Fixture f;
  f.env.writeStatus = -1;
  f.env.collectorIssuedAnyway = true;
  f.env.isReadBackLost = true;
  IssueInput in = OneLine("12.34");
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  f.env.isReadBackLost = false;
  f.env.writeStatus = 0;
  IssueInput next = OneLine("99.00");
  EXPECT_EQ(f.seq.Run(next), IssueOutcome::Settled);
  EXPECT_EQ(f.env.writes, 1);
  EXPECT_EQ(f.env.stages, 1);
  EXPECT_EQ(f.env.stagedTotal, 1234);
  EXPECT_EQ(f.env.stagedRecord.Lines[0].ItemMoney, "1234");
  EXPECT_EQ(f.env.resets, 0);
  EXPECT_EQ(f.seq.IssuedInvNo(), "00000501");
  IssueInput again = OneLine("99.00");
  EXPECT_EQ(f.seq.Run(again), IssueOutcome::Issued);
  EXPECT_EQ(f.env.writes, 2);
  EXPECT_EQ(f.env.written.Lines[0].ItemMoney, "9900");
  EXPECT_EQ(f.env.stagedNo, "00000502");
  EXPECT_EQ(f.env.stagedTotal, 9900);
}

// The family's print fields are taken when the invoice is sent and travel
// with it: settled by the next press, or at login, the invoice is staged
// with its own, whatever the form holds by then; the sale after it stages
// the form's.
TEST(IssueSequence, SettledInvoiceIsStagedWithTheFamilyFieldsItWasSentWith) {
  const desk::StagedColumns sent = {{"String1", "HANSA TRADING"}, {"String2", "85470.09"}};
  const desk::StagedColumns later = {{"String1", "NORDIC IMPORT"}, {"String2", "42735.04"}};
  for (bool atLogin : {false, true}) {
    SCOPED_TRACE(atLogin ? "at login" : "next press");
    Fixture f;
    f.env.formColumns = sent;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = true;
    f.env.isReadBackLost = true;
    IssueInput in = OneLine("12.34");
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
    EXPECT_EQ(f.env.stages, 0);
    f.env.isReadBackLost = false;
    f.env.writeStatus = 0;
    f.env.formColumns = later;
    IssueInput next = OneLine("99.00");
    if (atLogin) {
      IssueSequence login(f.env.state, f.env, f.up);
      ASSERT_EQ(login.SettlePending(), IssueOutcome::Recovered);
    } else {
      ASSERT_EQ(f.seq.Run(next), IssueOutcome::Settled);
    }
    EXPECT_EQ(f.env.stages, 1);
    EXPECT_EQ(f.env.stagedColumns, sent);
    ASSERT_EQ(f.seq.Run(next), IssueOutcome::Issued);
    EXPECT_EQ(f.env.stagedColumns, later);
  }
}

// The pending record kept in a real main database, written, read and closed
// as that database lets it.
class StoringEnv : public FakeEnv {
 public:
  explicit StoringEnv(desk::db::Database& conn) : m_conn(conn) {}
  bool LoadPendingIssue(desk::PendingIssue& p) override { return desk::LoadPendingIssue(m_conn, p); }
  int SavePendingIssue(const desk::PendingIssue& p) override { return desk::SavePendingIssue(m_conn, p); }
  int ClearPendingIssue() override { return desk::ClearPendingIssue(m_conn); }
  desk::db::DbError LastStoreError() override { return m_conn.LastError(); }
  // Runs once, right after the next print.
  std::function<void()> afterPrint;
  int Print(const desk::IssuedInvoice& invoice) override {
    const int rc = FakeEnv::Print(invoice);
    if (afterPrint) std::exchange(afterPrint, nullptr)();
    return rc;
  }

 private:
  desk::db::Database& m_conn;
};

class PendingRecordRefusedTest : public k7test::DataRootTest {};

// A full disk refused the pending record with "请检查数据库后重新开票。(-1)":
// the cause was dropped and the clerk was sent to the database, not to
// the disk.
TEST_F(PendingRecordRefusedTest, RefusedIssueNamesAFullDiskWithItsFolderAndOtherCausesWithTheirReason) {
  const struct {
    const char* name;
    bool isDiskFull;  // else the table is dropped
    std::vector<std::string> told, notTold;
  } cases[] = {
      {"the disk is full", true, {"磁盘已满", m_dir.Path().string() + "/DB", "发票未开具"}, {"请检查数据库"}},
      {"the table is gone", false, {"请检查数据库", "PendingIssue", "发票未开具"}, {"磁盘已满"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.isDiskFull) Exec("DROP TABLE PendingIssue");
    StoringEnv env(m_dm->ADOConnect());
    desk::InvoiceUploader none;
    IssueSequence seq(env.state, env, none);
    IssueInput in = OneLine();
    IssueOutcome outcome;
    {
      // No file may grow past 4 KiB: the log's next frame finds no room.
      std::optional<k7test::FileSizeLimit> limit;
      if (c.isDiskFull) {
        limit.emplace(4096);
        ASSERT_TRUE(limit->IsSet());
      }
      outcome = seq.Run(in);
    }
    EXPECT_EQ(outcome, IssueOutcome::Stopped);
    EXPECT_EQ(env.writes, 0) << "nothing sent";
    ASSERT_EQ(env.messages.size(), 1u);
    for (const std::string& word : c.told) EXPECT_NE(env.messages[0].find(word), std::string::npos) << env.messages[0];
    for (const std::string& word : c.notTold)
      EXPECT_EQ(env.messages[0].find(word), std::string::npos) << env.messages[0];
  }
}

// The pending record could not be closed after the print (a trigger holds
// it, or the disk filled during the print), nor take the note that its
// invoice was printed: nothing was said, and the next press printed that
// invoice a second time and issued nothing for its own sale. The clerk is
// told why at once and at each press while it lasts; once the record closes,
// the press issues its sale, and each invoice has one paper.
TEST_F(PendingRecordRefusedTest, RecordNotClosedAfterThePrintIsToldAndTheNextPressIssuesItsSaleWithoutASecondPaper) {
  const struct {
    const char* name;
    bool isDiskFull;  // else a trigger refuses every delete of the record
    std::vector<std::string> told, notTold;
  } cases[] = {
      {"a trigger holds the record", false, {"the record is held", "请检查数据库"}, {"磁盘已满"}},
      {"the disk is full", true, {"磁盘已满", m_dir.Path().string() + "/DB", "腾出磁盘空间"}, {"请检查数据库"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoringEnv env(m_dm->ADOConnect());
    desk::InvoiceUploader none;
    std::optional<k7test::FileSizeLimit> limit;
    const auto expectToldWhy = [&](const std::string& box) {
      EXPECT_NE(box.find("未能清除待确认记录"), std::string::npos) << box;
      for (const std::string& word : c.told) EXPECT_NE(box.find(word), std::string::npos) << box;
      for (const std::string& word : c.notTold) EXPECT_EQ(box.find(word), std::string::npos) << box;
    };
    env.afterPrint = [&] {
      if (c.isDiskFull) {
        // No file may grow past 4 KiB: the log's next frame finds no room.
        limit.emplace(4096);
        ASSERT_TRUE(limit->IsSet());
      } else {
        Exec("Create Trigger held Before Delete On PendingIssue Begin Select Raise(Abort, 'the record is held'); End");
      }
    };
    IssueInput in = OneLine("12.34");
    EXPECT_EQ(IssueSequence(env.state, env, none).Run(in), IssueOutcome::IssuedWithFault);
    ASSERT_EQ(env.messages.size(), 1u);
    expectToldWhy(env.messages[0]);
    EXPECT_NE(env.messages[0].find("号码 00000501"), std::string::npos) << env.messages[0];

    // The next press, while the record is still held, by a sequence of its
    // own as the form makes one per press; the main database holds the
    // invoice (the fake's store keeps nothing).
    env.kinds = {1};
    IssueInput next = OneLine("5.00");
    EXPECT_EQ(IssueSequence(env.state, env, none).Run(next), IssueOutcome::Pending);
    ASSERT_EQ(env.messages.size(), 2u);
    expectToldWhy(env.messages[1]);
    EXPECT_EQ(env.writes, 1);
    EXPECT_EQ(env.printedNos, std::vector<std::string>{"00000501"});

    // Room again, or the trigger gone: the press closes the record and
    // issues its own sale.
    limit.reset();
    if (!c.isDiskFull) Exec("Drop Trigger held");
    next = OneLine("5.00");
    EXPECT_EQ(IssueSequence(env.state, env, none).Run(next), IssueOutcome::Issued);
    EXPECT_EQ(env.writes, 2);
    EXPECT_EQ(env.written.Lines[0].ItemMoney, "500");
    EXPECT_EQ(env.printedNos, (std::vector<std::string>{"00000501", "00000502"})) << "no second paper";
    EXPECT_EQ(env.messages.size(), 2u) << env.messages.back();
    desk::PendingIssue left;
    EXPECT_FALSE(env.LoadPendingIssue(left));
  }
}

// The record of the invoice in doubt is stored before the collector is
// asked to issue; when it cannot be stored, nothing is sent.
TEST(IssueSequence, FailedWriteOfThePendingRecordSendsNothing) {
  Fixture f;
  f.env.savePendingStatus = -2;
  IssueInput in = OneLine();
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.writes, 0);
  EXPECT_EQ(f.env.stages, 0);
  ASSERT_EQ(f.env.messages.size(), 1u);
  EXPECT_NE(f.env.messages[0].find("发票未开具"), std::string::npos);

  Fixture g;
  g.env.writeStatus = -1;
  g.env.isReadBackLost = true;
  g.env.collectorIssuedAnyway = true;
  IssueInput lost = OneLine();
  ASSERT_EQ(g.seq.Run(lost), IssueOutcome::Pending);
  EXPECT_TRUE(g.env.savedPendingBeforeWrite);
}

// A batch invoice settled anywhere marks its own row; an entry form's marks
// none.
TEST(IssueSequence, SettledBatchInvoiceMarksItsOwnRowOnly) {
  for (int64_t rowId : {int64_t{7}, int64_t{0}}) {
    SCOPED_TRACE(rowId);
    Fixture f;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = true;
    f.env.isReadBackLost = true;
    IssueInput in = OneLine();
    in.BatchRowId = rowId;
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
    f.env.isReadBackLost = false;
    IssueSequence atLogin(f.env.state, f.env, f.up);
    ASSERT_EQ(atLogin.SettlePending(), IssueOutcome::Recovered);
    EXPECT_EQ(f.env.markedRows, rowId != 0 ? std::vector<int64_t>{rowId} : std::vector<int64_t>{});
  }
}

// A batch invoice in doubt settled from the entry form while its row's mark
// could not be written closed its pending record, so the next batch run
// found the row unmarked and issued it again. The record stays until a
// settling marks the row, and that settling stores nothing twice; a row gone
// from the batch list holds nothing up.
TEST(IssueSequence, SettledBatchInvoiceWhoseRowCannotBeMarkedKeepsItsPendingRecord) {
  struct Case {
    const char* name;
    bool isAtLogin;  // else a press of the entry form
    int markStatus;
    bool isKept;
  } const cases[] = {
      {"press, mark refused", false, -1, true},
      {"login, mark refused", true, -1, true},
      {"press, row gone", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = true;
    f.env.isReadBackLost = true;
    IssueInput in = OneLine();
    in.BatchRowId = 7;
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
    f.env.writeStatus = 0;
    f.env.isReadBackLost = false;
    f.env.markStatus = c.markStatus;
    f.env.messages.clear();
    auto settle = [&] {
      IssueInput next = OneLine("5.00");
      return c.isAtLogin ? f.seq.SettlePending() : f.seq.Run(next);
    };
    EXPECT_EQ(settle(), c.isAtLogin ? IssueOutcome::Recovered : IssueOutcome::Settled);
    EXPECT_EQ(f.env.stages, 1);
    EXPECT_EQ(f.env.saves, 1);
    ASSERT_FALSE(f.env.messages.empty());
    EXPECT_NE(f.env.messages.front().find("未能标记批量开票第 7 行为已打印"), std::string::npos)
        << f.env.messages.front();
    PendingIssue pending;
    ASSERT_EQ(f.env.LoadPendingIssue(pending), c.isKept);
    if (!c.isKept) continue;
    EXPECT_EQ(pending.InvNo, "00000501");
    EXPECT_EQ(pending.BatchRowId, 7);

    // Stored by the settling above: the next one marks the row and closes
    // the record without storing or printing the invoice again; a press
    // then issues the sale of its form.
    f.env.kinds = {1};
    f.env.markStatus = 1;
    EXPECT_EQ(settle(), c.isAtLogin ? IssueOutcome::Recovered : IssueOutcome::Issued);
    EXPECT_EQ(f.env.markedRows, (std::vector<int64_t>{7, 7}));
    const std::vector<std::string> papers =
        c.isAtLogin ? std::vector<std::string>{"00000501"} : std::vector<std::string>{"00000501", "00000502"};
    EXPECT_EQ(f.env.printedNos, papers);
    EXPECT_EQ(f.env.stages, static_cast<int>(papers.size()));
    EXPECT_EQ(f.env.saves, static_cast<int>(papers.size()));
    EXPECT_FALSE(f.env.LoadPendingIssue(pending));
    EXPECT_EQ(f.env.writes, static_cast<int>(papers.size())) << "the settled invoice was never written again";
  }
}

// The program ended after the invoice was stored, before or after its paper
// came out: settling stores nothing twice. Its box used to say the paper had
// not come out and was printed now, so a start after a paper printed gave a
// second one; the program cannot know, so the box says the paper may have
// come out and the clerk decides: Yes prints it once, No prints nothing.
// Either way the record closes.
TEST(IssueSequence, PendingInvoiceStoredAlreadyIsNotStoredTwiceAndTheClerkDecidesWhetherItsPaperIsPrinted) {
  for (const bool isPrinted : {true, false}) {
    SCOPED_TRACE(isPrinted ? "the clerk has no paper" : "the clerk has the paper");
    Fixture f;
    f.env.writeStatus = -1;
    f.env.collectorIssuedAnyway = true;
    f.env.isReadBackLost = true;
    IssueInput in = OneLine();
    ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
    f.env.isReadBackLost = false;
    f.env.kinds = {1};
    f.env.messages.clear();
    f.env.boxes.SetAnswer(isPrinted);
    IssueSequence atLogin(f.env.state, f.env, f.up);
    EXPECT_EQ(atLogin.SettlePending(), IssueOutcome::Recovered);
    EXPECT_EQ(f.env.saves, 0);
    EXPECT_EQ(f.env.readBackStores, 0);
    EXPECT_EQ(f.env.prints, isPrinted ? 1 : 0);
    ASSERT_EQ(f.env.messages.size(), 1u);
    EXPECT_NE(f.env.messages[0].find("号码 00000501"), std::string::npos) << f.env.messages[0];
    EXPECT_NE(f.env.messages[0].find("可能已打印"), std::string::npos) << f.env.messages[0];
    EXPECT_EQ(f.env.messages[0].find("未打印出"), std::string::npos) << f.env.messages[0];
    EXPECT_EQ(f.env.messages[0].find("现已打印"), std::string::npos) << f.env.messages[0];
    EXPECT_EQ(f.env.messages[0].find("应答不明"), std::string::npos) << f.env.messages[0];
    desk::PendingIssue pending;
    EXPECT_FALSE(f.env.LoadPendingIssue(pending));
  }
}

// The same invoice found stored whose staging fails at the settling: it
// cannot be printed now, and its box used to say only that, though its paper
// may have come out before the stop; a clerk who read it as no paper would
// reprint it beside the one handed over. The box says the paper may have
// come out already, and nothing is printed.
TEST(IssueSequence, PendingInvoiceStoredAlreadyWhoseStagingFailsSaysItsPaperMayHaveComeOut) {
  Fixture f;
  f.env.writeStatus = -1;
  f.env.collectorIssuedAnyway = true;
  f.env.isReadBackLost = true;
  IssueInput in = OneLine();
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  f.env.isReadBackLost = false;
  f.env.kinds = {1};
  f.env.stageStatus = 1;
  f.env.messages.clear();
  IssueSequence atLogin(f.env.state, f.env, f.up);
  atLogin.SettlePending();
  EXPECT_EQ(f.env.prints, 0);
  EXPECT_EQ(f.env.saves, 0);
  ASSERT_FALSE(f.env.messages.empty());
  for (const std::string& m : f.env.messages) {
    if (m.find("00000501") == std::string::npos) continue;
    EXPECT_NE(m.find("可能已打印"), std::string::npos) << m;
  }
}

TEST(IssueSequence, TestModeStagingFailureIsShownAsOne) {
  Fixture f;
  f.env.stageStatus = 1;
  IssueInput in = OneLine();
  in.TestMode = true;
  EXPECT_EQ(f.seq.Run(in), IssueOutcome::Stopped);
  EXPECT_EQ(f.env.prints, 0);
  EXPECT_EQ(f.env.bumps, 0);
  EXPECT_EQ(f.env.resets, 0);
  ASSERT_EQ(f.env.messages.size(), 1u);
  EXPECT_NE(f.env.messages[0].find("测试发票暂存失败"), std::string::npos);
  EXPECT_EQ(f.env.messages[0].find("已开具"), std::string::npos);
}

// The record of the invoice used to be closed before its print: a stop
// between the two left an invoice stored and never printed, and nothing for
// the next start to find. The record now stays until the print, for an
// invoice issued at once as for one settled later, and is closed after it.
TEST(IssueSequence, StopBeforeThePrintLeavesTheRecordForTheNextStart) {
  for (const bool isSettled : {false, true}) {
    SCOPED_TRACE(isSettled ? "settled" : "issued at once");
    Fixture f;
    IssueInput in = OneLine();
    if (isSettled) {
      f.env.writeStatus = -1;
      f.env.collectorIssuedAnyway = true;
      f.env.isReadBackLost = true;
      ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
      f.env.isReadBackLost = false;
      EXPECT_EQ(f.seq.SettlePending(), IssueOutcome::Recovered);
    } else {
      EXPECT_EQ(f.seq.Run(in), IssueOutcome::Issued);
    }
    EXPECT_EQ(f.env.prints, 1);
    EXPECT_TRUE(f.env.pendingWhenPrinted);
    desk::PendingIssue pending;
    EXPECT_FALSE(f.env.LoadPendingIssue(pending));
  }
}

// The invoice's own values survive the record's text form; a record written
// before they were kept still gives its total from its lines.
TEST(IssueSequence, PendingRecordKeepsTheInvoicesOwnValues) {
  desk::PendingIssue p;
  p.InvCode = "123456789012";
  p.InvNo = "00000501";
  p.RedLetter = true;
  p.Record.Lines.resize(1);
  p.Record.Lines[0].ItemMoney = "1234";
  p.Record.Lines[0].Discount = "34";
  p.TotalFen = -1200;
  p.AmountInWords = "\xB8\xBA";
  p.DrawerName = "Clerk";
  p.PayeeName = "Payee";
  p.RemarkLines = {"a", "", "c:3:"};
  p.TradeType = 4;
  p.BatchRowId = 17;
  p.LineItemNames[2] = "item";
  p.LineAmounts[2] = "12.00";
  desk::PendingIssue back;
  // Written before the family's print fields and the print were kept: none,
  // and not printed.
  std::string withoutColumns;
  ASSERT_TRUE(base::text::HexToBytes(desk::EncodePendingIssue(p), withoutColumns));
  ASSERT_EQ(withoutColumns.substr(withoutColumns.size() - 6), "1:01:0");
  withoutColumns.resize(withoutColumns.size() - 6);
  ASSERT_TRUE(desk::DecodePendingIssue(base::text::BytesToHex(withoutColumns), back));
  EXPECT_EQ(back.TotalFen, -1200);
  EXPECT_TRUE(back.PrintColumns.empty());
  EXPECT_FALSE(back.Printed);
  p.PrintColumns = {{"String1", "HANSA TRADING"}, {"String8", "Êý:2:"}, {"String2", ""}};
  p.Printed = true;
  ASSERT_TRUE(desk::DecodePendingIssue(desk::EncodePendingIssue(p), back));
  EXPECT_EQ(back.PrintColumns, p.PrintColumns);
  EXPECT_TRUE(back.Printed);
  EXPECT_EQ(back.TotalFen, -1200);
  EXPECT_EQ(back.AmountInWords, p.AmountInWords);
  EXPECT_EQ(back.DrawerName, "Clerk");
  EXPECT_EQ(back.PayeeName, "Payee");
  EXPECT_EQ(back.RemarkLines, p.RemarkLines);
  EXPECT_EQ(back.TradeType, 4);
  EXPECT_EQ(back.BatchRowId, 17);
  EXPECT_EQ(back.LineItemNames, p.LineItemNames);
  EXPECT_EQ(back.LineAmounts, p.LineAmounts);

  // The older form: code, number, sign, the 18 header fields, then one line
  // of 12 fields (its money fifth, its discount last).
  std::string raw = "12:1234567890128:000005011:1";
  for (int i = 0; i < 18; ++i) raw += "0:";
  raw += "1:1";
  const char* line[12] = {"", "", "", "", "1234", "", "", "", "", "", "", "34"};
  for (const char* field : line) raw += std::to_string(std::string(field).size()) + ":" + field;
  ASSERT_TRUE(desk::DecodePendingIssue(base::text::BytesToHex(raw), back));
  EXPECT_EQ(back.InvNo, "00000501");
  EXPECT_EQ(back.TotalFen, -1200);
  EXPECT_EQ(back.BatchRowId, 0);
}

// Settled at login after the session moved on to another sale: what is
// staged is the pending record's own invoice (kind, total, words, drawer and
// print texts) with the collector's answer, not the session's sale.
TEST(IssueSequence, SettledInvoiceIsStagedAsThePendingRecordsOwnValue) {
  Fixture f;
  f.env.writeStatus = -1;
  f.env.collectorIssuedAnyway = true;
  f.env.currentNoStatus = -1;
  f.env.isReadBackLost = true;
  IssueInput in = OneLine("-12.34");
  in.RedLetter = true;
  in.ReturnNo = "00000042";
  in.ReturnInvNo = "3456789012";
  f.env.state.invoice.DrawerName = "Clerk";
  f.env.state.invoice.PayeeName = "Payee";
  in.Remarks[0] = "first";
  in.Remarks[1] = "second";
  ASSERT_EQ(f.seq.Run(in), IssueOutcome::Pending);
  const std::string words = f.seq.Invoice().AmountInWords;
  ASSERT_FALSE(words.empty());
  f.env.state.invoice.RedInvoiceMode = false;
  f.env.state.invoice.DrawerName = "Next";
  f.env.state.invoice.PayeeName = "Other payee";
  f.env.state.invoice.RemarkLines = {"next", "", ""};
  f.env.isReadBackLost = false;
  f.env.currentNoStatus = 0;
  IssueSequence atLogin(f.env.state, f.env, f.up);
  ASSERT_EQ(atLogin.SettlePending(), IssueOutcome::Recovered);
  const desk::IssuedInvoice& staged = f.env.stagedInvoice;
  EXPECT_TRUE(staged.RedLetter);
  EXPECT_EQ(staged.TotalFen, -1234);
  EXPECT_EQ(staged.AmountInWords, words);
  EXPECT_EQ(staged.DrawerName, "Clerk");
  EXPECT_EQ(staged.PayeeName, "Payee");
  EXPECT_EQ(staged.RemarkLines[1], "second");
  EXPECT_EQ(staged.LineItemNames[0], "Service");
  EXPECT_EQ(staged.Record.OldInvNo, "00000042");
  EXPECT_FALSE(staged.Out.CheckCode.empty());
  EXPECT_EQ(staged.TaxCtrlCode.size(), 20u);
}

// The staged invoice row is built from the invoice value: its kind, total,
// words, drawer, payee and remarks are the invoice's even when the session
// holds another sale; the machine and the taxpayer are the session's.
TEST(InvoiceToStageOf, TakesTheInvoiceFromTheValueAndTheTaxpayerFromTheSession) {
  desk::SessionState state;
  state.taxpayer.MachineNo = "0000000000000007";
  state.taxpayer.TaxNo = "110101000000001";
  state.taxpayer.TaxpayerName = "Taxpayer";
  state.taxpayer.InvLineCount = 6;
  state.invoice.RedInvoiceMode = false;
  state.invoice.InvTotalMoney = 99.0;
  state.invoice.DrawerName = "Next";
  state.invoice.PayeeName = "Other payee";
  state.invoice.RemarkLines = {"next", "", ""};
  desk::IssuedInvoice invoice;
  invoice.InvCode = "123456789012";
  invoice.InvNo = "00000501";
  invoice.RedLetter = true;
  invoice.TotalFen = -1234;
  invoice.AmountInWords = "words";
  invoice.DrawerName = "Clerk";
  invoice.PayeeName = "Payee";
  invoice.RemarkLines = {"first", "second", ""};
  invoice.Record.Customer = "Payer";
  invoice.Out.CheckCode = "12345678901234567890";
  const desk::InvoiceToStage staged = desk::InvoiceToStageOf(invoice, state);
  EXPECT_TRUE(staged.isRed);
  EXPECT_FALSE(staged.isTest);
  EXPECT_EQ(staged.totalFen, -1234);
  EXPECT_EQ(staged.amountInWords, "words");
  EXPECT_EQ(staged.drawerName, "Clerk");
  EXPECT_EQ(staged.payeeName, "Payee");
  EXPECT_EQ(staged.remarkLines[1], "second");
  EXPECT_EQ(staged.invCode, "123456789012");
  EXPECT_EQ(staged.invNo, "00000501");
  EXPECT_EQ(staged.recordIn.Customer, "Payer");
  EXPECT_EQ(staged.recordOut.CheckCode, "12345678901234567890");
  EXPECT_EQ(staged.machineNo, "0000000000000007");
  EXPECT_EQ(staged.taxNo, "110101000000001");
  EXPECT_EQ(staged.taxpayerName, "Taxpayer");
  EXPECT_EQ(staged.invLineCount, 6);
}

// The trade type and the tax-control code staged are the invoice's: an
// invoice settled after the session moved on (another trade type, another
// invoice's code) is staged as it was issued; a test invoice carries the
// placeholder code.
TEST(InvoiceToStageOf, StagesTheInvoicesTradeTypeAndCodeNotTheSessions) {
  desk::SessionState state;
  state.taxpayer.CurTradeType = 4;
  state.invoice.TaxCtrlCode = "99999999999999999999";
  desk::IssuedInvoice invoice;
  invoice.TradeType = 5;
  invoice.TaxCtrlCode = "00001234567890123456";
  const desk::InvoiceToStage staged = desk::InvoiceToStageOf(invoice, state);
  EXPECT_EQ(staged.tradeType, 5);
  EXPECT_EQ(staged.taxCtrlCode, "00001234567890123456");
  invoice.TestMode = true;
  invoice.TaxCtrlCode.clear();
  EXPECT_EQ(desk::InvoiceToStageOf(invoice, state).taxCtrlCode, desk::kTestTaxCtrlCode);
}

}  // namespace
