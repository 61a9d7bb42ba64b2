/*
 * Checks the bytes made for a roll printer at three levels: single commands, the line list of an
 * invoice, and the stream that reaches a serial port. Most tests first stage an invoice in the
 * database, then read it back and either search the lines from RollInvoiceLines or print through a
 * pseudo-terminal. Expected text is written in UTF-8, turned into GBK and compared as a hex dump.
 * The item tests find their place in the line list by the tab-stop command before the items and
 * the clearing command after them.
 */
#include "print/RollPrinter.h"

#include <gtest/gtest.h>

#include <thread>

#include "PtySink.h"
#include "StagedInvoice.h"
#include "print/MicroPrinterPort.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"
#include "port/PortMap.h"

namespace {

using base::text::Gbk;
using desk::PrintResult;
using desk::RollPrinterValues;

// One line of an expected print: control bytes in hex, or a text in UTF-8.
struct Line {
  // Chooses how value is read: true means hex digits that become raw bytes, false means UTF-8 text
  // that becomes GBK.
  bool isHex;
  std::string value;
};
Line H(const char* hex) { return {true, hex}; }
Line T(const std::string& utf8) { return {false, utf8}; }
// Becomes a bare CR LF in the dump, since ExpectedHex ends an empty line like a text line.
Line Blank() { return {false, ""}; }

// The hex dump of what the printer should receive: CR LF after every line
// but the ESC and FS sequences.
std::string ExpectedHex(const std::vector<Line>& lines) {
  std::string bytes;
  for (const auto& l : lines) {
    const std::string b = l.isHex ? base::text::HexToBytesLoose(l.value) : Gbk(l.value);
    bytes += b;
    // The empty check must come first, as a blank line has no first byte to test. GS commands are
    // not exempt: 1D0C goes out as 1D 0C 0D 0A.
    if (b.empty() || (b[0] != '\x1B' && b[0] != '\x1C')) bytes += "\r\n";
  }
  return base::text::BytesToHex(bytes);
}

// The line must not be an element of the same vector, because push_back can move the storage and
// leave the reference dangling for the next round.
void Repeat(std::vector<Line>& lines, int count, const Line& line) {
  for (int i = 0; i < count; ++i) lines.push_back(line);
}

// Numbers 0 and 24 and the families "A" and "b" are not in the table and give one NUL byte, not an
// empty string. The family is therefore case-sensitive.
TEST(GetMicroPrinterCmd, TableAndNulForAnythingElse) {
  struct Case {
    const char* family;
    int number;
    const char* hex;
  } const cases[] = {
      {"B", 1, "1B700064FA"}, {"B", 3, "1B40"}, {"B", 16, "1B2101"}, {"B", 20, "1D0C"}, {"B", 22, "1B440B00"},
      {"B", 23, "1B4400"},    {"B", 0, "00"},   {"B", 24, "00"},     {"A", 3, "00"},    {"b", 3, "00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + std::to_string(c.number));
    // Compared as hex because commands hold NUL bytes: a raw C string for 1B440B00 would end after
    // its third byte.
    EXPECT_EQ(base::text::BytesToHex(desk::GetMicroPrinterCmd(c.family, c.number)), c.hex);
  }
}

// Kinds 0 and 1 carry the units in one byte, held to 0 to 255: 30 gives 1E, 300 gives FF and -1
// gives 00. Kinds 2 and 3 send 160 as A0 00 and differ only in the byte before it. Kind 4 is
// unknown and gives a single NUL.
TEST(GetPaperFeedCmd, KindsAndTheOneByteLimit) {
  struct Case {
    int kind;
    int units;
    const char* hex;
  } const cases[] = {
      {0, 30, "1B4A1E"},  {1, 12, "1B6A0C"}, {2, 160, "1D284604000101A000"}, {3, 160, "1D284604000100A000"},
      {1, 300, "1B6AFF"},  // the most one byte carries, not 300 modulo 256
      {0, -1, "1B4A00"},  {4, 5, "00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.units));
    EXPECT_EQ(base::text::BytesToHex(desk::GetPaperFeedCmd(c.kind, c.units)), c.hex);
  }
}

TEST(MicroPrinterBytes, EscAndFsLinesGoWithoutLineEnd) {
  // Five lines give three line ends: after the empty line, after the GS command and after "ab".
  EXPECT_EQ(desk::MicroPrinterBytes({"\x1B@", "", "\x1D\x0C", "\x1C&", "ab"}), "\x1B@\r\n\x1D\x0C\r\n\x1C&ab\r\n");
}

class RollTest : public k7test::StagedInvoiceTest {
 protected:
  // Stage the invoice before calling this. A failed read marks the test as failed but does not
  // stop it, so the caller goes on with whatever was filled in.
  desk::StagedInvoice Read() {
    desk::StagedInvoice invoice;
    EXPECT_EQ(desk::ReadStagedInvoice(m_dm, invoice), PrintResult::Ok);
    return invoice;
  }
  // Prints over a pseudo-terminal on COM3 and answers the bytes' hex dump.
  std::string PrintOverPty(const RollPrinterValues& values, bool isNarrow, size_t expectedBytes) {
    k7test::PtySink sink;
    // The mapping must be in place before the printing thread opens COM3.
    base::port::SetPortDevice(3, sink.SlavePath());
    // Works on a copy, so the port setting given by the caller is replaced without changing the
    // caller's values.
    RollPrinterValues v = values;
    v.PrintPortSetting = "COM3";
    PrintResult result = PrintResult::Ok;
    // Printing runs on its own thread because a pseudo-terminal buffers only a limited amount: a
    // writer with no reader could block for good. The thread writes result, which is read only
    // after the join, so it needs no lock.
    std::thread printer([&] { result = desk::PrintRollInvoice(m_dm, v, isNarrow); });
    const std::string bytes = sink.Read(expectedBytes);
    printer.join();
    // The port map outlives this call, so the terminal's path is taken out before the sink is
    // destroyed.
    base::port::SetPortDevice(3, "");
    EXPECT_EQ(result, PrintResult::Ok);
    return base::text::BytesToHex(bytes);
  }
};

TEST_F(RollTest, WideFixedFormOverASerialPort) {
  StageDefault();
  RollPrinterValues values;
  values.RollPaperKind = 0;
  values.UsbPrinterName = "MP-220D";
  std::vector<Line> e = {H("1B40"),
                         H("1B3C"),
                         H("1C26"),
                         H("1C2101"),
                         H("1B2101"),
                         H("1B6A0C"),
                         H("1D0C"),
                         H("1B4A08"),
                         Blank(),
                         T("                  北京某某商贸有限公司"),
                         T("发票号码：00001234"),
                         T("机器编号：112233445566  开票人：张三"),
                         T("收款单位：上海示例餐饮有限公司"),
                         T("税务登记证号：310101123456789"),
                         T("开票日期：2024/05/06"),
                         T("项目            单价      数量       金额"),
                         H("1B440B00"),
                         T("餐费     \t    40.00 \t    2.50 \t    100.00"),
                         T("饮料     \t     8.50 \t    3.00 \t     25.50"),
                         H("1B4400")};
  // Two item lines and ten blanks fill an item area of twelve lines.
  Repeat(e, 10, Blank());
  // The one-space text is not a blank line: it sends 20 0D 0A. In the line list it marks where the
  // filler blanks end.
  for (const char* t : {" ", "小写合计：125.50元", "大写合计：壹佰贰拾伍元伍角", "防伪码：12345678901234567890"}) {
    e.push_back(T(t));
  }
  Repeat(e, 5 + 3, Blank());
  const std::string expected = ExpectedHex(e);
  // The dump has two hex digits a byte, so half its length is the number of bytes to wait for.
  EXPECT_EQ(PrintOverPty(values, false, expected.size() / 2), expected);
}

TEST_F(RollTest, NarrowBlackMarkFormOverASerialPort) {
  StageDefault();
  RollPrinterValues values;
  values.RollPaperKind = 3;
  values.UsbPrinterName = "DM-210";
  // Unlike the wide form, this one has no blank line above the payer, puts 开票人 on the invoice
  // number's line, and lines up the item columns with spaces instead of tabs.
  std::vector<Line> e = {H("1B40"),
                         H("1B3C"),
                         H("1C26"),
                         H("1C2101"),
                         H("1B2101"),
                         H("1D284604000100A000"),
                         H("1D0C"),
                         H("1B4A08"),
                         T("              北京某某商贸有限公司"),
                         T("发票号码：00001234 开票人:张三"),
                         T("机器编号：112233445566"),
                         T("收款单位：上海示例餐饮有限公司"),
                         T("税务登记证号：310101123456789"),
                         T("开票日期：2024/05/06"),
                         T("项目      单价    数量      金额"),
                         H("1B440B00"),
                         T("餐费    40.00    2.50    100.00"),
                         T("饮料     8.50    3.00     25.50"),
                         H("1B4400")};
  Repeat(e, 10, Blank());
  for (const char* t : {" ", "小写合计：125.50元", "大写合计：壹佰贰拾伍元伍角", "防伪码：12345678901234567890"}) {
    e.push_back(T(t));
  }
  Repeat(e, 5 + 1, Blank());
  const std::string expected = ExpectedHex(e);
  EXPECT_EQ(PrintOverPty(values, true, expected.size() / 2), expected);
}

// The lines between the column header's tab stop and its clearing.
std::vector<std::string> ItemLines(const std::vector<std::string>& lines) {
  // The order of the three checks leaves both commands out of the result: the clearing command
  // ends the loop before it is added, and the tab stop switches collecting on only after its own
  // line has passed. Without a tab stop the result is empty.
  std::vector<std::string> out;
  bool isInside = false;
  for (const auto& l : lines) {
    if (l == desk::GetMicroPrinterCmd("B", 23)) break;
    if (isInside) out.push_back(l);
    if (l == desk::GetMicroPrinterCmd("B", 22)) isInside = true;
  }
  return out;
}

TEST_F(RollTest, LongNamesTakeLinesOfTheirOwn) {
  // 41 + 2 + 57 bytes. The lines expected below hold 43, 42 and 15 bytes, which add up to the same
  // 100.
  const std::string hundred = std::string(41, 'a') + Gbk("中") + std::string(57, 'b');  // 100 bytes
  struct Case {
    const char* name;
    std::string itemName;
    std::vector<std::string> expectedHeads;  // the lines before the numbers, then the name column
  } const cases[] = {
      {"eight bytes stay in the column", "abcdefgh", {"abcdefgh"}},
      {"nine bytes move to their own line", "abcdefghi", {"abcdefghi", "        "}},
      // The 42nd byte would split the character: the first line takes it
      // whole, 43 bytes, as the roll's cut does.
      {"hundred bytes: every byte on lines of their own",
       hundred,
       {std::string(41, 'a') + Gbk("中"), std::string(42, 'b'), std::string(15, 'b'), "        "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageHead(100);
    // Leaves the row inserted next as the only item, so lines from an earlier case cannot add to
    // the count.
    Exec("DELETE FROM TempInvoice_Dtl");
    Exec(
        "INSERT INTO TempInvoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Num, Item_Price, "
        "Item_Money) VALUES ('012345678901', '00001234', 1, 0, ?, 2.125, 1, 100)",
        {c.itemName});
    const auto items = ItemLines(desk::RollInvoiceLines(Read(), {}, false));
    // Must stop the test on a mismatch, as the loop and back() below rely on both lists having the
    // same length and at least one line.
    ASSERT_EQ(items.size(), c.expectedHeads.size());
    for (size_t i = 0; i + 1 < items.size(); ++i) EXPECT_EQ(items[i], c.expectedHeads[i]);
    // The last line also carries the numbers, so only its eight-byte name column is compared. The
    // quantity 2.125 then shows that this is the numbers' line.
    EXPECT_EQ(items.back().substr(0, 8), c.expectedHeads.back().substr(0, 8));
    EXPECT_NE(items.back().find("2.125"), std::string::npos);
  }
}

// The item box takes 80 bytes and the collector records all of them; the
// narrow roll's 36-byte lines print all of them too, none cut from the name
// column.
TEST_F(RollTest, NarrowRollPrintsEveryByteOfAnEightyByteName) {
  std::string name;
  // The two characters alternate so that one lost or doubled character breaks the search for the
  // whole name.
  for (int i = 0; i < 40; ++i) name += Gbk(i % 2 == 0 ? "甲" : "乙");
  ASSERT_EQ(name.size(), 80U);
  StageHead(100);
  Exec("DELETE FROM TempInvoice_Dtl");
  Exec(
      "INSERT INTO TempInvoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Num, Item_Price, "
      "Item_Money) VALUES ('012345678901', '00001234', 1, 0, ?, 2, 1, 100)",
      {name});
  for (const bool isNarrow : {true, false}) {
    SCOPED_TRACE(isNarrow);
    const auto items = ItemLines(desk::RollInvoiceLines(Read(), {}, isNarrow));
    std::string printed;
    // Keeps what stands before the first space, or the whole line if it has none. A line that
    // starts with a space adds nothing. The cut cannot split a character, since no GBK trail byte
    // is a space.
    for (const auto& line : items) printed += base::text::TrimBlanks(line.substr(0, line.find(' ')));
    EXPECT_NE(printed.find(name), std::string::npos) << base::text::GbkToUtf8(printed);
  }
}

// Every roll paper prints the payer the preview shows, whole: the fixed
// forms in their box at the top, the variable-length rolls on a line of
// their own, and so does a paper its invoice code names no kind for (a
// named invoice's roll) and a paper of the other width's kinds. The 57 mm
// layout used to leave the payer off kinds 0, 2 and 4, the 76 mm one off
// kind 5, and both off a paper of no kind.
TEST_F(RollTest, EveryRollPaperPrintsThePayerWhole) {
  // The single-byte start puts each two-byte character at an odd offset, so a cut after an even
  // number of bytes would fall inside one. The length grows 1, 3, 5 up to 199, and the closing Z
  // makes 200.
  std::string payer = "A";
  while (payer.size() + 2 <= 200) payer += Gbk("付");
  payer += "Z";
  ASSERT_EQ(payer.size(), 200u);
  StageDefault();
  Exec("UPDATE TempInvoice SET Customer = ?", {payer});
  for (const bool isNarrow : {false, true}) {
    for (const int kind : {0, 1, 2, 3, 4, 5, 99}) {
      for (const int gm : {0, 1}) {
        SCOPED_TRACE(std::string(isNarrow ? "57 mm" : "76 mm") + " kind " + std::to_string(kind) + " gm " +
                     std::to_string(gm));
        RollPrinterValues values;
        values.RollPaperKind = kind;
        values.PrintGMType = gm;
        std::string paper;
        for (const std::string& line : desk::RollInvoiceLines(Read(), values, isNarrow)) {
          // Command lines are skipped so that they cannot stand between two parts of the payer
          // once the lines are joined.
          if (!line.empty() && (line[0] == '\x1B' || line[0] == '\x1C' || line[0] == '\x1D')) continue;
          paper += line;
        }
        // Removes indents and padding where the payer wraps. The payer has no spaces of its own,
        // so nothing of it is lost.
        std::erase(paper, ' ');
        EXPECT_NE(paper.find(payer), std::string::npos) << base::text::GbkToUtf8(paper);
      }
    }
  }
}

// Kind 0 fills up to twelve lines: 2 items get 10 blanks, and 13 items get none. Kind 2 fills up
// to six, so 2 items get 4. Kind 1 adds none.
TEST_F(RollTest, FillerBlanksMakeUpTheItemArea) {
  struct Case {
    int kind;
    int lines;
    int blanksAfter;
  } const cases[] = {{0, 13, 0}, {0, 2, 10}, {2, 2, 4}, {1, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.lines));
    std::vector<k7test::StagedLine> staged;
    for (int i = 0; i < c.lines; ++i) staged.push_back({"x", "", 1, 1, 100});
    // This closing row is staged but must not be printed among the items: the last check expects
    // exactly c.lines item lines.
    staged.push_back({"(以下空白)", "", 0, 0, 0});
    StageHead(100);
    StageLines(staged);
    RollPrinterValues values;
    values.RollPaperKind = c.kind;
    const auto lines = desk::RollInvoiceLines(Read(), values, false);
    size_t clear = 0;
    while (clear < lines.size() && lines[clear] != desk::GetMicroPrinterCmd("B", 23)) ++clear;
    // If the clearing command is not found, clear equals the list's size and the test stops here.
    ASSERT_LT(clear, lines.size());
    int blanks = 0;
    for (size_t i = clear + 1; i < lines.size() && lines[i].empty(); ++i) ++blanks;
    EXPECT_EQ(blanks, c.blanksAfter);
    EXPECT_EQ(static_cast<int>(ItemLines(lines).size()), c.lines);
  }
}

// The -1 turns the total into -125.50. NumPrice 1 puts 数量 before 单价 in the heading. Kind 1 prints
// the payer behind a caption, where kind 0 prints the name alone. Whole lines are compared, so the
// heading's spacing counts too.
TEST_F(RollTest, SwappedColumnsAndRedLetterTotals) {
  StageDefault(-1);
  RollPrinterValues values;
  values.RollPaperKind = 1;
  values.NumPrice = 1;
  const auto lines = desk::RollInvoiceLines(Read(), values, false);
  EXPECT_NE(std::find(lines.begin(), lines.end(), Gbk("项目            数量      单价       金额")), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), Gbk("小写合计：-125.50元")), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), Gbk("付款单位(个人)：北京某某商贸有限公司")), lines.end());
}

}  // namespace
