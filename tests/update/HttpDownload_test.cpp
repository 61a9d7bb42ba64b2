// The update download against a server that answers whatever bytes the test
// gives it: sizes that wrap, signs, endless trickles, chunks larger than the
// limit. Each download must fail as a download (no exception), hold little
// memory and leave neither a file nor a descriptor behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "RawHttpServer.h"
#include "TempDir.h"
#include "update/HttpDownload.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;

constexpr char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

// Offers `bytes` zero bytes after `prefix`, as fast as the client takes them.
k7test::RawHttpServer::Script Offer(std::string prefix, uint64_t bytes) {
  return [prefix = std::move(prefix), bytes](k7test::RawHttpServer& s) {
    if (!s.Send(prefix)) return;
    const std::string block(64 * 1024, '\0');
    for (uint64_t sent = 0; sent < bytes; sent += block.size()) {
      if (!s.Send(block.substr(0, static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - sent))))) return;
    }
  };
}

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  std::string Target() const { return m_dir.File("code.rar"); }
  // Nothing of the download is left in the folder.
  bool NothingLeft() const { return fs::is_empty(m_dir.Path()); }

  k7test::TempDir m_dir;
};

struct DamagedAnswer {
  const char* name;
  std::string bytes;        // what follows the request
  uint64_t zerosAfter = 0;  // zero bytes offered after them
};

