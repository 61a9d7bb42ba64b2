// The archive layer against archives the tests make themselves: entries
// that lie about their size, tampered authentication codes, archives
// written by 7-Zip, and a disk that fills while an entry is written.

#include "backup/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FileSizeLimit.h"
#include "HostileZip.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEntry[] = "Tax_DB.db";
constexpr char kPassword[] = "K7he3Tpj7Dhol0cd";
constexpr uint64_t kMiB = uint64_t{1} << 20;

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Has7z() { return k7test::Shell("command -v 7z > /dev/null") == 0; }

// Where the stored bytes of an archive's first entry begin, and how many
// there are: after its local header, as long as the central directory says.
void StoredBytesOf(const std::string& archive, size_t& at, size_t& size) {
  const std::string bytes = k7test::ReadFile(archive);
  const auto le16 = [&](size_t i) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended and
    // spoiling the sum.
    return static_cast<size_t>(static_cast<unsigned char>(bytes[i])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  // A local header has 30 fixed bytes, with the name's length at 26 and the extra fields' length
  // at 28. The 9 characters of kEntry and 11 bytes of extra fields would put the data at 30 + 9 +
  // 11 = 50.
  at = 30 + le16(26) + le16(28);
  int code = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(zip, nullptr);
  zip_stat_t st;
  zip_stat_init(&st);
  ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
  // For an AES entry this size covers the salt, the password verifier, the encrypted data and the
  // ten-byte authentication code, so the code is the end of the range.
  size = static_cast<size_t>(st.comp_size);
  // Closes the archive without writing anything back to it.
  zip_discard(zip);
}

// Changes one bit and keeps the length, so offsets found beforehand stay right and the headers
// still agree with the file.
void FlipByte(const std::string& archive, size_t at) {
  std::string bytes = k7test::ReadFile(archive);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  WriteAll(archive, bytes);
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Something like a database: a block that compresses and one that
    // does not, so the archive holds more than one deflated block.
    std::string plain;
    for (int i = 0; i < 20000; ++i) plain += "invoice line " + std::to_string(i) + "\n";
    // A xorshift generator with a fixed seed: the bytes look random to the compressor but are the
    // same in each run.
    uint32_t x = 2463534242u;
    for (int i = 0; i < 200000; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      plain += static_cast<char>(x);
    }
    // 368890 bytes of text and 200000 of noise make 568890, well above the 1000-byte and 64 KiB
    // limits that tests below set.
    m_plain = plain;
    WriteAll(m_source, m_plain);
  }

  std::string OurArchive(const std::string& name) {
    const std::string path = Path(name);
    std::string error;
    EXPECT_EQ(desk::WriteEncryptedZip(path, kEntry, m_source, kPassword, {}, error), desk::ZipResult::Ok);
    return path;
  }

  // The source packed by the 7-Zip command line with `options`.
  std::string SevenZipArchive(const std::string& name, const std::string& options) {
    const std::string path = Path(name);
    // Run from inside the directory so that the entry is stored under its bare name, which is the
    // name Extract asks for.
    EXPECT_EQ(k7test::Shell("cd " + m_dir.Path().string() + " && 7z a -tzip -p" + kPassword + " " + options + " " +
                            path + " " + kEntry + " > /dev/null"),
              0);
    return path;
  }

  // Unpacks kEntry to m_target. m_error is cleared first so that it speaks of this call only;
  // m_declared keeps its old value until the call sets it.
  desk::ZipResult Extract(const std::string& archive, uint64_t maxBytes = uint64_t{4} << 30,
                          const std::string& password = kPassword) {
    m_error.clear();
    return desk::ExtractEncryptedEntry(archive, kEntry, password, m_target, maxBytes, m_error, &m_declared);
  }

  std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }

  // Must stay the first member: the initialisers of m_source and m_target call Path, which reads
  // it.
  k7test::TempDir m_dir;
  std::string m_source = Path(kEntry);
  std::string m_target = Path("restored.tmp");
  std::string m_plain;
  std::string m_error;
  uint64_t m_declared = 0;
};

