#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k7sim {

// Reads a request's fields in order; any read past the end marks it bad.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
  std::string Take(size_t n) {
    if (!m_ok || m_bytes.size() - m_pos < n) {
      m_ok = false;
      return {};
    }
    std::string out(m_bytes.substr(m_pos, n));
    m_pos += n;
    return out;
  }
  uint64_t Num(size_t n) {
    uint64_t v = 0;
    for (char c : Take(n)) v = v << 8 | static_cast<uint8_t>(c);
    return v;
  }
  size_t Left() const { return m_bytes.size() - m_pos; }
  size_t Pos() const { return m_pos; }
  bool Ok() const { return m_ok; }

 private:
  std::string_view m_bytes;
  size_t m_pos = 0;
  bool m_ok = true;
};

// A big-endian number of `bytes` bytes.
inline std::string Be(uint64_t value, size_t bytes) {
  std::string out(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) out[bytes - 1 - i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// Packed BCD of a text of decimal digits, two to a byte.
inline std::string Bcd(std::string_view digits) {
  std::string out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>((digits[i] - '0') << 4 | (digits[i + 1] - '0'));
  }
  return out;
}

// The value of big-endian bytes.
inline uint64_t Number(std::string_view bytes) {
  uint64_t v = 0;
  for (char c : bytes) v = v << 8 | static_cast<uint8_t>(c);
  return v;
}

}  // namespace k7sim
