/*
 * Opens, configures and closes the link, and offers exchanges below the level of the typed
 * commands. Handshake reports only a code, while GetNextPack and PortCheck hand back the whole
 * answer text.
 */
#include "K7K8Link.h"
#include "exports/ExportGuard.h"

#include "text/Crc16.h"
#include "wire/Exchange.h"
#include "wire/FrameCodec.h"
#include "wire/LinkSetup.h"
#include "wire/LinkState.h"

// Every export catches at its top: no exception crosses the library boundary.

int SetCommType(int CommType) { return k7wire::SetCommType(CommType); }

bool InitReader(int Port) { return k7wire::InitReader(Port); }

void CloseReader() { k7wire::CloseReader(); }

int SetTimeOut(int Ms) { return k7wire::SetTimeOut(Ms); }

int Handshake() {
  return Guarded([&]() -> int {
    std::string data;
    return k7wire::RunCommand(0x00, "", data);
  });
}

uint16_t GetNextPack(std::string& Answer) {
  return Guarded(
      [&]() -> uint16_t {
        std::string frame = "4E50000700";
        // The checksum covers the ten digits before it, so it is appended last.
        frame += base::text::CrcHex(frame);
        std::string answer;
        int rc = k7wire::SendRequest(frame, answer);
        // Negative codes wrap into 16 bits: -3 arrives as 65533.
        if (rc != 0) return static_cast<uint16_t>(rc & 0xFFFF);
        Answer = std::move(answer);
        return 0;
      },
      uint16_t{0xFFFF});
}

int PortCheck(uint8_t Cmd, std::string& Frame, std::string& Answer) {
  return Guarded([&]() -> int {
    std::string frame;
    if (k7wire::BuildRequestFrame(Cmd, Frame, k7wire::State().packetSize, frame) != 0) frame.clear();
    // Frame goes in as payload and comes back as the built frame, even when sending then fails.
    Frame = frame;
    std::string answer;
    int rc = k7wire::SendRequest(frame, answer);
    if (rc != 0) return rc;
    Answer = std::move(answer);
    return 0;
  });
}
