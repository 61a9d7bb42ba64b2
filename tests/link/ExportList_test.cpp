/*
 * Compares three sets of names: the table below, the symbols nm finds defined in the built
 * library, and the declarations marked K7LINK_API in the header. One test requires each table name
 * in both other sets; the other requires the library to export nothing beyond the table. A new
 * command therefore needs a declaration, an export and a row here, while a declaration without a
 * row goes unnoticed by these tests. Both file paths are macros that must be defined when this is
 * compiled, and nm must be on the path of the shell.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The link library's dynamic symbol table and its public header against the
// exports the workstation and its companions bind by name.

namespace {

// The name is compared exactly, case included; the family appears only in failure messages.
struct Export {
  const char* name;
  const char* family;
};

// Each name may stand here once only: the size of this array is compared with the size of a set,
// so a repeated row would make the two differ.
const Export kExports[] = {
    {"SetCommType", "link set-up"},
    {"InitReader", "link set-up"},
    {"CloseReader", "link set-up"},
    {"SetTimeOut", "link set-up"},
    {"Handshake", "link set-up"},
    {"GetNextPack", "link set-up"},
    {"PortCheck", "link set-up"},

    {"WriteRecord", "issuing and voiding"},
    {"RetreatRegistry", "issuing and voiding"},
    {"InvalidRegistry", "issuing and voiding"},
    {"InvalidRegistryByWrited", "issuing and voiding"},
    {"GetInvalidRegistry", "issuing and voiding"},
    {"SetInvalidRegistry", "issuing and voiding"},

    {"GetInvByNo", "invoice read-back"},
    {"GetInvByDate", "invoice read-back"},
    {"AnalyseDataFHX", "invoice read-back"},
    {"GetNotRepInv", "invoice read-back"},
    {"GetNotYJData", "invoice read-back"},
    {"GetInvDataByDate", "invoice read-back"},
    {"GetInvInfo", "invoice read-back"},
    {"GetNotRepNum", "invoice read-back"},
    {"PrtInvByNo", "invoice read-back"},
    {"PrtInvByDate", "invoice read-back"},
    {"GetInvoiceDate", "invoice read-back"},

    {"CorpRegistry", "rolls and registration"},
    {"TmpCorpRegistry", "rolls and registration"},
    {"GetOneInvTotal", "rolls and registration"},
    {"GetInvTotal", "rolls and registration"},
    {"SetInvStartNo", "rolls and registration"},
    {"GetCurrInvNO", "rolls and registration"},
    {"GetInvTotalData", "rolls and registration"},
    {"ClearAndSetMacNO", "rolls and registration"},
    {"SetUserNo", "rolls and registration"},
    {"SetNetInv", "rolls and registration"},
    {"NetInvSuccess", "rolls and registration"},
    {"SendNetInvoice", "rolls and registration"},
    {"GetNetInvoice", "rolls and registration"},
    {"SetTradeType", "rolls and registration"},
    {"GetTradeType", "rolls and registration"},
    {"SetMakeDate", "rolls and registration"},

    {"SetPeriodReport", "declaration and signing"},
    {"GetPeriodReport", "declaration and signing"},
    {"GetControlInfo", "declaration and signing"},
    {"SetCtlInfo", "declaration and signing"},
    {"UpdateCtl", "declaration and signing"},
    {"ReportAllInvoice", "declaration and signing"},
    {"ReportInvoice", "declaration and signing"},
    {"ReportDtl", "declaration and signing"},
    {"ReportMonth", "declaration and signing"},
    {"GetRewriteFlag", "declaration and signing"},
    {"CancelRewrite", "declaration and signing"},
    {"GetLastReportDate", "declaration and signing"},
    {"SetReportNOCard", "declaration and signing"},
    {"GetCtlRepDate", "declaration and signing"},
    {"SetYanjiuOK", "declaration and signing"},
    {"SetYanjiuDateTime", "declaration and signing"},
    {"SetYJDateTime", "declaration and signing"},
    {"WriteCheckData", "declaration and signing"},
    {"DataSign", "declaration and signing"},
    {"GetDayRecord", "declaration and signing"},
    {"PrtTotalNum", "declaration and signing"},
    {"ZeroReport", "declaration and signing"},
    {"SetMacXE", "declaration and signing"},
    {"SetReName", "declaration and signing"},

    {"GetMacData", "device and card data"},
    {"GetCurrUserInfo", "device and card data"},
    {"GetTaxItem", "device and card data"},
    {"GetDateTime", "device and card data"},
    {"SetTime", "device and card data"},
    {"SetDateTime", "device and card data"},
    {"GetMacStatus", "device and card data"},
    {"GetUserDetail", "device and card data"},
    {"GetSoftVer", "device and card data"},
    {"GetUserMacTime", "device and card data"},
    {"GetUserCardFCI", "device and card data"},
    {"SetConnType", "device and card data"},
    {"GetConnType", "device and card data"},
    {"GetMacInfo", "device and card data"},
    {"SetMacInfo", "device and card data"},
    {"ReadMacData", "device and card data"},

    {"CheckMySelf", "tests, card, firmware"},
    {"CheckCPU", "tests, card, firmware"},
    {"CheckROM", "tests, card, firmware"},
    {"CheckRAM", "tests, card, firmware"},
    {"CheckFlash", "tests, card, firmware"},
    {"CheckCycle", "tests, card, firmware"},
    {"TestUsb", "tests, card, firmware"},
    {"TestUcard", "tests, card, firmware"},
    {"TestScard", "tests, card, firmware"},
    {"TestBatt", "tests, card, firmware"},
    {"TestReport", "tests, card, firmware"},
    {"TestPort", "tests, card, firmware"},
    {"TestNetCard", "tests, card, firmware"},
    {"SendResetCmd", "tests, card, firmware"},
    {"SendAPDUCmd", "tests, card, firmware"},
    {"CardTurnOn", "tests, card, firmware"},
    {"CardTurnOff", "tests, card, firmware"},
    {"UpdateSoftWare", "tests, card, firmware"},
    {"UpdateSoftFromFile", "tests, card, firmware"},
    {"ImportData", "tests, card, firmware"},
    {"ExportData", "tests, card, firmware"},
    {"LoadZK", "tests, card, firmware"},
    {"LoadZKFromFile", "tests, card, firmware"},
};

// The names the library's dynamic symbol table defines, of every kind
// (functions, data, type information); a C++ name is cut before its
// parameter list.
bool ExportedFunctions(std::set<std::string>& names) {
  // The options limit the list to dynamic symbols, leave out those the library merely imports, and
  // turn C++ names into readable form. The quotes keep a path with blanks together as one shell
  // word.
  std::string command = std::string("nm -D --defined-only -C '") + K7_LINK_LIBRARY + "'";
  // The deleter closes the pipe on each way out and drops the exit status of nm. A failing nm thus
  // yields an empty set and still true, which the tests notice by the set's size.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return false;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    // "<address> <type> <name>".
    std::string text(line);
    size_t typePos = text.find(' ');
    // Short or blank lines are passed over; without the length check, substr would throw on a
    // start beyond the end of the text.
    if (typePos == std::string::npos || typePos + 3 > text.size()) continue;
    // In "0000000000001139 T Handshake" the first blank is at 16, the type letter at 17, another
    // blank at 18, and the name starts at 19, which is typePos + 3.
    std::string name = text.substr(typePos + 3);
    // "Name(int)" becomes "Name", so overloads fall together into one entry. A symbol with no
    // parenthesis, such as type information, runs to the line end and keeps its full text.
    size_t end = name.find_first_of("(\n");
    names.insert(name.substr(0, end));
  }
  return true;
}

// The names the public header declares as exports ("K7LINK_API <type> Name(").
std::set<std::string> DeclaredFunctions() {
  // A header that cannot be opened gives no lines and so an empty set, which the caller asserts
  // against.
  std::ifstream in(K7_LINK_HEADER);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    // This rfind form tests for a prefix: an indented declaration, or one with the macro on a line
    // of its own, is not counted.
    if (line.rfind("K7LINK_API ", 0) != 0) continue;
    size_t paren = line.find('(');
    if (paren == std::string::npos) continue;
    // Searching backwards from the parenthesis also handles a pointer or reference mark that
    // touches the name. In "K7LINK_API int Handshake(" the last blank is at 14 and the parenthesis
    // at 24, which leaves nine characters from 15. The prefix ends in a blank, so the search finds
    // something in any case.
    size_t start = line.find_last_of(" *&", paren - 1);
    names.insert(line.substr(start + 1, paren - start - 1));
  }
  return names;
}

TEST(ExportList, EveryCommandOfTheLibraryIsDeclaredAndExported) {
  std::set<std::string> exported;
  ASSERT_TRUE(ExportedFunctions(exported));
  // Stops here when nothing could be read, instead of listing the whole table as missing.
  ASSERT_FALSE(exported.empty()) << "no symbols read from " << K7_LINK_LIBRARY;
  std::set<std::string> declared = DeclaredFunctions();
  ASSERT_FALSE(declared.empty()) << "no declarations read from " << K7_LINK_HEADER;
  // Gaps are gathered and reported in one failure; a name absent from both places gives two
  // entries.
  std::vector<std::string> missing;
  for (const Export& e : kExports) {
    if (!exported.count(e.name)) missing.push_back(std::string(e.family) + ": " + e.name + " is not exported");
    if (!declared.count(e.name)) missing.push_back(std::string(e.family) + ": " + e.name + " is not declared");
  }
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "exports missing:" << list;
}

// The HID test hook and the HID backend's type information used to leave the
// library with its exports.
TEST(ExportList, NothingButTheCommandsIsExportedNoTestHook) {
  std::set<std::string> exported;
  ASSERT_TRUE(ExportedFunctions(exported));
  // The size alone would miss one lost name balanced by one stray name; the loop below finds the
  // stray. Equal sizes with no stray mean that the two sets are the same.
  EXPECT_EQ(exported.size(), std::size(kExports));
  std::set<std::string> expected;
  for (const Export& e : kExports) expected.insert(e.name);
  for (const std::string& name : exported) {
    EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
  }
}

}  // namespace
