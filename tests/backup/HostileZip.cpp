#include "HostileZip.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace k7test {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kMiB = size_t{1} << 20;
constexpr uint32_t kZip64Marker = 0xFFFFFFFFu;

void Le(Bytes& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One MiB of zeros deflated after a full flush: the piece ends on a byte
// boundary and refers to nothing before it, so any number of copies in a
// row is a valid deflated stream of that many MiB.
// A prefix goes first, deflated and flushed the same way.
bool DeflatedZeroMiB(const std::string& prefix, Bytes& first, Bytes& repeated) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const Bytes zeros(kMiB, 0);
  auto deflated = [&z](const unsigned char* data, size_t size, Bytes& piece) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    unsigned char out[1 << 14];
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, Z_FULL_FLUSH);
      piece.insert(piece.end(), out, out + (sizeof out - z.avail_out));
    } while (z.avail_out == 0);
  };
  Bytes head;
  if (!prefix.empty()) deflated(reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size(), head);
  Bytes pieces[3];
  for (Bytes& piece : pieces) deflated(zeros.data(), zeros.size(), piece);
  deflateEnd(&z);
  first = head;
  first.insert(first.end(), pieces[0].begin(), pieces[0].end());
  repeated = pieces[1];
  return pieces[1] == pieces[2];
}

// WinZip AES-256: PBKDF2-HMAC-SHA1 over a salt, 1000 rounds, giving the AES
// key, the HMAC key and a two-byte verifier; AES in counter mode with a
// little-endian counter from 1; HMAC-SHA1 over the encrypted bytes, its
// first ten bytes stored after them.
class AesWriter {
 public:
  bool Open(const std::string& password, const Bytes& salt, Bytes& verifier) {
    Bytes keys(32 + 32 + 2);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), 1000, EVP_sha1(), static_cast<int>(keys.size()),
                          keys.data()) != 1) {
      return false;
    }
    verifier.assign(keys.begin() + 64, keys.end());
    m_cipher.reset(EVP_CIPHER_CTX_new());
    m_mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!m_cipher || !m_mac) return false;
    m_macCtx.reset(EVP_MAC_CTX_new(m_mac.get()));
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    return m_macCtx && EVP_EncryptInit_ex(m_cipher.get(), EVP_aes_256_ecb(), nullptr, keys.data(), nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(m_cipher.get(), 0) == 1 &&
           EVP_MAC_init(m_macCtx.get(), keys.data() + 32, 32, params) == 1;
  }

  bool Encrypt(Bytes& data) {
    for (unsigned char& byte : data) {
      if (m_used == 16) {
        for (unsigned char& c : m_counter) {
          if (++c != 0) break;
        }
        int n = 0;
        if (EVP_EncryptUpdate(m_cipher.get(), m_stream, &n, m_counter, 16) != 1) return false;
        m_used = 0;
      }
      byte ^= m_stream[m_used++];
    }
    return EVP_MAC_update(m_macCtx.get(), data.data(), data.size()) == 1;
  }

  bool Code(Bytes& code) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (EVP_MAC_final(m_macCtx.get(), mac, &length, sizeof mac) != 1) return false;
    code.assign(mac, mac + 10);
    return true;
  }

 private:
  struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
  };
  struct MacFree {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
  };
  struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> m_cipher;
  std::unique_ptr<EVP_MAC, MacFree> m_mac;
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> m_macCtx;
  unsigned char m_counter[16] = {};
  unsigned char m_stream[16] = {};
  size_t m_used = 16;
};

// The local or central header's extra fields: ZIP64 sizes when the
// declared size needs them, then the AES field (second kind, AES-256,
// deflated).
Bytes ExtraFields(bool isZip64, uint64_t declaredBytes, uint64_t storedBytes) {
  Bytes extra;
  if (isZip64) {
    Le(extra, 0x0001, 2);
    Le(extra, 16, 2);
    Le(extra, declaredBytes, 8);
    Le(extra, storedBytes, 8);
  }
  Le(extra, 0x9901, 2);
  Le(extra, 7, 2);
  Le(extra, 2, 2);
  extra.push_back('A');
  extra.push_back('E');
  extra.push_back(3);
  Le(extra, 8, 2);
  return extra;
}

}  // namespace

bool WriteZeroEntryZip(const std::string& path, const std::string& entryName, const std::string& password,
                       uint64_t zeroMiB, uint64_t declaredBytes, const std::string& prefix) {
  Bytes first, repeated;
  if (zeroMiB == 0 || !DeflatedZeroMiB(prefix, first, repeated)) return false;
  // The stream ends with an empty final block of fixed codes.
  const Bytes finalBlock = {0x03, 0x00};
  const uint64_t deflatedBytes = first.size() + (zeroMiB - 1) * repeated.size() + finalBlock.size();
  const Bytes salt = {0x5a, 0x11, 0x9c, 0x02, 0x7e, 0x33, 0xa4, 0x10, 0x08, 0xe1, 0x6f, 0x42, 0x9d, 0x27, 0xc5, 0x70};
  const uint64_t storedBytes = salt.size() + 2 + deflatedBytes + 10;
  const bool isZip64 = declaredBytes >= kZip64Marker || storedBytes >= kZip64Marker;
  const Bytes extra = ExtraFields(isZip64, declaredBytes, storedBytes);

  auto header = [&](bool isCentral) {
    Bytes h;
    Le(h, isCentral ? 0x02014b50 : 0x04034b50, 4);
    if (isCentral) Le(h, 63, 2);  // made by
    Le(h, 51, 2);                 // needed: AES
    Le(h, 0x0001, 2);             // encrypted
    Le(h, 99, 2);                 // the AES method; the real one is in its field
    Le(h, 0, 2);                  // time
    Le(h, 0x21, 2);               // 1980-01-01
    Le(h, 0, 4);                  // no CRC in this kind
    Le(h, isZip64 ? kZip64Marker : storedBytes, 4);
    Le(h, isZip64 ? kZip64Marker : declaredBytes, 4);
    Le(h, entryName.size(), 2);
    Le(h, extra.size(), 2);
    if (isCentral) {
      Le(h, 0, 2);  // comment
      Le(h, 0, 2);  // disk
      Le(h, 0, 2);  // internal attributes
      Le(h, 0, 4);  // external attributes
      Le(h, 0, 4);  // the local header's offset
    }
    h.insert(h.end(), entryName.begin(), entryName.end());
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
  };

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto put = [&out](const Bytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const Bytes local = header(false);
  put(local);
  AesWriter aes;
  Bytes verifier;
  if (!aes.Open(password, salt, verifier)) return false;
  put(salt);
  put(verifier);
  for (uint64_t i = 0; i < zeroMiB; ++i) {
    Bytes piece = i == 0 ? first : repeated;
    if (!aes.Encrypt(piece)) return false;
    put(piece);
  }
  Bytes tail = finalBlock;
  Bytes code;
  if (!aes.Encrypt(tail) || !aes.Code(code)) return false;
  put(tail);
  put(code);

  const Bytes central = header(true);
  const uint64_t centralAt = local.size() + storedBytes;
  put(central);
  Bytes end;
  Le(end, 0x06054b50, 4);
  Le(end, 0, 2);
  Le(end, 0, 2);
  Le(end, 1, 2);
  Le(end, 1, 2);
  Le(end, central.size(), 4);
  Le(end, centralAt, 4);
  Le(end, 0, 2);
  put(end);
  out.close();
  return static_cast<bool>(out);
}

}  // namespace k7test
