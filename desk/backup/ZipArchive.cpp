#include "backup/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/UniqueFd.h"

namespace desk {

namespace {

std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

void CallProgress(zip_t*, double fraction, void* state) {
  const auto* progress = static_cast<const ZipProgress*>(state);
  if (progress && *progress) (*progress)(fraction);
}

}  // namespace

ZipResult WriteEncryptedZip(const std::string& zipPath, const std::string& entryName, const std::string& sourceFile,
                            const std::string& password, const ZipProgress& progress, std::string& error) {
  std::error_code ec;
  std::filesystem::remove(zipPath, ec);
  int code = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    error = ErrorText(code);
    return ZipResult::CannotOpen;
  }
  auto fail = [&](ZipResult result) {
    error = zip_strerror(archive);
    zip_discard(archive);
    std::filesystem::remove(zipPath, ec);
    return result;
  };
  zip_source_t* source = zip_source_file(archive, sourceFile.c_str(), 0, -1);
  if (!source) return fail(ZipResult::WriteFailed);
  const zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    return fail(ZipResult::WriteFailed);
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 5) != 0 ||
      zip_file_set_encryption(archive, entry, ZIP_EM_AES_256, password.c_str()) != 0) {
    return fail(ZipResult::WriteFailed);
  }
  if (progress) zip_register_progress_callback_with_state(archive, 0.01, CallProgress, nullptr,
                                                           const_cast<ZipProgress*>(&progress));
  // The library writes the archive under a name of its own beside the target
  // and renames it there only when every byte is written.
  if (zip_close(archive) != 0) return fail(ZipResult::WriteFailed);
  return ZipResult::Ok;
}

ZipResult ExtractEncryptedEntry(const std::string& zipPath, const std::string& entryName, const std::string& password,
                                const std::string& targetFile, uint64_t maxBytes, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) {
    error = ErrorText(code);
    return ZipResult::CannotOpen;
  }
  struct Closer {
    zip_t* archive;
    ~Closer() { zip_discard(archive); }
  } closer{archive};
  const zip_int64_t index = zip_name_locate(archive, entryName.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    error = entryName;
    return ZipResult::NoEntry;
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, entry, 0, &st) != 0) {
    error = zip_strerror(archive);
    return ZipResult::Damaged;
  }
  if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) return ZipResult::NotEncrypted;
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes) return ZipResult::TooLarge;
  zip_file_t* file = zip_fopen_index_encrypted(archive, entry, 0, password.c_str());
  if (!file) {
    const int why = zip_error_code_zip(zip_get_error(archive));
    error = zip_strerror(archive);
    return why == ZIP_ER_WRONGPASSWD || why == ZIP_ER_NOPASSWD ? ZipResult::WrongPassword : ZipResult::Damaged;
  }
  struct FileCloser {
    zip_file_t* file;
    ~FileCloser() { zip_fclose(file); }
  } fileCloser{file};

  std::error_code ec;
  ZipResult result = ZipResult::Ok;
  {
    UniqueFd out(::open(targetFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
      error = targetFile;
      return ZipResult::WriteFailed;
    }
    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    while (result == ZipResult::Ok) {
      const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
      if (n < 0) {
        error = zip_file_strerror(file);
        result = ZipResult::Damaged;
        break;
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      if (total > maxBytes || total > st.size) {
        result = ZipResult::Damaged;
        break;
      }
      const char* p = buffer.data();
      size_t left = static_cast<size_t>(n);
      while (left > 0) {
        const ssize_t w = ::write(out.Get(), p, left);
        if (w <= 0) {
          error = targetFile;
          result = ZipResult::WriteFailed;
          break;
        }
        p += w;
        left -= static_cast<size_t>(w);
      }
    }
    if (result == ZipResult::Ok && total != st.size) result = ZipResult::Damaged;
    if (result == ZipResult::Ok && ::fsync(out.Get()) != 0) result = ZipResult::WriteFailed;
  }
  if (result != ZipResult::Ok) std::filesystem::remove(targetFile, ec);
  return result;
}

}  // namespace desk
