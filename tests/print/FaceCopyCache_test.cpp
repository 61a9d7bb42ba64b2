#include "print/FaceCopyCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TempDir.h"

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
