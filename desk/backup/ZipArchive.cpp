/*
 * Packs one file into an AES-encrypted ZIP archive and extracts one encrypted entry into a file,
 * using libzip, zlib and OpenSSL. An AES entry is read as raw stored bytes and goes through two
 * passes: the first checks the password and the authentication code and offers the first plain
 * bytes to the caller's look; the second decrypts, inflates and counts into the target while
 * checking again. Entries under other encryption are decrypted by libzip. The target file is
 * created after the checks that can come first, and it is removed unless the whole extraction
 * reached Finish().
 */
#include "backup/ZipArchive.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace desk {

namespace {

// The piece size for reading, inflating and key stream. It has to stay a multiple of the 16-byte
// AES block, as WinZipCtr divides it into whole blocks, and small enough for the int and uInt
// lengths of OpenSSL and zlib.
constexpr size_t kBlockBytes = size_t{1} << 16;
// WinZip AES: a salt of half the key's length, a two-byte password
// verifier, the data, a ten-byte authentication code (HMAC-SHA1 over the
// encrypted data, cut to its first ten bytes); the keys come from PBKDF2
// with 1000 rounds.
constexpr size_t kAesVerifierBytes = 2;
constexpr size_t kAesAuthBytes = 10;
constexpr size_t kAesBlockBytes = 16;
constexpr int kAesKeyRounds = 1000;

// `state` is the caller's ZipProgress, handed over as a plain pointer; it must outlive the
// zip_close() that makes these calls.
void CallProgress(zip_t*, double fraction, void* state) {
  const auto* progress = static_cast<const ZipProgress*>(state);
  if (progress && *progress) (*progress)(fraction);
}

// Discarding closes the archive without writing anything back, which suits an archive opened for
// reading.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
// An entry handle has to be closed before its archive. The extract functions hold theirs locally
// while their caller owns the archive, so the order comes out right.
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

bool IsAes(uint16_t method) { return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256; }

// Reads up to `size` bytes, fewer only where the entry ends; false on a
// read error.
bool ReadUpTo(zip_file_t* file, unsigned char* data, size_t size, size_t& got) {
  // zip_fread may deliver less than asked before the end, so the loop goes on until it gets 0. A
  // short entry is no error here: a caller that needs the full size compares `got` itself.
  got = 0;
  while (got < size) {
    const zip_int64_t n = zip_fread(file, data + got, size - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The file an entry is extracted into. Removed when it goes out of scope
// unless it was finished: every refusal, write error and full disk leaves
// nothing behind.
class TargetFile {
 public:
  // Keeps the path and touches nothing on disk yet; a file already there survives every refusal
  // that comes before Open().
  explicit TargetFile(std::string path) : m_path(std::move(path)) {}
  ~TargetFile() {
    if (m_fd >= 0) ::close(m_fd);
    // Without m_isCreated, an open() that failed would delete a file this object never made.
    if (m_isCreated && !m_isKept) {
      std::error_code ec;
      std::filesystem::remove(m_path, ec);
    }
  }
  // A copy would close the same descriptor and remove the same file a second time.
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  ZipResult Open() {
    // Whatever the path held is cut to nothing here, so this comes after the password and look
    // checks. Mode 0600 leaves a newly made file to its owner alone.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) return ZipResult::WriteFailed;
    m_isCreated = true;
    return ZipResult::Ok;
  }

  ZipResult Write(const unsigned char* data, size_t size) {
    // write() may take just a part of the data, so the rest is offered again; a signal that
    // interrupts it is no failure.
    while (size > 0) {
      const ssize_t n = ::write(m_fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failure();
      data += n;
      size -= static_cast<size_t>(n);
    }
    return ZipResult::Ok;
  }

  // The file is kept only after both fsync and close succeed, since a delayed write error may show
  // up as late as that. Any failure before leaves m_isKept false and the destructor removes the
  // file.
  ZipResult Finish() {
    if (::fsync(m_fd) != 0) return Failure();
    const int fd = m_fd;
    // Cleared before close() so that the destructor does not close the number again, even when
    // this close reports an error; by then it could belong to another file.
    m_fd = -1;
    if (::close(fd) != 0) return Failure();
    m_isKept = true;
    return ZipResult::Ok;
  }

 private:
  // Reads errno, so it must be called directly after the failing call. Quota and file size limits
  // count as a full disk.
  static ZipResult Failure() {
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? ZipResult::DiskFull : ZipResult::WriteFailed;
  }

  std::string m_path;
  int m_fd = -1;
  bool m_isCreated = false;
  bool m_isKept = false;
};

// What an entry inflates to, counted before it is written: the first byte
// past the declared size ends the extraction.
class CountedOutput {
 public:
  CountedOutput(TargetFile& file, uint64_t declaredBytes) : m_file(file), m_declared(declaredBytes) {}

  ZipResult Put(const unsigned char* data, size_t size) {
    // m_total never exceeds m_declared, so the subtraction cannot wrap. With 100 bytes declared
    // and 90 written, a piece of 11 is over the 10 left and is refused whole, before any of it is
    // written.
    if (size > m_declared - m_total) return ZipResult::LongerThanDeclared;
    m_total += size;
    m_crc = crc32_z(m_crc, data, size);
    return m_file.Write(data, size);
  }
  uint64_t Total() const { return m_total; }
  uint32_t Crc() const { return static_cast<uint32_t>(m_crc); }
  // Asked by Inflater::Feed; this output wants the entry to its end.
  bool IsFull() const { return false; }

 private:
  TargetFile& m_file;
  uint64_t m_declared;
  uint64_t m_total = 0;
  uLong m_crc = crc32_z(0, nullptr, 0);
};

// The first bytes of an entry for a look; the rest is not inflated.
class LookOutput {
 public:
  explicit LookOutput(size_t bytes) : m_want(bytes) {}
  ZipResult Put(const unsigned char* data, size_t size) {
    // Takes no more than is still missing, so m_bytes never outgrows m_want and the difference
    // stays at zero or above.
    m_bytes.append(reinterpret_cast<const char*>(data), std::min(size, m_want - m_bytes.size()));
    return ZipResult::Ok;
  }
  bool IsFull() const { return m_bytes.size() >= m_want; }
  const std::string& Bytes() const { return m_bytes; }

 private:
  size_t m_want;
  std::string m_bytes;
};

// The raw inflation of a deflated entry into its counted output.
class Inflater {
 public:
  Inflater() : m_out(kBlockBytes) {}
  ~Inflater() {
    if (m_isOpen) inflateEnd(&m_z);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Open() {
    // Negative window bits select a raw deflate stream without zlib header and checksum, which is
    // how ZIP stores it.
    m_isOpen = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
    return m_isOpen;
  }

  template <typename Output>
  ZipResult Feed(const unsigned char* data, size_t size, Output& out) {
    // Data after the end of the deflated stream: not what was written.
    if (m_isEnd) return size == 0 ? ZipResult::Ok : ZipResult::Damaged;
    // The const_cast serves zlib's older pointer type; inflate does not write to its input. The
    // size fits uInt because pieces come in at most kBlockBytes.
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = static_cast<uInt>(size);
    for (;;) {
      m_z.next_out = m_out.data();
      m_z.avail_out = static_cast<uInt>(m_out.size());
      const int rc = inflate(&m_z, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible. It occurs when the last round filled
      // m_out exactly and used up the input: the next round then yields nothing and ends below
      // with Ok.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return ZipResult::Damaged;
      const size_t have = m_out.size() - m_z.avail_out;
      if (have > 0) {
        const ZipResult result = out.Put(m_out.data(), have);
        if (result != ZipResult::Ok) return result;
        // Input not yet inflated is dropped here, so the stream cannot be continued afterwards.
        // The look's sink therefore stops feeding once its output is full.
        if (out.IsFull()) return ZipResult::Ok;
      }
      if (rc == Z_STREAM_END) {
        m_isEnd = true;
        // Bytes left in this piece after the end of the stream are refused, as are those of a
        // later piece above.
        return m_z.avail_in == 0 ? ZipResult::Ok : ZipResult::Damaged;
      }
      // Room left in m_out means the input is used up. A full buffer may hide more output waiting
      // inside zlib, so another round is needed.
      if (m_z.avail_out != 0) return ZipResult::Ok;
    }
  }

  bool IsEnd() const { return m_isEnd; }

 private:
  // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
  // zlib's own.
  z_stream m_z{};
  std::vector<unsigned char> m_out;
  bool m_isOpen = false;
  bool m_isEnd = false;
};

// AES in the counter mode WinZip uses: a 16-byte little-endian counter
// that starts at 1, each block's key stream the counter encrypted.
class WinZipCtr {
 public:
  // ECB over counter blocks is used because OpenSSL's own CTR mode counts big-endian. Padding is
  // off so that whole blocks go in and out unchanged. The counter is not reset here: one object
  // serves one entry from its start.
  bool Open(const std::vector<unsigned char>& key) {
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                               : key.size() == 24 ? EVP_aes_192_ecb()
                                                  : EVP_aes_256_ecb();
    m_ctx.reset(EVP_CIPHER_CTX_new());
    return m_ctx && EVP_EncryptInit_ex(m_ctx.get(), cipher, nullptr, key.data(), nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0) == 1;
  }

  bool Apply(unsigned char* data, size_t size) {
    // Key stream left from the previous call comes first, so pieces may have any length. After a
    // piece of 20 bytes two blocks were made and m_used is 4; the next call takes the remaining 12
    // bytes before it makes block 3.
    size_t at = 0;
    while (at < size && m_used < kAesBlockBytes) data[at++] ^= m_stream[m_used++];
    while (at < size) {
      // Rounded up to whole blocks, at most 4096 at a time.
      const size_t blocks = std::min((size - at + kAesBlockBytes - 1) / kAesBlockBytes, kBlockBytes / kAesBlockBytes);
      m_counters.resize(blocks * kAesBlockBytes);
      // One block more than needed, as EVP_EncryptUpdate may ask for room beyond its input length.
      m_keyStream.resize(blocks * kAesBlockBytes + kAesBlockBytes);
      for (size_t b = 0; b < blocks; ++b) {
        // Counts up before use, so the first block gets 1. The carry moves on only when a byte
        // wraps: from 255 the first byte becomes 0 and the second 1, which is 256 in little-endian
        // order.
        for (unsigned char& byte : m_counter) {
          if (++byte != 0) break;
        }
        std::memcpy(&m_counters[b * kAesBlockBytes], m_counter, kAesBlockBytes);
      }
      int outBytes = 0;
      if (EVP_EncryptUpdate(m_ctx.get(), m_keyStream.data(), &outBytes, m_counters.data(),
                            static_cast<int>(m_counters.size())) != 1 ||
          static_cast<size_t>(outBytes) != m_counters.size()) {
        return false;
      }
      const size_t n = std::min(size - at, m_counters.size());
      for (size_t i = 0; i < n; ++i) data[at + i] ^= m_keyStream[i];
      at += n;
      // A block cut by the end of this piece goes on in the next one.
      const size_t lastBlock = (blocks - 1) * kAesBlockBytes;
      std::memcpy(m_stream, &m_keyStream[lastBlock], kAesBlockBytes);
      // The bytes used of the last block: 16 when the piece ended on a block boundary, which
      // leaves nothing for the next call.
      m_used = n - lastBlock;
    }
    return true;
  }

 private:
  struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> m_ctx;
  unsigned char m_counter[kAesBlockBytes] = {};
  unsigned char m_stream[kAesBlockBytes] = {};
  // A full block used, that is, no key stream at hand yet.
  size_t m_used = kAesBlockBytes;
  std::vector<unsigned char> m_counters;
  std::vector<unsigned char> m_keyStream;
};

// HMAC-SHA1 fed piece by piece. Open() must succeed before Update(), and Final() comes once at the
// end.
class HmacSha1 {
 public:
  bool Open(const std::vector<unsigned char>& key) {
    m_mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!m_mac) return false;
    m_ctx.reset(EVP_MAC_CTX_new(m_mac.get()));
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    return m_ctx && EVP_MAC_init(m_ctx.get(), key.data(), key.size(), params) == 1;
  }
  bool Update(const unsigned char* data, size_t size) { return EVP_MAC_update(m_ctx.get(), data, size) == 1; }
  bool Final(unsigned char* mac, size_t capacity) {
    size_t length = 0;
    // SHA-1 yields 20 bytes, so `capacity` must hold them all although only the first ten are
    // compared.
    return EVP_MAC_final(m_ctx.get(), mac, &length, capacity) == 1 && length >= kAesAuthBytes;
  }

 private:
  struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
  };
  struct CtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_MAC, MacFree> m_mac;
  std::unique_ptr<EVP_MAC_CTX, CtxFree> m_ctx;
};

using PlainSink = std::function<ZipResult(const unsigned char*, size_t)>;

// One pass over a WinZip AES entry's stored bytes: the password verifier,
// the encrypted data through the authentication code and, when a sink is
// given, decrypted into it.
class AesEntryPass {
 public:
  ZipResult Open(zip_t* archive, zip_uint64_t entry, size_t keyBytes, const std::string& password) {
    // ZIP_FL_ENCRYPTED delivers the stored bytes untouched, still encrypted and compressed,
    // starting with the salt.
    m_file.reset(zip_fopen_index(archive, entry, ZIP_FL_ENCRYPTED));
    if (!m_file) return ZipResult::Damaged;
    const size_t saltBytes = keyBytes / 2;
    std::vector<unsigned char> head(saltBytes + kAesVerifierBytes);
    size_t got = 0;
    if (!ReadUpTo(m_file.get(), head.data(), head.size(), got) || got != head.size()) return ZipResult::Damaged;
    // One derivation gives both keys and the verifier. For a 32-byte key that is 66 bytes: 0 to 31
    // the AES key, 32 to 63 the HMAC key, 64 and 65 the verifier.
    std::vector<unsigned char> keys(2 * keyBytes + kAesVerifierBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), head.data(), static_cast<int>(saltBytes),
                          kAesKeyRounds, EVP_sha1(), static_cast<int>(keys.size()), keys.data()) != 1) {
      return ZipResult::Damaged;
    }
    // Two bytes let about one wrong password in 65536 through; such a one fails later at the
    // authentication code and is reported as Damaged.
    if (std::memcmp(&keys[2 * keyBytes], &head[saltBytes], kAesVerifierBytes) != 0) return ZipResult::WrongPassword;
    const std::vector<unsigned char> aesKey(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keyBytes));
    const std::vector<unsigned char> macKey(keys.begin() + static_cast<std::ptrdiff_t>(keyBytes),
                                            keys.begin() + static_cast<std::ptrdiff_t>(2 * keyBytes));
    if (!m_ctr.Open(aesKey) || !m_hmac.Open(macKey)) return ZipResult::Damaged;
    return ZipResult::Ok;
  }

  // Needs an Open() that returned Ok, and runs once. The sink receives data before the code at the
  // end is checked, so its output counts for nothing until this returns Ok.
  ZipResult Read(uint64_t dataBytes, const PlainSink& sink) {
    std::vector<unsigned char> block(kBlockBytes);
    for (uint64_t left = dataBytes; left > 0;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
      size_t got = 0;
      if (!ReadUpTo(m_file.get(), block.data(), want, got) || got != want) return ZipResult::Damaged;
      // The code covers the encrypted bytes, so it must take them before Apply() decrypts the
      // block in place.
      if (!m_hmac.Update(block.data(), got)) return ZipResult::Damaged;
      if (sink) {
        if (!m_ctr.Apply(block.data(), got)) return ZipResult::Damaged;
        const ZipResult result = sink(block.data(), got);
        if (result != ZipResult::Ok) return result;
      }
      left -= got;
    }
    unsigned char code[kAesAuthBytes];
    size_t got = 0;
    if (!ReadUpTo(m_file.get(), code, sizeof code, got) || got != sizeof code) return ZipResult::Damaged;
    unsigned char mac[EVP_MAX_MD_SIZE];
    if (!m_hmac.Final(mac, sizeof mac)) return ZipResult::Damaged;
    return CRYPTO_memcmp(mac, code, kAesAuthBytes) == 0 ? ZipResult::Ok : ZipResult::Damaged;
  }

 private:
  EntryPtr m_file;
  WinZipCtr m_ctr;
  HmacSha1 m_hmac;
};

ZipResult ExtractAes(zip_t* archive, zip_uint64_t entry, const zip_stat_t& st, const std::string& password,
                     const EntryLook& look, TargetFile& target) {
  const size_t keyBytes = st.encryption_method == ZIP_EM_AES_128   ? 16
                          : st.encryption_method == ZIP_EM_AES_192 ? 24
                                                                   : 32;
  if (!(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD)) return ZipResult::Damaged;
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return ZipResult::Unsupported;
  // For a 32-byte key 16 + 2 + 10 = 28 bytes, so a stored size of 1028 holds 1000 bytes of data.
  // The test below keeps the unsigned subtraction from wrapping.
  const uint64_t overhead = keyBytes / 2 + kAesVerifierBytes + kAesAuthBytes;
  if (st.comp_size < overhead) return ZipResult::Damaged;
  const uint64_t dataBytes = st.comp_size - overhead;

  const bool isDeflated = st.comp_method == ZIP_CM_DEFLATE;
  // The password and the authentication code over every stored byte come
  // first: a tampered archive is refused before a byte is written. The
  // look's bytes are decrypted and inflated on the way, and nothing more.
  {
    AesEntryPass check;
    LookOutput first(look.bytes);
    Inflater lookInflater;
    if (look.accepts && isDeflated && !lookInflater.Open()) return ZipResult::Damaged;
    // Kept apart from the pass's own result: the sink always answers Ok so that the authentication
    // code is checked to the end, and a wrong password or damaged data is reported ahead of a
    // failed look.
    ZipResult lookResult = ZipResult::Ok;
    PlainSink sink;
    if (look.accepts) {
      sink = [&](const unsigned char* data, size_t size) {
        if (first.IsFull() || lookResult != ZipResult::Ok || (isDeflated && lookInflater.IsEnd())) {
          return ZipResult::Ok;
        }
        lookResult = isDeflated ? lookInflater.Feed(data, size, first) : first.Put(data, size);
        return ZipResult::Ok;
      };
    }
    ZipResult result = check.Open(archive, entry, keyBytes, password);
    if (result == ZipResult::Ok) result = check.Read(dataBytes, sink);
    if (result != ZipResult::Ok) return result;
    if (lookResult != ZipResult::Ok) return lookResult;
    // An entry shorter than look.bytes reaches the look with the bytes it has.
    if (look.accepts && !look.accepts(first.Bytes())) return ZipResult::Refused;
  }

  // Then the same bytes again into the file, authenticated once more, so
  // that what is written is what was checked even if the archive changed.
  AesEntryPass pass;
  ZipResult result = pass.Open(archive, entry, keyBytes, password);
  // The first pass accepted this password, so a mismatch now means that the stored bytes changed
  // in between.
  if (result != ZipResult::Ok) return result == ZipResult::WrongPassword ? ZipResult::Damaged : result;
  result = target.Open();
  if (result != ZipResult::Ok) return result;
  CountedOutput out(target, st.size);
  Inflater inflater;
  if (isDeflated && !inflater.Open()) return ZipResult::Damaged;
  result = pass.Read(dataBytes, [&](const unsigned char* data, size_t size) {
    return isDeflated ? inflater.Feed(data, size, out) : out.Put(data, size);
  });
  if (result != ZipResult::Ok) return result;
  // Put() stops an entry longer than declared; this catches the shorter one and a deflated stream
  // that breaks off.
  if ((isDeflated && !inflater.IsEnd()) || out.Total() != st.size) return ZipResult::Damaged;
  // Entries of the second AES kind carry 0 in place of a CRC.
  if ((st.valid & ZIP_STAT_CRC) && st.crc != 0 && out.Crc() != st.crc) return ZipResult::Damaged;
  return target.Finish();
}

// Entries under the older ZIP encryption, decrypted and checked by the
// library; their bytes are counted all the same.
ZipResult OpenWithLibrary(zip_t* archive, zip_uint64_t entry, const std::string& password, EntryPtr& file) {
  // Flags of 0 ask for decrypted and inflated data. Resetting `file` also closes an earlier
  // handle, so a second call starts again at the entry's first byte.
  file.reset(zip_fopen_index_encrypted(archive, entry, 0, password.c_str()));
  if (file) return ZipResult::Ok;
  switch (zip_error_code_zip(zip_get_error(archive))) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return ZipResult::WrongPassword;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
      return ZipResult::Unsupported;
    default:
      return ZipResult::Damaged;
  }
}

// There is no authentication code here, so one pass writes directly. The look reads its bytes
// first, and the entry is then reopened so that the file gets them too.
ZipResult ExtractWithLibrary(zip_t* archive, zip_uint64_t entry, const zip_stat_t& st, const std::string& password,
                             const EntryLook& look, TargetFile& target) {
  EntryPtr file;
  ZipResult result = OpenWithLibrary(archive, entry, password, file);
  if (result != ZipResult::Ok) return result;
  if (look.accepts) {
    std::vector<unsigned char> first(look.bytes);
    size_t got = 0;
    if (!ReadUpTo(file.get(), first.data(), first.size(), got)) return ZipResult::Damaged;
    if (!look.accepts(std::string(reinterpret_cast<const char*>(first.data()), got))) return ZipResult::Refused;
    result = OpenWithLibrary(archive, entry, password, file);
    if (result != ZipResult::Ok) return result;
  }
  result = target.Open();
  if (result != ZipResult::Ok) return result;
  CountedOutput out(target, st.size);
  std::vector<unsigned char> block(kBlockBytes);
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), block.data(), block.size());
    if (n < 0) return ZipResult::Damaged;
    // Reading on until 0 matters: libzip compares the CRC at the end of the data and reports a
    // mismatch as a read error.
    if (n == 0) break;
    result = out.Put(block.data(), static_cast<size_t>(n));
    if (result != ZipResult::Ok) return result;
  }
  if (out.Total() != st.size) return ZipResult::Damaged;
  return target.Finish();
}

}  // namespace

