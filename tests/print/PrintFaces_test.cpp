// The print faces as the program's start works them out, over a cache
// folder holding whatever a test put there. The faces are worked out once a
// process, so each start is a process of this program's own ("--print"),
// under a font configuration of the Noto CJK faces alone: the first of them
// prints from a readable copy, the one the cache keeps. One start finds a
// face file of the machine as its copy instead, and runs on any machine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "BoundedRun.h"
#include "FaceCacheEntries.h"
#include "PdfText.h"
#include "TempDir.h"
#include "print/ui/PrintFaces.h"

namespace {

namespace fs = std::filesystem;

// Ideographs the Noto CJK faces draw with the glyphs of radicals: printed in
// the face itself they read back as the radicals ("⼀", "⼦", "⾦").
constexpr char kLine[] = "价税合计一千元整子目金额";

// A start that hangs fails after this instead of holding the suite.
constexpr std::chrono::seconds kStartLimit(120);

// The child: the program's start (its faces worked out in a thread from the
// first moment), then a print in them to `pdf`. With `fileLimit`, no file
// it writes may grow past that many bytes: the process is ended in the
// write, as a kill ends it.
int PrintChild(int argc, char** argv, const char* pdf, const char* fileLimit) {
  if (fileLimit != nullptr) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = std::strtoull(fileLimit, nullptr, 10);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
  }
  QApplication app(argc, argv);
  const desk::ui::PrintFacesAhead ahead;
  QPdfWriter writer(QString::fromLocal8Bit(pdf));
  QPainter painter;
  if (!painter.begin(&writer)) return 2;
  painter.setFont(desk::ui::PrintFont(12));
  painter.drawText(QPointF(300, 600), QString::fromUtf8(kLine));
  return painter.end() ? 0 : 3;
}

// The child's exit codes when a face was registered with the font database
// off the application's thread, and when none was registered at all.
constexpr int kRegisteredOffTheGuiThread = 5;
constexpr int kNothingRegistered = 6;

// A face source that finds the face file `path` as the readable copy of the
// first print face, whatever the faces installed.
desk::ui::PrintFaceSource CopyFrom(const std::string& path) {
  return [path] {
    std::ifstream in(path, std::ios::binary);
    const QString copy = "Injected Print";
    return desk::ui::FoundPrintFaces{{copy}, copy, {std::string(std::istreambuf_iterator<char>(in), {})}};
  };
}

// The child: the program's start with its faces worked out in a thread from
// the first moment (from the installed faces, or with `faceFile` as the copy
// found), while the application's thread lays out its window, then a print
// to `pdf` once they are ready. Each registration with the font database
// changes it, and the change is signalled on the registering thread.
int RegistrationsChild(int argc, char** argv, const char* pdf, const char* faceFile) {
  QApplication app(argc, argv);
  std::atomic<int> onGui{0}, offGui{0};
  QObject::connect(&app, &QGuiApplication::fontDatabaseChanged,
                   [&] { ++(QThread::currentThread() == app.thread() ? onGui : offGui); });
  const desk::ui::PrintFacesAhead ahead(faceFile != nullptr ? CopyFrom(faceFile) : desk::ui::FindPrintFaces);
  {
    QLabel window(QString::fromUtf8(kLine));
    window.show();
    while (!ahead.IsReadyWithin(std::chrono::milliseconds(20))) QApplication::processEvents();
  }
  QPdfWriter writer(QString::fromLocal8Bit(pdf));
  QPainter painter;
  if (!painter.begin(&writer)) return 2;
  painter.setFont(desk::ui::PrintFont(12));
  painter.drawText(QPointF(300, 600), QString::fromUtf8(kLine));
  if (!painter.end()) return 3;
  if (offGui > 0) return kRegisteredOffTheGuiThread;
  return onGui > 0 ? 0 : kNothingRegistered;
}

std::set<std::string> Files(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

class PrintFacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (*K7_NOTO_CJK_DIR == '\0') GTEST_SKIP() << "not installed here: fonts-noto-cjk";
    ASSERT_TRUE(k7test::WriteFontConfig(m_dir.File("fonts.conf"), {K7_NOTO_CJK_DIR}, K7_FONT_CACHE_DIR));
  }

  // A start over the user's cache `cache` that prints to `pdf`: its wait
  // status, nullopt when it did not end.
  std::optional<int> Start(const fs::path& cache, const std::string& pdf, const char* fileLimit = nullptr,
                           const char* mode = "--print") {
    std::error_code ec;
    std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe", ec).string(), mode, pdf};
    if (fileLimit != nullptr) argv.emplace_back(fileLimit);
    const std::vector<std::string> env =
        k7test::EnvironmentWith({"FONTCONFIG_FILE=" + m_dir.File("fonts.conf"), "XDG_CACHE_HOME=" + cache.string(),
                                 "QT_QPA_PLATFORM=offscreen"});
    return k7test::RunWithin(argv, env, kStartLimit);
  }

  // A start that ends of itself with its print done, the ideographs reading
  // back as drawn.
  void ExpectPrints(const fs::path& cache, const std::string& pdf) {
    const std::optional<int> status = Start(cache, pdf);
    ASSERT_TRUE(status.has_value()) << "the start did not end";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, QString::fromStdString(pdf)).find(kLine),
              std::string::npos);
  }

  static fs::path Kept(const fs::path& cache) { return cache / "K7Desk" / "print-faces"; }

  k7test::TempDir m_dir;
  fs::path m_cache = m_dir.Path() / "xdg-cache";
};