TEST_F(ZipArchiveTest, EntryInflatingToFiveGiBWhileDeclaringOneMiBStopsAtItsDeclaredSizeAndLeavesNoFile) {
  const std::string bomb = Path("bomb.zip");
  ASSERT_TRUE(k7test::WriteZeroEntryZip(bomb, kEntry, kPassword, 5 * 1024, kMiB));
  EXPECT_LT(fs::file_size(bomb), 8 * kMiB);  // made as a stream: the test's own file stays small
  // A write past 4 MiB fails here: the refusal must come well before that.
  desk::ZipResult result;
  {
    // The limit holds for the whole process, so it starts only once the archive is on disk. The
    // declared 1 MiB fits under it; an extraction that ran on past its declared size would hit 4
    // MiB and report a full disk instead.
    k7test::FileSizeLimit limit(4 * kMiB);
    ASSERT_TRUE(limit.IsSet());
    result = Extract(bomb);
  }
  EXPECT_EQ(result, desk::ZipResult::LongerThanDeclared);
  EXPECT_EQ(m_declared, kMiB);
  EXPECT_EQ(m_error, kEntry);
  EXPECT_FALSE(fs::exists(m_target));
}

// Each archive is made inside the loop, so a failure while making it is reported under its case's
// name.
TEST_F(ZipArchiveTest, HostileAndDamagedArchivesAreRefusedWithTheirCauseBeforeAFileIsLeft) {
  const struct {
    const char* name;
    std::function<std::string()> make;
    uint64_t maxBytes;
    const char* password;
    desk::ZipResult result;
  } cases[] = {
      {"authentication code flipped",
       [&] {
         const std::string a = OurArchive("auth.zip");
         size_t at = 0, size = 0;
         StoredBytesOf(a, at, size);
         // The last stored byte belongs to the authentication code, so the data decrypt and
         // inflate correctly and only the code can give the change away.
         FlipByte(a, at + size - 1);
         return a;
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::Damaged},
      {"encrypted data flipped",
       [&] {
         const std::string a = OurArchive("data.zip");
         size_t at = 0, size = 0;
         StoredBytesOf(a, at, size);
         // The middle of the range lies far from the salt and verifier in front and the code
         // behind, so the password is still accepted.
         FlipByte(a, at + size / 2);
         return a;
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::Damaged},
      {"wrong password", [&] { return OurArchive("pw.zip"); }, uint64_t{4} << 30, "0123456789abcdef",
       desk::ZipResult::WrongPassword},
      {"declares more than allowed",
       [&] {
         const std::string a = Path("declared.zip");
         // Only 1 MiB is really there, so the refusal has to come from the declared 5 GiB.
         EXPECT_TRUE(k7test::WriteZeroEntryZip(a, kEntry, kPassword, 1, uint64_t{5} << 30));
         return a;
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::TooLarge},
      {"declares more than the limit given", [&] { return OurArchive("limit.zip"); }, 1000, kPassword,
       desk::ZipResult::TooLarge},
      {"holds less than it declares",
       [&] {
         const std::string a = Path("short.zip");
         // The authentication code is correct here; the one thing wrong is that the data end at 1
         // MiB of the 2 MiB declared.
         EXPECT_TRUE(k7test::WriteZeroEntryZip(a, kEntry, kPassword, 1, 2 * kMiB));
         return a;
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::Damaged},
      {"not an archive",
       [&] {
         WriteAll(Path("notes.ZIP"), "not an archive at all");
         return Path("notes.ZIP");
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::CannotOpen},
      {"another entry",
       [&] {
         std::string error;
         EXPECT_EQ(desk::WriteEncryptedZip(Path("other.zip"), "Other.db", m_source, kPassword, {}, error),
                   desk::ZipResult::Ok);
         return Path("other.zip");
       },
       uint64_t{4} << 30, kPassword, desk::ZipResult::NoEntry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = c.make();
    EXPECT_EQ(Extract(archive, c.maxBytes, c.password), c.result);
    EXPECT_FALSE(fs::exists(m_target));
  }
}

TEST_F(ZipArchiveTest, SevenZipArchivesRestoreByteForByteAndTheirAuthenticationCodeIsChecked) {
  if (!Has7z()) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  const struct {
    const char* name;
    const char* options;
    bool isAes;
  } cases[] = {
      {"AES-256, no CRC", "-mem=AES256", true},
      {"the older ZIP encryption", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases need different file names, because 7z's "a" command adds to an archive that
    // already exists.
    const std::string archive = SevenZipArchive(std::string(c.isAes ? "aes" : "zipcrypto") + ".zip", c.options);
    ASSERT_EQ(Extract(archive), desk::ZipResult::Ok) << m_error;
    // Compared as a bool so that a mismatch does not print both contents, over half a megabyte
    // each.
    EXPECT_EQ(k7test::ReadFile(m_target) == m_plain, true);
    // Removed so that the check after the second extraction cannot be met by the file from this
    // one.
    fs::remove(m_target);
    // The older encryption stores no authentication code that could be flipped.
    if (!c.isAes) continue;
    size_t at = 0, size = 0;
    StoredBytesOf(archive, at, size);
    // Third byte from the end, so still within the ten-byte code.
    FlipByte(archive, at + size - 3);
    EXPECT_EQ(Extract(archive), desk::ZipResult::Damaged);
    EXPECT_FALSE(fs::exists(m_target));
  }
}

TEST_F(ZipArchiveTest, FullDiskWhileWritingLeavesNoPartOfTheFile) {
  const std::string archive = OurArchive("full.zip");
  desk::ZipResult result;
  {
    // The archive is complete by now, so the limit strikes only the extracted file, at 65536 of
    // its 568890 bytes.
    k7test::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.IsSet());
    result = Extract(archive);
  }
  EXPECT_EQ(result, desk::ZipResult::DiskFull);
  // A full disk is reported with the path being written, where an entry that outgrows its declared
  // size is reported with the entry's name.
  EXPECT_EQ(m_error, m_target);
  EXPECT_FALSE(fs::exists(m_target));
}

// The look gets the entry's first inflated bytes, exactly as many as it
// asks for, before anything is written: a refusal leaves no file and no
// written byte, an acceptance lets the whole entry out.
TEST_F(ZipArchiveTest, LookSeesTheFirstBytesBeforeAnyIsWrittenAndItsRefusalWritesNothing) {
  const std::string page = "first page " + std::string(5000, 'p');
  const std::string huge = Path("huge.zip");
  // 3584 MiB plus the 5011 bytes of the page stay below the 4 GiB allowed, so the size check
  // passes and the refusal can only come from the look.
  ASSERT_TRUE(k7test::WriteZeroEntryZip(huge, kEntry, kPassword, 3584, page.size() + (uint64_t{3584} << 20), page));
  std::string seen;
  desk::EntryLook look;
  // Less than the page's 5011 bytes, so handing over too many bytes would show as well as too few.
  look.bytes = 4096;
  look.accepts = [&](const std::string& first) {
    seen = first;
    return false;
  };
  desk::ZipResult result;
  {
    // Not one byte may reach the disk.
    k7test::FileSizeLimit limit(1);
    ASSERT_TRUE(limit.IsSet());
    result =
        desk::ExtractEncryptedEntry(huge, kEntry, kPassword, m_target, uint64_t{4} << 30, m_error, &m_declared, look);
  }
  EXPECT_EQ(result, desk::ZipResult::Refused);
  EXPECT_EQ(seen, page.substr(0, 4096));
  EXPECT_FALSE(fs::exists(m_target));

  const std::string small = Path("small.zip");
  ASSERT_TRUE(k7test::WriteZeroEntryZip(small, kEntry, kPassword, 1, page.size() + kMiB, page));
  look.accepts = [&](const std::string& first) {
    seen = first;
    return true;
  };
  EXPECT_EQ(
      desk::ExtractEncryptedEntry(small, kEntry, kPassword, m_target, uint64_t{4} << 30, m_error, &m_declared, look),
      desk::ZipResult::Ok);
  EXPECT_EQ(seen, page.substr(0, 4096));
  // The bytes shown to the look must also come out in the file: 5011 + 1048576 = 1053587 in all.
  EXPECT_EQ(k7test::ReadFile(m_target), page + std::string(kMiB, '\0'));
}

}  // namespace