ZipResult WriteEncryptedZip(const std::string& zipPath, const std::string& entryName, const std::string& sourceFile,
                            const std::string& password, const ZipProgress& progress, std::string& error) {
  std::error_code ec;
  std::filesystem::remove(zipPath, ec);
  // Set in advance, so a failure names the archive unless a step below names something else;
  // success clears it.
  error = zipPath;
  int code = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) return ZipResult::CannotOpen;
  // Usable as long as the archive is open. That includes a failed zip_close(), which leaves the
  // handle to be discarded.
  auto fail = [&](ZipResult result) {
    zip_discard(archive);
    std::filesystem::remove(zipPath, ec);
    return result;
  };
  // Start 0 and length -1 take the whole file. libzip reads it during zip_close(), so the source
  // must stay in place and unchanged until then.
  zip_source_t* source = zip_source_file(archive, sourceFile.c_str(), 0, -1);
  if (!source) {
    error = sourceFile;
    return fail(ZipResult::WriteFailed);
  }
  const zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // The archive owns the source once zip_file_add succeeds; after a failure it still belongs to
    // this function.
    zip_source_free(source);
    return fail(ZipResult::WriteFailed);
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 5) != 0 ||
      zip_file_set_encryption(archive, entry, ZIP_EM_AES_256, password.c_str()) != 0) {
    return fail(ZipResult::WriteFailed);
  }
  if (progress)
    zip_register_progress_callback_with_state(archive, 0.01, CallProgress, nullptr,
                                              const_cast<ZipProgress*>(&progress));
  // The library writes the archive under a name of its own beside the target
  // and renames it there only when every byte is written.
  if (zip_close(archive) != 0) {
    // Taken before fail() discards the archive, as the error lives inside it.
    const int why = zip_error_code_system(zip_get_error(archive));
    return fail(why == ENOSPC || why == EDQUOT || why == EFBIG ? ZipResult::DiskFull : ZipResult::WriteFailed);
  }
  error.clear();
  return ZipResult::Ok;
}