TEST_F(HttpDownloadTest, DamagedChunkSizesFailTheDownloadWithoutAnExceptionAndLeaveNothing) {
  const std::string head = kChunkedHead;
  const DamagedAnswer cases[] = {
      // size + 2 wraps to 1: the old reader compared far past its buffer
      {"wrapping size", head + "FFFFFFFFFFFFFFFF\r\nabc"},
      {"negative size", head + "-1\r\nabc"},
      {"size line of 20 digits", head + "FFFFFFFFFFFFFFFFFFFF\r\nabc"},
      {"plus sign", head + "+10\r\n0123456789abcdef\r\n0\r\n\r\n"},
      {"hex prefix", head + "0x10\r\n0123456789abcdef\r\n0\r\n\r\n"},
      {"blank before the size", head + " 10\r\n0123456789abcdef\r\n0\r\n\r\n"},
      {"empty size line", head + "\r\n0\r\n\r\n"},
      {"size line without an end", head + std::string(1000, '0')},
      {"chunk longer than its size", head + "4\r\nabcdef\r\n0\r\n\r\n"},
      {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc"},
      {"length of 30 digits", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999999999999999\r\n\r\nabc"},
      // 400 MiB announced, offered as fast as the client takes them
      {"chunk of 400 MiB", head + "19000000\r\n", 400 * kMiB},
  };
  for (const DamagedAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t descriptors = OpenDescriptors();
    k7test::RawHttpServer server(Offer(c.bytes, c.zerosAfter));
    ASSERT_TRUE(server.IsUp());
    bool isOk = true;
    EXPECT_NO_THROW(isOk = desk::DownloadFile(server.Url(), Target(), nullptr));
    EXPECT_FALSE(isOk);
    server.Join();
    EXPECT_TRUE(NothingLeft());
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // The client stopped at the size line: what it took is what the
    // sockets' buffers hold, not the chunk.
    EXPECT_LT(server.Sent(), c.bytes.size() + 64 * kMiB);
  }
}

TEST_F(HttpDownloadTest, ChunkAboveTheLimitIsRefusedAtItsSizeLineHoldingOneBuffer) {
  k7test::RawHttpServer server(Offer(std::string(kChunkedHead) + "19000000\r\n", 400 * kMiB));
  desk::DownloadReport report;
  EXPECT_FALSE(desk::DownloadFile(server.Url(), Target(), nullptr, desk::DownloadLimits{}, report));
  server.Join();
  EXPECT_EQ(report.failure, desk::DownloadFailure::TooLarge);
  EXPECT_EQ(report.bodyBytes, 0u);
  EXPECT_LE(report.largestBufferBytes, size_t{64} << 10);
  EXPECT_TRUE(NothingLeft());
}

struct OversizedBody {
  const char* name;
  std::string head;
  uint64_t zeros;
};

// A limit of 1 MiB against 3 MiB sent in each framing: the body is counted as
// it arrives and stopped at the limit, and never more than a read's buffer
// of it is held.
TEST_F(HttpDownloadTest, EveryFramingIsCountedAgainstTheLimitAsItArrives) {
  std::string chunks;
  for (int i = 0; i < 48; ++i) chunks += "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
  const OversizedBody cases[] = {
      {"chunks of 64 KiB", std::string(kChunkedHead) + chunks + "0\r\n\r\n", 0},
      {"to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 3 * kMiB},
      {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n", 3 * kMiB},
  };
  desk::DownloadLimits limits;
  limits.maxBytes = kMiB;
  for (const OversizedBody& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::RawHttpServer server(Offer(c.head, c.zeros));
    desk::DownloadReport report;
    uint64_t largestProgress = 0;
    EXPECT_FALSE(desk::DownloadFile(
        server.Url(), Target(), [&](uint64_t received) { largestProgress = received; }, limits, report));
    server.Join();
    EXPECT_EQ(report.failure, desk::DownloadFailure::TooLarge);
    EXPECT_LE(report.bodyBytes, kMiB);
    EXPECT_EQ(largestProgress, report.bodyBytes);
    EXPECT_LE(report.largestBufferBytes, size_t{64} << 10);
    EXPECT_TRUE(NothingLeft());
  }
}

// The chunk's bytes reach the file as they come: a chunk of 4 MiB cut after
// half of it has shown its progress, and its file is gone.
TEST_F(HttpDownloadTest, ChunkIsWrittenThroughAsItComesAndACutOneLeavesNothing) {
  k7test::RawHttpServer server(Offer(std::string(kChunkedHead) + "400000\r\n", 2 * kMiB));
  uint64_t largestProgress = 0;
  EXPECT_FALSE(desk::DownloadFile(server.Url(), Target(), [&](uint64_t received) { largestProgress = received; }));
  server.Join();
  EXPECT_EQ(largestProgress, 2 * kMiB);
  EXPECT_TRUE(NothingLeft());
}

// A byte every 20 ms never lets the idle time run out; the whole download's
// time does.
TEST_F(HttpDownloadTest, ServerThatTricklesForeverIsStoppedByTheDownloadsTime) {
  k7test::RawHttpServer server([](k7test::RawHttpServer& s) {
    if (!s.Send(std::string(kChunkedHead) + "100000\r\n")) return;
    // Bounded all the same: at most ten minutes, ended by the client first.
    for (int i = 0; i < 30000 && !s.ClientGone(20); ++i) {
      if (!s.Send("t")) return;
    }
  });
  desk::DownloadLimits limits;
  limits.totalMs = 1500;
  desk::DownloadReport report;
  EXPECT_FALSE(desk::DownloadFile(server.Url(), Target(), nullptr, limits, report));
  server.Join();
  EXPECT_EQ(report.failure, desk::DownloadFailure::Late);
  EXPECT_LT(report.bodyBytes, uint64_t{0x100000});
  EXPECT_TRUE(NothingLeft());
}

struct GoodAnswer {
  const char* name;
  std::string bytes;
};

// What HTTP allows in a chunked or measured body still downloads.
TEST_F(HttpDownloadTest, LawfulFramingsDownloadWhole) {
  const GoodAnswer cases[] = {
      {"extensions and leading zeros",
       std::string(kChunkedHead) + "0004;name=value\r\nabcd\r\n00002 ;x\r\nef\r\n0\r\nTrailer: x\r\n\r\n"},
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef"},
      {"to the close", "HTTP/1.1 200 OK\r\n\r\nabcdef"},
  };
  for (const GoodAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::RawHttpServer server(Offer(c.bytes, 0));
    EXPECT_TRUE(desk::DownloadFile(server.Url(), Target(), nullptr));
    server.Join();
    std::string got;
    {
      std::ifstream in(Target(), std::ios::binary);
      got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(got, "abcdef");
    EXPECT_EQ(fs::exists(Target() + ".download"), false);
    fs::remove(Target());
  }
}

}  // namespace
