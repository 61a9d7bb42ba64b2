// Every character a page invoice of each family and each report prints
// reads back from the PDF with pdftotext, whatever Chinese faces the machine
// holds. CTest runs this program once per font set (K7_FONT_SET "noto": only
// the Noto CJK faces, "wqy": only WenQuanYi, "both"), and the program's main
// gives fontconfig a configuration of that set's folders alone before the
// application starts. The characters are compared as counts:
// pdftotext's reading order of texts side by side is no matter here.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StagedInvoice.h"
#include "core/ui/QtGbk.h"
#include "declare/DeclarationReport.h"
#include "print/BandReport.h"
#include "print/PrinterFunc.h"
#include "print/ReportFrame.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrintFaces.h"
#include "print/ui/ReportPainter.h"
#include "records/RecordReports.h"
#include "text/Gbk.h"
#include "verify/VerifySheet.h"

namespace {

using base::text::Gbk;

// The characters of a text as counts, blanks left out.
std::map<char32_t, int> Characters(const QString& text) {
  std::map<char32_t, int> counts;
  for (const char32_t c : text.toUcs4())
    if (!QChar::isSpace(c)) ++counts[c];
  return counts;
}

// What the counts of `read` lack or have too many of against `drawn`.
std::string Difference(const std::map<char32_t, int>& drawn, const std::map<char32_t, int>& read) {
  std::string out;
  auto note = [&out](char32_t c, int want, int got) {
    out += QString::fromUcs4(&c, 1).toStdString() + " U+" + QString::number(c, 16).toUpper().toStdString() + " drawn " +
           std::to_string(want) + ", read " + std::to_string(got) + "\n";
  };
  for (const auto& [c, n] : drawn) {
    const auto it = read.find(c);
    const int got = it == read.end() ? 0 : it->second;
    if (got != n) note(c, n, got);
  }
  for (const auto& [c, n] : read)
    if (drawn.count(c) == 0) note(c, 0, n);
  return out;
}

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(PDFTOTEXT_PATH, {"-enc", "UTF-8", pdf, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString Drawn(const std::vector<std::string>& textsGbk) {
  QString all;
  for (const std::string& t : textsGbk) all += desk::ui::GbkToQString(t) + " ";
  return all;
}

QString Drawn(const desk::print::ReportLayout& layout) {
  std::vector<std::string> texts;
  for (const auto& page : layout.pages)
    for (const auto& t : page.texts) texts.push_back(t.text);
  return Drawn(texts);
}

// --- The reports, each with the values a taxpayer's report holds, the dates
// as their callers give them: the rows' dates as the stores hold them
// ("yyyy-mm-dd"), the ranges and the dates of printing as the flows write
// them.

const desk::ReportTaxpayer kTaxpayer{"110101000000001", Gbk("北河市某某餐饮有限公司"), "0000112233445566"};

desk::print::ReportLayout StubReport() {
  desk::StubInvoice inv;
  inv.invCode = "144001135001";
  inv.invNo = "00000007";
  inv.kind = 2;
  inv.moneyFen = -2550;
  inv.date = "2026-12-15 10:30:00";
  inv.checkCode = "1234-5678-9012-3456-7890";
  inv.customer = Gbk("张记酒楼");
  inv.oldInvNo = "00000005";
  inv.lines = {{"01", Gbk("餐费"), 1.5, -2550}, {"02", Gbk("酒水饮料"), 2, -1000}};
  return desk::BuildStubReport(kTaxpayer, desk::print::DateRangeText("2026/12/01", "2026/12/15"), {inv, inv},
                               "2026/12/16");
}

desk::print::ReportLayout DayReport() {
  desk::DayRecordRow day;
  day.day = "2026-12-15";
  day.invoiceNum = 12;
  day.retreatNum = "1";
  day.invalidNum = "2";
  day.eleWrite = "0";
  day.items = {{"01", Gbk("餐饮业"), 12345, 2550}, {"02", Gbk("娱乐业"), 8000, 0}};
  return desk::BuildDayReport(kTaxpayer, desk::print::DateRangeText("2026/12/14", "2026/12/15"), {day, day},
                              "2026/12/16");
}

desk::print::ReportLayout SalesReport() {
  const std::vector<desk::SalesRow> rows = {{"000001", Gbk("宫保鸡丁"), false, 3, 8400},
                                            {"000001", Gbk("宫保鸡丁"), true, 1, -2800},
                                            {"000002", Gbk("麻婆豆腐"), false, 2.5, 4500}};
  return desk::BuildSalesReport(kTaxpayer, desk::print::DateRangeText("2026/12/01", "2026/12/15"), false,
                                desk::MergeSalesRows(rows), "2026/12/16");
}

desk::print::ReportLayout DeclarationReport() {
  desk::DeclarationReportHead head{kTaxpayer.taxNo, kTaxpayer.name, "2026-11-01", "2026/11/30", "2026-12-16"};
  desk::PeriodReportRow row;
  row.BeginDate = "2026-11-01";
  row.EndDate = "2026-11-30";
  row.InvoiceNum = 30;
  row.RetreatNum = 1;
  row.InvalidNum = 2;
  row.InvoiceMoneyFen = 1397000;
  row.RetreatMoneyFen = 2550;
  row.Status = 1;
  row.lines = {{"01", Gbk("餐饮服务"), 1200000, 2550}, {"02", Gbk("住宿服务"), 197000, 0}};
  return desk::print::LayoutReport(desk::BuildDeclarationReport(head, {row}));
}

desk::VerifySheetValues VerifyValues() {
  desk::VerifySheetValues v;
  v.CustName = kTaxpayer.name;
  v.CustTaxNo = kTaxpayer.taxNo;
  v.TBRQ = "2026/12/16";
  v.SYQJ = "2026/11/16 - 2026/12/15";
  v.FS = "21";
  v.FPZL = Gbk("通用机打发票(平推210mm*139.7mm)");
  v.ZCPJE = "535.50";
  v.TPS = "1";
  v.FPS = "2";
  v.Limit = Gbk("千元版");
  v.MEMO1 = "00000101-00000121";
  v.MEMO2 = "00000105";
  v.MEMO3 = "00000110,00000111";
  return v;
}

desk::print::ReportLayout VerifySheet() {
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath(desk::kVerifySheetFile).toStdString();
  desk::EnsureVerifySheetFile(dir.path().toStdString());
  desk::print::ReportDefinition sheet;
  EXPECT_TRUE(desk::BuildVerifySheet(path, VerifyValues(), sheet));
  return desk::print::LayoutReport(sheet);
}

desk::print::ReportLayout BackupVerifySheet() {
  return desk::print::LayoutReport(desk::BuildBackupVerifySheet(VerifyValues()));
}

// --- The same reports with the longest texts their rows carry: a 200-byte
// customer, 80-byte item and product names, a long list of void numbers.

std::string Repeated(const char* utf8, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += Gbk(utf8);
  return s;
}
std::string LongName() { return "L1" + Repeated("甲乙", 19) + Gbk("丙"); }  // 80 bytes

desk::print::ReportLayout LongStubReport() {
  desk::StubInvoice inv;
  inv.invCode = "144001135001";
  inv.invNo = "00000007";
  inv.kind = 1;
  inv.moneyFen = 123456789;
  inv.date = "2026-12-15 10:30:00";
  inv.checkCode = "1234-5678-9012-3456-7890";
  inv.customer = Repeated("北河商", 33) + Gbk("行");
  inv.oldInvNo = "00000005";
  inv.lines = {{"01", LongName(), 1234.5678, 123456789}, {"02", Gbk("酒水饮料"), 2, 1000}};
  return desk::BuildStubReport(kTaxpayer, desk::print::DateRangeText("2026/12/01", "2026/12/15"), {inv}, "2026/12/16");
}

desk::print::ReportLayout LongDayReport() {
  desk::DayRecordRow day;
  day.day = "2026-12-15";
  day.invoiceNum = 12;
  day.retreatNum = "1";
  day.invalidNum = "2";
  day.eleWrite = "0";
  day.items = {{"01", LongName(), 123456789, 2550}, {"02", Gbk("娱乐业"), 8000, 0}};
  return desk::BuildDayReport(kTaxpayer, desk::print::DateRangeText("2026/12/14", "2026/12/15"), {day}, "2026/12/16");
}

desk::print::ReportLayout LongSalesReport() {
  const std::vector<desk::SalesRow> rows = {{"000001", LongName(), false, 1234.5678, 123456789},
                                            {"000002", Gbk("麻婆豆腐"), false, 2.5, 4500}};
  return desk::BuildSalesReport(kTaxpayer, desk::print::DateRangeText("2026/12/01", "2026/12/15"), false,
                                desk::MergeSalesRows(rows), "2026/12/16");
}

desk::print::ReportLayout LongVerifySheet() {
  desk::VerifySheetValues v = VerifyValues();
  v.MEMO3.clear();
  for (int n = 110; n < 160; ++n) v.MEMO3 += std::string("00000") + std::to_string(n) + Gbk("、 ");
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath(desk::kVerifySheetFile).toStdString();
  desk::EnsureVerifySheetFile(dir.path().toStdString());
  desk::print::ReportDefinition sheet;
  EXPECT_TRUE(desk::BuildVerifySheet(path, v, sheet));
  return desk::print::LayoutReport(sheet);
}

// --- The page invoices: the staged invoice with each family's own columns.

struct PageFamily {
  const char* name;
  int tradeType;
  const char* headSql;  // an UPDATE of the staged row, parameters in UTF-8
  std::vector<const char*> headParams;
};

const PageFamily kFamilies[] = {
    {"General",
     3,
     "UPDATE TempInvoice SET CustomerID = ?, String9 = ?, payee = ?, Trade_Type = 3",
     {"餐饮", "服务业", "王收款"}},
    {"Purchase",
     5,
     "UPDATE TempInvoice SET UserDTLNO = '2', String10 = 'ID900001', CustomerID = ?, payee = ?",
     {"农户", "王收款"}},
    {"ExportGoods",
     4,
     "UPDATE TempInvoice SET FromAddr = ?, ToAddr = ?, BZ = 'EUR', HTNo = 'HT2026', MYFS = 'CIF', "
     "RQ = '2024-05-01', YBF = 1250, payee = ?",
     {"上海港", "鹿特丹", "王收款"}},
    {"MotorVehicle",
     6,
     "UPDATE TempInvoice SET Customer = ?, CustomerID = '110101199001011234', ToAddr = ?, FromAddr = ?, HTNo = ?",
     {"赵六", "越野车", "某牌ABC", "北河"}},
    {"UsedCar",
     7,
     "UPDATE TempInvoice SET String1 = ?, String2 = ?, String14 = ?, String15 = ?, HTNo = ?",
     {"钱七", "北河市西路2号", "冀B54321", "小型轿车", "某牌XYZ"}},
};

// --- The test: one case per document.

struct Document {
  const char* name;
  const PageFamily* family;                           // a page invoice of this family
  std::function<desk::print::ReportLayout()> report;  // else this report
};

void PrintTo(const Document& d, std::ostream* os) { *os << d.name; }

std::vector<Document> Documents() {
  std::vector<Document> all;
  for (const PageFamily& family : kFamilies) all.push_back({family.name, &family, {}});
  all.push_back({"StubReport", nullptr, StubReport});
  all.push_back({"DayReport", nullptr, DayReport});
  all.push_back({"SalesReport", nullptr, SalesReport});
  all.push_back({"DeclarationReport", nullptr, DeclarationReport});
  all.push_back({"VerifySheet", nullptr, VerifySheet});
  all.push_back({"BackupVerifySheet", nullptr, BackupVerifySheet});
  return all;
}

// The font folders of the set, found when the tree was configured.
struct FontSet {
  QStringList dirs;
  QStringList missing;  // the packages of the folders not found
};

FontSet FontSetOf(const QString& name) {
  FontSet set;
  auto take = [&set](const char* dir, const char* package) {
    if (*dir != '\0') {
      set.dirs << dir;
    } else {
      set.missing << package;
    }
  };
  if (name == "noto" || name == "both") take(K7_NOTO_CJK_DIR, "fonts-noto-cjk");
  if (name == "wqy" || name == "both") take(K7_WQY_DIR, "fonts-wqy-microhei");
  return set;
}

QString Missing() { return FontSetOf(qEnvironmentVariable("K7_FONT_SET")).missing.join(", "); }
bool FontsMissing() { return !Missing().isEmpty(); }

class PdfReadBackTest : public k7test::StagedInvoiceTest, public ::testing::WithParamInterface<Document> {
 protected:
  void SetUp() override {
    if (FontsMissing()) GTEST_SKIP() << "not installed here: " << Missing().toStdString();
    StagedInvoiceTest::SetUp();
  }

  // Prints the family's page invoice as `pdf`; the texts it draws go to
  // `drawn`.
  void PrintPage(const PageFamily& family, const QString& pdf, QString& drawn) {
    StageDefault();
    desk::db::Params params;
    for (const char* p : family.headParams) params.emplace_back(Gbk(p));
    Exec(family.headSql, params);
    const desk::PageJobOptions options{.curTradeType = family.tradeType, .isTestInvoiceMode = true};
    desk::PageLayout layout;
    ASSERT_EQ(desk::LayoutInvoiceItems(m_dm, family.tradeType, options, layout), desk::PrintResult::Ok);
    std::vector<std::string> texts;
    for (const auto& text : layout.texts) texts.push_back(text.text);
    drawn = Drawn(texts);
    ASSERT_EQ(desk::ui::WriteInvoicePdf(m_dm, family.tradeType, options, pdf), desk::PrintResult::Ok);
  }
};

TEST_P(PdfReadBackTest, ReadsBackEveryCharacterDrawn) {
  const Document& document = GetParam();
  const QString pdf = QString::fromStdString(m_dir.File("document.pdf"));
  QString drawn;
  if (document.family != nullptr) {
    ASSERT_NO_FATAL_FAILURE(PrintPage(*document.family, pdf, drawn));
  } else {
    const desk::print::ReportLayout layout = document.report();
    drawn = Drawn(layout);
    ASSERT_EQ(desk::print::ui::WriteReportPdf(layout, pdf), desk::PrintResult::Ok);
  }
  const std::map<char32_t, int> want = Characters(drawn);
  ASSERT_GT(want.size(), 10u);
  const QString read = PdfText(pdf);
  EXPECT_EQ(Difference(want, Characters(read)), "")
      << "faces " << desk::ui::PrintFaces().join(", ").toStdString() << "\n"
      << read.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Documents, PdfReadBackTest, ::testing::ValuesIn(Documents()),
                         [](const ::testing::TestParamInfo<Document>& info) { return info.param.name; });

class ReportDatesTest : public PdfReadBackTest {};

// Every date a report prints, read back from its PDF, is in the short date
// format "yyyy/mm/dd": the range, the rows' dates (an invoice's with its
// time of day) and the date of printing alike.
TEST_P(ReportDatesTest, EveryDateOnAReportIsInTheShortDateFormat) {
  const Document& document = GetParam();
  const QString pdf = QString::fromStdString(m_dir.File("dates.pdf"));
  ASSERT_EQ(desk::print::ui::WriteReportPdf(document.report(), pdf), desk::PrintResult::Ok);
  const QString read = PdfText(pdf);
  // Any year, month and day, whatever joins them.
  const QRegularExpression dateRe("(?<![0-9])[0-9]{4}[-/.年][0-9]{1,2}[-/.月][0-9]{1,2}(?![0-9])");
  const QRegularExpression shortRe("^[0-9]{4}/[0-9]{2}/[0-9]{2}$");
  QStringList dates;
  QStringList others;
  for (auto m = dateRe.globalMatch(read); m.hasNext();) {
    const QString date = m.next().captured(0);
    dates << date;
    if (!shortRe.match(date).hasMatch()) others << date;
  }
  // The range, at least one row and the date of printing.
  EXPECT_GE(dates.size(), 3) << read.toStdString();
  EXPECT_TRUE(others.isEmpty()) << "not yyyy/mm/dd: " << others.join(", ").toStdString() << "\n" << read.toStdString();
}

std::vector<Document> Reports() {
  std::vector<Document> reports;
  for (const Document& d : Documents())
    if (d.family == nullptr) reports.push_back(d);
  return reports;
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportDatesTest, ::testing::ValuesIn(Reports()),
                         [](const ::testing::TestParamInfo<Document>& info) { return info.param.name; });

// The word boxes pdftotext finds on each page, in points.
std::vector<std::pair<QRectF, QString>> PdfWords(const QString& pdf) {
  QProcess p;
  p.start(PDFTOTEXT_PATH, {"-bbox", "-enc", "UTF-8", pdf, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  std::vector<std::pair<QRectF, QString>> words;
  const QRegularExpression pageRe("<page[^>]*>(.*?)</page>", QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression wordRe(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*?)</word>");
  double pageTop = 0;
  for (auto page = pageRe.globalMatch(html); page.hasNext(); pageTop += 10000) {
    const QString body = page.next().captured(1);
    for (auto w = wordRe.globalMatch(body); w.hasNext();) {
      const auto m = w.next();
      words.emplace_back(QRectF(QPointF(m.captured(1).toDouble(), pageTop + m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), pageTop + m.captured(4).toDouble())),
                         m.captured(5));
    }
  }
  return words;
}

class LongRowsTest : public PdfReadBackTest {};

// A text longer than its column stays in its column: every character reads
// back, and no word on the page runs into another one beside it.
TEST_P(LongRowsTest, LongTextsStayWithinTheirColumnsAndReadBackWhole) {
  const Document& document = GetParam();
  const QString pdf = QString::fromStdString(m_dir.File("long.pdf"));
  const desk::print::ReportLayout layout = document.report();
  ASSERT_EQ(desk::print::ui::WriteReportPdf(layout, pdf), desk::PrintResult::Ok);
  const QString read = PdfText(pdf);
  EXPECT_EQ(Difference(Characters(Drawn(layout)), Characters(read)), "") << read.toStdString();
  const auto words = PdfWords(pdf);
  ASSERT_FALSE(words.empty());
  for (size_t i = 0; i < words.size(); ++i) {
    for (size_t k = i + 1; k < words.size(); ++k) {
      const QRectF both = words[i].first.intersected(words[k].first);
      // Side by side on one line: more than a sliver of either's width shared.
      const bool isSameLine = both.height() > 0.5 * std::min(words[i].first.height(), words[k].first.height());
      EXPECT_FALSE(isSameLine && both.width() > 0.5)
          << words[i].second.toStdString() << " / " << words[k].second.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, LongRowsTest,
                         ::testing::Values(Document{"StubReport", nullptr, LongStubReport},
                                           Document{"DayReport", nullptr, LongDayReport},
                                           Document{"SalesReport", nullptr, LongSalesReport},
                                           Document{"VerifySheet", nullptr, LongVerifySheet}),
                         [](const ::testing::TestParamInfo<Document>& info) { return info.param.name; });

// The run has the font set it names (K7_FONT_SET: "noto", "wqy" or "both"),
// so that a run under the system's own configuration passes for none.
TEST(PdfReadBackFonts, TheApplicationSeesOnlyTheFontSetNamed) {
  if (FontsMissing()) GTEST_SKIP() << "not installed here: " << Missing().toStdString();
  const QString set = qEnvironmentVariable("K7_FONT_SET");
  if (set.isEmpty()) GTEST_SKIP() << "the system's own fonts";
  const QStringList families = QFontDatabase::families();
  EXPECT_EQ(families.contains("WenQuanYi Micro Hei"), set != "noto") << families.join(", ").toStdString();
  EXPECT_EQ(families.contains("Noto Serif CJK SC"), set != "wqy") << families.join(", ").toStdString();
}

}  // namespace

// fontconfig reads its configuration once, when the application first asks
// for a font: the folders of K7_FONT_SET go into a configuration of their
// own before the application starts. Its cache is kept beside the program
// for the runs after, and so are the copies of the faces the print makes.
int main(int argc, char** argv) {
  qputenv("K7_HOST_CLOCK_FIXED", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const FontSet set = FontSetOf(qEnvironmentVariable("K7_FONT_SET"));
  QTemporaryDir confDir;
  if (!set.dirs.isEmpty()) {
    QString conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const QString& dir : set.dirs) conf += "  <dir>" + dir.toHtmlEscaped() + "</dir>\n";
    conf += "  <cachedir>" + QString(K7_FONT_CACHE_DIR).toHtmlEscaped() + "</cachedir>\n</fontconfig>\n";
    QFile file(QDir(confDir.path()).filePath("fonts.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0) return 2;
    file.close();
    qputenv("FONTCONFIG_FILE", file.fileName().toLocal8Bit());
  }
  // The faces' readable copies are kept beside the program too, not in the
  // user's cache, a folder for each font set: a cache keeps the copies of
  // the faces its last session printed in only.
  qputenv("XDG_CACHE_HOME",
          QString(K7_FONT_CACHE_DIR "/user-cache-%1").arg(qEnvironmentVariable("K7_FONT_SET", "system")).toLocal8Bit());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