ZipResult ExtractEncryptedEntry(const std::string& zipPath, const std::string& entryName, const std::string& password,
                                const std::string& targetFile, uint64_t maxBytes, std::string& error,
                                uint64_t* declaredBytes, const EntryLook& look) {
  error.clear();
  int code = 0;
  // ZIP_CHECKCONS adds stricter consistency checks; an archive that fails them is reported as
  // CannotOpen.
  ArchivePtr archive(zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) {
    error = zipPath;
    return ZipResult::CannotOpen;
  }
  const zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  // From here on a failure names the entry, except for write errors, which name the target at the
  // end.
  error = entryName;
  if (index < 0) return ZipResult::NoEntry;
  const auto entry = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive.get(), entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return ZipResult::Damaged;
  if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) return ZipResult::NotEncrypted;
  // Filled before the limit is tested, so the caller can tell the size of an entry that is too
  // large.
  if (declaredBytes) *declaredBytes = st.size;
  // With CountedOutput, which stops at the declared size, this keeps the extracted file within
  // maxBytes whatever the data inflates to.
  if (st.size > maxBytes) return ZipResult::TooLarge;

  TargetFile target(targetFile);
  const ZipResult result = IsAes(st.encryption_method)
                               ? ExtractAes(archive.get(), entry, st, password, look, target)
                               : ExtractWithLibrary(archive.get(), entry, st, password, look, target);
  if (result == ZipResult::WriteFailed || result == ZipResult::DiskFull) error = targetFile;
  if (result == ZipResult::Ok) error.clear();
  return result;
}

}  // namespace desk
