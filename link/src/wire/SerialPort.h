#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <termios.h>

namespace k7wire {

// One open serial line in raw mode at 57600 8N1 without flow control, opened
// exclusively. The destructor drops the exclusive claim, restores the line
// settings it found and closes the descriptor.
class SerialPort {
 public:
  // Opens and configures `device`; nullptr when it cannot be opened or set up.
  static std::unique_ptr<SerialPort> Open(const std::string& device);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Writes every byte within `totalMs`; false on failure or time-out.
  bool Write(const uint8_t* bytes, size_t count, int totalMs);

  // Appends to `into` what arrives, at most `maxBytes`, until `isComplete`
  // says `into` as it stands forms a whole answer, the line stays silent for
  // `intervalMs` after a byte, or `totalMs` passes. Answers the bytes read
  // (0 when the line stayed silent) or -1 when the read failed.
  long Read(std::string& into, size_t maxBytes, int intervalMs, int totalMs,
            const std::function<bool(std::string_view)>& isComplete);

  int Fd() const { return m_fd; }

 private:
  explicit SerialPort(int fd) : m_fd(fd) {}
  int m_fd = -1;
  bool m_haveSaved = false;
  termios m_saved{};
};

}  // namespace k7wire