// Something else than a file of the cache's own under the name of a check
// file or of a copy.
class PrintFacesEntryTest : public PrintFacesTest, public ::testing::WithParamInterface<k7test::FaceCacheEntry> {};

// A FIFO in place of a check file held the faces' thread in its open for
// ever: the print waiting for the faces never came out, and the end waiting
// for the thread never came.
TEST_P(PrintFacesEntryTest, AnEntryThatIsNoRegularFileStillPrintsAndEnds) {
  ExpectPrints(m_cache, m_dir.File("first.pdf"));
  if (HasFatalFailure()) return;
  int replaced = 0;
  for (const std::string& name : Files(Kept(m_cache))) {
    if (!name.ends_with(GetParam().ending)) continue;
    const fs::path path = Kept(m_cache) / name;
    fs::remove(path);
    GetParam().make(path);
    ++replaced;
  }
  ASSERT_GT(replaced, 0) << "the first start kept no copy";
  ExpectPrints(m_cache, m_dir.File("second.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Entries, PrintFacesEntryTest, ::testing::ValuesIn(k7test::kFaceCacheEntries),
                         k7test::FaceCacheEntryName);

// Each start stopped while it kept its copy left a temporary of some 24 MB
// in the cache folder that nothing removed.
TEST_F(PrintFacesTest, AStoppedCopyWriteLeavesNothingAtTheNextStart) {
  const fs::path clean = m_dir.Path() / "clean-cache";
  ExpectPrints(clean, m_dir.File("clean.pdf"));
  if (HasFatalFailure()) return;
  const std::set<std::string> kept = Files(Kept(clean));
  ASSERT_FALSE(kept.empty());
  // No file past 1 MB: the start ends in the write of its first copy.
  const std::optional<int> stopped = Start(m_cache, m_dir.File("stopped.pdf"), "1048576");
  ASSERT_TRUE(stopped.has_value());
  ASSERT_TRUE(WIFSIGNALED(*stopped) && WTERMSIG(*stopped) == SIGXFSZ) << *stopped;
  ASSERT_FALSE(Files(Kept(m_cache)).empty());
  ExpectPrints(m_cache, m_dir.File("next.pdf"));
  EXPECT_EQ(Files(Kept(m_cache)), kept);
}

// The copies of a face printed in no more (another face installed before
// it, the face removed) stayed in the cache for good, some 50 MB a face.
TEST_F(PrintFacesTest, OnlyTheCopiesOfTheFacesInUseStayKept) {
  ExpectPrints(m_cache, m_dir.File("first.pdf"));
  if (HasFatalFailure()) return;
  const std::set<std::string> kept = Files(Kept(m_cache));
  ASSERT_FALSE(kept.empty());
  for (const std::string& name : kept) fs::copy_file(Kept(m_cache) / name, Kept(m_cache) / ("Retired " + name));
  ExpectPrints(m_cache, m_dir.File("second.pdf"));
  EXPECT_EQ(Files(Kept(m_cache)), kept);
}

// The faces' thread registered the copy while the application's thread
// laid out its window, and fontconfig's matching there read the set the
// registration added to: the program died in it. Each registration comes
// from the application's thread, and the print still reads back as drawn.
TEST_F(PrintFacesTest, EveryRegistrationOfAPrintFaceComesFromTheGuiThread) {
  // The first start makes the copies, the second takes the kept ones.
  for (const char* pdfName : {"made.pdf", "kept.pdf"}) {
    SCOPED_TRACE(pdfName);
    const std::string pdf = m_dir.File(pdfName);
    const std::optional<int> status = Start(m_cache, pdf, nullptr, "--registrations");
    ASSERT_TRUE(status.has_value()) << "the start did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_NE(WEXITSTATUS(*status), kRegisteredOffTheGuiThread) << "a face was registered off the GUI thread";
    EXPECT_NE(WEXITSTATUS(*status), kNothingRegistered) << "no copy was registered";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, QString::fromStdString(pdf)).find(kLine),
              std::string::npos);
  }
}

// The same on any machine: the faces' thread finds one of the machine's face
// files as the copy, and only the application's thread registers it.
TEST(PrintFacesFoundTest, EveryRegistrationOfAFoundCopyComesFromTheGuiThread) {
  std::string face;
  std::error_code ec;
  for (fs::recursive_directory_iterator it("/usr/share/fonts", ec), end; face.empty() && !ec && it != end;
       it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file(ec) && (ext == ".ttf" || ext == ".otf")) face = it->path().string();
  }
  if (face.empty()) GTEST_SKIP() << "no face file under /usr/share/fonts";
  k7test::TempDir dir;
  const std::string pdf = dir.File("found.pdf");
  const std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe", ec).string(), "--registrations", pdf, face};
  const std::vector<std::string> env =
      k7test::EnvironmentWith({"XDG_CACHE_HOME=" + dir.File("cache"), "QT_QPA_PLATFORM=offscreen"});
  const std::optional<int> status = k7test::RunWithin(argv, env, kStartLimit);
  ASSERT_TRUE(status.has_value()) << "the start did not end";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_NE(WEXITSTATUS(*status), kRegisteredOffTheGuiThread) << "a face was registered off the GUI thread";
  EXPECT_NE(WEXITSTATUS(*status), kNothingRegistered) << "the copy found (" << face << ") was not registered";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--registrations")
    return RegistrationsChild(argc, argv, argv[2], argc > 3 ? argv[3] : nullptr);
  if (argc >= 3 && std::string(argv[1]) == "--print")
    return PrintChild(argc, argv, argv[2], argc > 3 ? argv[3] : nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
