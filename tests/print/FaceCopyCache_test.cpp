#include "print/FaceCopyCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "TempDir.h"
#include "platform/UniqueFd.h"

namespace desk::print {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FaceCopyCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(m_face.path, "the face file as installed");
    ASSERT_TRUE(KeepFaceCopy(m_cache, "Face Print-Regular", m_face, m_copy));
  }

  k7test::TempDir m_dir;
  std::string m_cache = m_dir.File("cache/print-faces");
  FaceSource m_face{m_dir.File("face.ttc"), 2, std::string("\x00\x01\x00\x00head", 8)};
  std::string m_copy = std::string(70000, 'c') + "the readable copy";
};

TEST_F(FaceCopyCacheTest, AKeptCopyComesBackForTheSameFace) {
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", m_face), m_copy);
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Bold", m_face), "");
}

// Whatever changed since the copy was kept, it is not given out.
struct Change {
  const char* name;
  std::function<void(FaceSource& face, const std::string& cache)> apply;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class FaceCopyCacheChangeTest : public FaceCopyCacheTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FaceCopyCacheChangeTest, IsNotGivenOut) {
  FaceSource face = m_face;
  GetParam().apply(face, m_cache);
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", face), "");
}

const Change kChanges[] = {
    {"FaceFileRewrittenLonger",
     [](FaceSource& face, const std::string&) { WriteFile(face.path, "the face file of a newer release"); }},
    {"FaceFileTouched",
     [](FaceSource& face, const std::string&) {
       fs::last_write_time(face.path, fs::last_write_time(face.path) + std::chrono::seconds(5));
     }},
    {"FaceFileGone", [](FaceSource& face, const std::string&) { fs::remove(face.path); }},
    {"AnotherFaceFile",
     [](FaceSource& face, const std::string&) {
       face.path += ".other";
       WriteFile(face.path, "the face file as installed");
     }},
    {"AnotherFaceOfTheCollection", [](FaceSource& face, const std::string&) { face.index = 3; }},
    {"AnotherFaceVersion", [](FaceSource& face, const std::string&) { face.identity[1] = '\x02'; }},
    {"CopyAlteredInPlace",
     [](FaceSource&, const std::string& cache) {
       const std::string path = cache + "/Face Print-Regular.otf";
       std::string bytes = ReadFile(path);
       bytes[100] = 'x';
       WriteFile(path, bytes);
     }},
    {"CopyCutShort",
     [](FaceSource&, const std::string& cache) { fs::resize_file(cache + "/Face Print-Regular.otf", 1000); }},
    {"CopyGone", [](FaceSource&, const std::string& cache) { fs::remove(cache + "/Face Print-Regular.otf"); }},
    {"CheckGone", [](FaceSource&, const std::string& cache) { fs::remove(cache + "/Face Print-Regular.check"); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FaceCopyCacheChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// What the cache gives out for `face` when it comes back within a generous
// while; nullopt when the read still hangs then (left to itself: a blocked
// open cannot be called back).
std::optional<std::string> KeptWithin(const std::string& cache, const FaceSource& face) {
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> kept = done->get_future();
  std::thread([done, cache, face] { done->set_value(KeptFaceCopy(cache, "Face Print-Regular", face)); }).detach();
  if (kept.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
  return kept.get();
}

// Something else than a file of the cache's own in place of the check file
// or of the copy.
struct Irregular {
  const char* name;
  const char* ending;
  std::function<void(const std::string& path, const std::string& outside)> make;
};

void PrintTo(const Irregular& c, std::ostream* os) { *os << c.name; }

class FaceCopyCacheIrregularTest : public FaceCopyCacheTest, public ::testing::WithParamInterface<Irregular> {};

// A pipe held the read in its open for ever; a link was followed out of the
// folder to whatever it named.
TEST_P(FaceCopyCacheIrregularTest, IsNotReadAndNothingIsGivenOut) {
  const std::string path = m_cache + "/Face Print-Regular" + GetParam().ending;
  const std::string outside = m_dir.File(std::string("outside") + GetParam().ending);
  fs::copy_file(path, outside);
  fs::remove(path);
  GetParam().make(path, outside);
  const std::optional<std::string> kept = KeptWithin(m_cache, m_face);
  ASSERT_TRUE(kept.has_value()) << "the read did not come back";
  EXPECT_EQ(*kept, "");
}

const Irregular kIrregulars[] = {
    {"PipeForTheCheck", ".check",
     [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"PipeForTheCopy", ".otf",
     [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"LinkToDevZeroForTheCheck", ".check",
     [](const std::string& p, const std::string&) { fs::create_symlink("/dev/zero", p); }},
    {"LinkToDevZeroForTheCopy", ".otf",
     [](const std::string& p, const std::string&) { fs::create_symlink("/dev/zero", p); }},
    {"FolderForTheCheck", ".check", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
    {"FolderForTheCopy", ".otf", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
    // the very bytes that were kept, in a file out of the folder
    {"LinkOutOfTheFolderForTheCheck", ".check",
     [](const std::string& p, const std::string& outside) { fs::create_symlink(outside, p); }},
    {"LinkOutOfTheFolderForTheCopy", ".otf",
     [](const std::string& p, const std::string& outside) { fs::create_symlink(outside, p); }},
};

INSTANTIATE_TEST_SUITE_P(Irregulars, FaceCopyCacheIrregularTest, ::testing::ValuesIn(kIrregulars),
                         [](const ::testing::TestParamInfo<Irregular>& info) { return info.param.name; });

// A pipe or a link where the copy goes is replaced by the copy, not written
// through.
TEST_F(FaceCopyCacheTest, AKeepReplacesAPipeOrALinkInPlaceOfItsFiles) {
  const std::string copy = m_cache + "/Face Print-Regular.otf";
  const std::string check = m_cache + "/Face Print-Regular.check";
  const std::string outside = m_dir.File("outside");
  WriteFile(outside, "not the cache's");
  fs::remove(copy);
  fs::create_symlink(outside, copy);
  fs::remove(check);
  ASSERT_EQ(::mkfifo(check.c_str(), 0644), 0);
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> isKept = done->get_future();
  std::thread([done, this] { done->set_value(KeepFaceCopy(m_cache, "Face Print-Regular", m_face, m_copy)); }).detach();
  ASSERT_EQ(isKept.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the keep did not come back";
  EXPECT_TRUE(isKept.get());
  EXPECT_EQ(ReadFile(outside), "not the cache's");
  EXPECT_EQ(KeptWithin(m_cache, m_face), m_copy);
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

int g_writerReady = -1;

// The writer's file grew past its limit: it says so and stays in the middle
// of its write until it is killed.
void HoldTheWrite(int) {
  const char ready = 'r';
  [[maybe_unused]] const ssize_t n = ::write(g_writerReady, &ready, 1);
  for (;;) ::pause();
}

// A session that keeps a copy while another tidies the folder keeps its
// write; the temporary of one that was killed in its write goes.
TEST_F(FaceCopyCacheTest, ATidyRemovesWhatAStoppedWriteLeftAndLeavesAWriteThatRuns) {
  const std::set<std::string> kept = Files(m_cache);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    g_writerReady = ready[1];
    ::signal(SIGXFSZ, HoldTheWrite);
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0)
      KeepFaceCopy(m_cache, "Face Print-Bold", m_face, std::string(4 << 20, 'b'));
    ::_exit(1);
  }
  ::close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  char got = 0;
  const bool isWriting = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &got, 1) == 1;
  ::close(ready[0]);
  if (!isWriting) ::kill(writer, SIGKILL);
  ASSERT_TRUE(isWriting) << "the writer did not come to its limit";
  const std::set<std::string> writing = Files(m_cache);

  TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
  EXPECT_EQ(Files(m_cache), writing);
  EXPECT_GT(writing.size(), kept.size());

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
  EXPECT_EQ(Files(m_cache), kept);
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", m_face), m_copy);
}

// Files of the folder that are no temporaries of the cache's own, whatever
// their ending: the tidy removed every file ending in ".part".
TEST_F(FaceCopyCacheTest, ATidyLeavesForeignPartFilesAlone) {
  const std::set<std::string> foreign = {"notes.part", "Face Print-Regular.otf.part",
                                         "Face Print-Regular.otf.draft.part", "report.pdf.4242.part", ".otf.4242.part"};
  for (const std::string& name : foreign) WriteFile(m_cache + "/" + name, "someone else's");
  const std::set<std::string> before = Files(m_cache);
  TidyFaceCopies(m_cache, {"Face Print-Regular"});
  EXPECT_EQ(Files(m_cache), before);
}

// Another session's temporary between its creation and its lock: the tidy
// took it for a stopped write's and removed it, and the writer then wrote
// its copy into a file no name led to. It stays while its writer runs and
// goes once the writer is gone.
TEST_F(FaceCopyCacheTest, ATidyLeavesATemporaryCreatedButNotYetLockedByAWriterThatRuns) {
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (;;) ::pause();
  }
  const std::string temporary = m_cache + "/Face Print-Bold.otf." + std::to_string(writer) + ".part";
  WriteFile(temporary, "");
  TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
  const bool isLeft = fs::exists(temporary);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_TRUE(isLeft) << "the temporary of a writer that runs was removed";
  TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
  EXPECT_FALSE(fs::exists(temporary)) << "the temporary of a writer that is gone stayed";
}

// A write of a session of another machine over a shared folder: its id names
// no process here, its lock is held. It stays while the lock is held.
TEST_F(FaceCopyCacheTest, ATidyLeavesALockedTemporaryWhoseIdNamesNoProcessHere) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string temporary = m_cache + "/Face Print-Bold.check." + std::to_string(gone) + ".part";
  WriteFile(temporary, "");
  {
    const base::platform::UniqueFd fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(fd.Get(), LOCK_EX | LOCK_NB), 0);
    TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
    EXPECT_TRUE(fs::exists(temporary)) << "the temporary of a write that runs was removed";
  }
  TidyFaceCopies(m_cache, {"Face Print-Regular", "Face Print-Bold"});
  EXPECT_FALSE(fs::exists(temporary)) << "the temporary of a write that is gone stayed";
}

// The bytes this process has read from files so far.
uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A copy past the bound was read up to the bound (128 MiB in memory) before
// it was refused.
TEST_F(FaceCopyCacheTest, ACopyLargerThanTheBoundIsRefusedWithoutBeingRead) {
  if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io here to count the bytes read";
  const std::string copy = m_cache + "/Face Print-Regular.otf";
  fs::resize_file(copy, 200ull << 20);  // sparse: no disk taken
  const uint64_t before = BytesRead();
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", m_face), "");
  EXPECT_LT(BytesRead() - before, uint64_t{1} << 20);
}

TEST_F(FaceCopyCacheTest, ATidyKeepsTheFacesInUseOnly) {
  ASSERT_TRUE(KeepFaceCopy(m_cache, "Face Print-Bold", m_face, "the bold copy"));
  TidyFaceCopies(m_cache, {"Face Print-Bold"});
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", m_face), "");
  EXPECT_EQ(Files(m_cache), (std::set<std::string>{"Face Print-Bold.check", "Face Print-Bold.otf"}));
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Bold", m_face), "the bold copy");
}

TEST_F(FaceCopyCacheTest, ANewCopyReplacesTheOldForItsOwnFaceOnly) {
  FaceSource newer = m_face;
  newer.identity = "newer head";
  ASSERT_TRUE(KeepFaceCopy(m_cache, "Face Print-Regular", newer, "the newer copy"));
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", newer), "the newer copy");
  EXPECT_EQ(KeptFaceCopy(m_cache, "Face Print-Regular", m_face), "");
}

TEST_F(FaceCopyCacheTest, AFolderThatCannotBeMadeKeepsNothing) {
  WriteFile(m_dir.File("plainfile"), "x");
  EXPECT_FALSE(KeepFaceCopy(m_dir.File("plainfile/print-faces"), "Face Print-Regular", m_face, m_copy));
}

}  // namespace
}  // namespace desk::print
