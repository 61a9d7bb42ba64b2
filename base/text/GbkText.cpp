/*
 * Cuts GBK text on character boundaries and checks imported files. The cutting functions take the
 * head off S in place, so a caller can repeat the call until S is empty. The file reader passes
 * the whole content through the fault check before it reports success.
 */
#include "text/GbkText.h"

#include <algorithm>
#include <fstream>

#include "text/Gbk.h"

namespace base::text {
namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Width in bytes of the character that starts at `i`.
size_t CharWidth(std::string_view s, size_t i) {
  // A lead byte without a valid trail byte counts as one byte, so a walk over damaged text still
  // advances and never passes the end.
  if (IsGbkLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
      IsGbkTrail(static_cast<unsigned char>(s[i + 1]))) {
    return 2;
  }
  return 1;
}

// The largest character boundary of `s` at or before `count`.
size_t BoundaryAtOrBefore(std::string_view s, size_t count) {
  // The walk starts at the front because a trail byte may also lie in the lead range, so the bytes
  // around a cut cannot tell where a character starts. In 41 B0 A1 42 the boundaries are 0, 1, 3
  // and 4, so count 2 gives 1.
  size_t i = 0;
  while (i < s.size()) {
    size_t next = i + CharWidth(s, i);
    if (next > count) break;
    i = next;
  }
  return i;
}

}  // namespace

bool IsWholeDBCS(std::string_view Text) {
  // A lead byte at the very end starts a character that the next byte would
  // finish, so a cut there splits it.
  size_t i = 0;
  while (i < Text.size()) {
    // CharWidth gives such a byte width 1, so without this test the loop would call the text
    // whole.
    if (i + 1 == Text.size() && IsGbkLead(static_cast<unsigned char>(Text[i]))) return false;
    i += CharWidth(Text, i);
  }
  return true;
}

void TakeHeadDBCS(int Count, std::string& S, std::string& Head) {
  // A Count of zero or less gives an empty Head and leaves S as it was.
  const size_t count = Count > 0 ? static_cast<size_t>(Count) : 0;
  size_t cut = count >= S.size() ? S.size() : count;
  // A cut through a character takes its second byte along.
  if (cut < S.size() && BoundaryAtOrBefore(S, cut) != cut) cut = std::min(cut + 1, S.size());
  Head = S.substr(0, cut);
  S.erase(0, cut);
}

void TakeHeadWithin(int Count, std::string& S, std::string& Head) {
  const size_t count = Count > 0 ? static_cast<size_t>(Count) : 0;
  const size_t cut = count >= S.size() ? S.size() : BoundaryAtOrBefore(S, count);
  Head = S.substr(0, cut);
  S.erase(0, cut);
}

void TakeHeadDBCS2(std::string& S, int Count, std::string& Head) { TakeHeadDBCS(Count, S, Head); }

std::string GbkTextFault(std::string_view bytes) {
  // This test has to come first: EF BB is itself a valid GBK pair, so the walk below could step
  // over the mark.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return base::text::Gbk("文件是UTF-8编码（带字节顺序标记），不是GBK文本，请另存为ANSI/GBK编码后再导入！");
  size_t line = 1;
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A line feed is below the trail range, so it is never half of a character and the line count
    // holds.
    if (c == '\n') ++line;
    if (c != 0 && c < 0x80) {
      ++i;
      continue;
    }
    if (IsGbkLead(c) && i + 1 < bytes.size() && IsGbkTrail(static_cast<unsigned char>(bytes[i + 1]))) {
      i += 2;
      continue;
    }
    return base::text::Gbk("第" + std::to_string(line) + "行不是有效的GBK文本，请确认文件为ANSI/GBK编码后再导入！");
  }
  return {};
}

bool ReadGbkTextFile(const std::string& path, std::string& bytes, std::string& faultGbk) {
  const std::string name = base::text::Gbk("文件“" + path + "”");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    faultGbk = name + base::text::Gbk("无法打开！");
    return false;
  }
  // One byte beyond the limit is asked for, so a file of exactly the limit passes and a longer one
  // shows itself without its size being queried.
  bytes.assign(kMaxTextImportBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kMaxTextImportBytes) {
    // Refusals after the read leave bytes empty; a failed open leaves it untouched.
    bytes.clear();
    faultGbk = name + base::text::Gbk("超过" + std::to_string(kMaxTextImportBytes >> 20) + "MB，不能导入！");
    return false;
  }
  const std::string fault = GbkTextFault(bytes);
  if (!fault.empty()) {
    bytes.clear();
    faultGbk = name + fault;
    return false;
  }
  return true;
}

}  // namespace base::text
