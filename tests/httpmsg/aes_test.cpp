/*
 * Checks the calls of aes.h that take an HTTP answer apart and build a request head. One table of
 * raw answers goes through the four parsing calls by way of ParseAll, which gathers return codes
 * and texts for comparison. The other tests compare the request head with its exact text and hold
 * the calls to their limits: short buffers, overlong lines and null arguments.
 */
#include "aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Gbk.h"

namespace {

const std::string kOkHead = "HTTP/1.1 200 OK\r\nServer: t\r\n";

// The added line break makes the empty line that ends the head, so the first argument must bring
// the line break of its own last header.
std::string Answer(const std::string& statusAndHeaders, const std::string& body) {
  return statusAndHeaders + "\r\n" + body;
}

struct Parsed {
  int32_t status;
  std::string statusText;
  int32_t contentLen;
  int32_t dataRc;
  std::string data;
  int32_t sessionRc;
  std::string session;
};

// The calls share one buffer, and each text is copied out before the next call. A call that finds
// nothing must still write its terminator: after a 404 the buffer holds the status text, yet the
// session id is expected empty.
Parsed ParseAll(const std::string& answer) {
  std::vector<char> out(64 * 1024);
  Parsed p;
  p.status = GetStatus(answer.c_str(), out.data(), out.size());
  p.statusText = out.data();
  p.contentLen = GetContentLen(answer.c_str());
  p.dataRc = GetData(answer.c_str(), out.data(), out.size());
  p.data = out.data();
  p.sessionRc = GetSessionIdFromCookie(answer.c_str(), out.data(), out.size());
  p.session = out.data();
  return p;
}

struct AnswerCase {
  const char* name;
  std::string answer;
  int32_t status;
  std::string statusText;
  int32_t contentLen;
  // A byte count on success and 1 in the rows that fail, so 1 alone settles nothing: the one-byte
  // body "x" gives 1 too, and the text in data tells them apart.
  int32_t dataRc;
  std::string data;
  // Length of the id, or -1 where none is found. An empty id counts as found: "JSESSIONID=;" gives
  // 0.
  int32_t sessionRc;
  std::string session;
};

// Expected as GBK bytes, the encoding in which the call returns this message.
const std::string kNoData = base::text::Gbk("没有收到数据！");
const std::string k26 = "abcdefghijklmnopqrstuvwxyz";

// For chunked answers contentLen is the size of the first chunk only, while GetData joins the
// chunks: 3 and 2 bytes give 3 and 5. At most four hex digits count, so "1a2b3" reads as 0x1A2B,
// and GetData still returns the three bytes that are there.
const AnswerCase kAnswers[] = {
    {"ContentLengthAnswerGivesWholeBody",
     Answer(kOkHead + "Content-Length: 25\r\nSet-Cookie: JSESSIONID=AB12; Path=/\r\n", "0123456789012345678901234"), 0,
     "", 25, 25, "0123456789012345678901234", 4, "AB12"},
    {"ChunkedAnswerGivesFirstChunkSizeAndData", Answer(kOkHead, "1a\r\n" + k26), 0, "", 26, 26, k26, -1, ""},
    {"ChunkedAnswerDropsEverySizeLine", Answer(kOkHead, "3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n\r\n"), 0, "", 3, 5, "abcde",
     -1, ""},
    {"ChunkSizeReadsAtMostFourDigits", Answer(kOkHead, "1a2b3\r\nxyz"), 0, "", 0x1A2B, 3, "xyz", -1, ""},
    {"ChunkSizeThatIsNotHexIsItsOwnCode", Answer(kOkHead, "zz\r\nxyz"), 0, "", AES_ERR_CHUNK_SIZE, 1, "", -1, ""},
    {"NotFoundAnswerFails", Answer("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n", "abc"), 1, " 404 Not Found", -1,
     1, " 404 Not Found", -1, ""},
    {"BodyQuotingSuccessDoesNotMakeAnErrorSucceed",
     Answer("HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n", "200 OK\r\nxx"), 1, " 404 Not Found", -1, 1,
     " 404 Not Found", -1, ""},
    {"EmptyAnswerSaysNoData", "", 1, kNoData, -1, 1, kNoData, -1, ""},
    {"OneByteAnswerFails", "H", 1, "", -1, 1, "", -1, ""},
    {"HeadWithoutEndHasNoBody", kOkHead, 0, "", -2, 1, "", -1, ""},
    {"NothingAfterHeadIsAnEmptyBody", Answer(kOkHead, ""), 0, "", AES_ERR_CHUNK_SIZE, 0, "", -1, ""},
    {"ContentLengthBodyWithoutLineBreakIsKept", Answer(kOkHead + "Content-Length: 5\r\n", "hello"), 0, "", 5, 5,
     "hello", -1, ""},
    {"ChunkSizeLineWithoutBreakFails", Answer(kOkHead, "1a"), 0, "", 26, 1, "", -1, ""},
    {"CookieWithoutSemicolonHasNoId", Answer(kOkHead + "Set-Cookie: JSESSIONID=AB12\r\nContent-Length: 0\r\n", ""), 0,
     "", 0, 0, "", -1, ""},
    {"EmptyIdIsFound", Answer(kOkHead + "Set-Cookie: JSESSIONID=;\r\nContent-Length: 0\r\n", ""), 0, "", 0, 0, "", 0,
     ""},
    {"ContentLengthInBodyIsNotAHeader", Answer(kOkHead, "9\r\nContent-L\r\n0\r\n\r\nContent-Length: 4\r\n"), 0, "", 9,
     9, "Content-L", -1, ""},
    {"StatusTextAfterSuccessIsKept", Answer("HTTP/1.1 200 OK extra\r\nContent-Length: 1\r\n", "x"), 0, " extra", 1, 1,
     "x", -1, ""},
};

TEST(AesExports, AnswersAreTakenApartAsHttpDelivers) {
  for (const AnswerCase& row : kAnswers) {
    SCOPED_TRACE(row.name);
    Parsed p = ParseAll(row.answer);
    EXPECT_EQ(p.status, row.status);
    EXPECT_EQ(p.statusText, row.statusText);
    EXPECT_EQ(p.contentLen, row.contentLen);
    EXPECT_EQ(p.dataRc, row.dataRc);
    EXPECT_EQ(p.data, row.data);
    EXPECT_EQ(p.sessionRc, row.sessionRc);
    EXPECT_EQ(p.session, row.session);
  }
}

TEST(AesExports, HeadHasTwelveLinesAndEndsWithEmptyLine) {
  char out[2048];
  int32_t n = GetHttpHead("tax.example", 7001, "/kj", 42, "", out, sizeof out);
  const std::string expected =
      "POST http://tax.example:7001/kj HTTP/1.1\r\n"
      "Accept: */*\r\n"
      "Accept-Language: zh-cn\r\n"
      "Referer: http://tax.example\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "Accept-Encoding: gzip, deflate\r\n"
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)\r\n"
      "Host: tax.example\r\n"
      "Content-Length: 42\r\n"
      "Connection: Keep-Alive\r\n"
      "Cookie:\r\n"
      "Cache-Control: no-cache\r\n"
      "\r\n";
  EXPECT_EQ(std::string(out), expected);
  // The count leaves out the terminator; the 42 is only announced, no body is appended.
  EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
}

TEST(AesExports, HeadCarriesCookieWithoutBlank) {
  char out[2048];
  ASSERT_GT(GetHttpHead("h", 80, "/px/kj", 0, "JSESSIONID=AB12", out, sizeof out), 0);
  EXPECT_NE(std::string(out).find("\r\nCookie:JSESSIONID=AB12\r\n"), std::string::npos);
}

TEST(AesExports, HeadLineOfThousandBytesIsRefused) {
  // Starts as "x" so the empty text at the end shows that the refusal cleared it.
  char out[4096] = "x";
  // The request line has 12 bytes before the host, so 990 letters already take it past 1000. The
  // whole head would fit the buffer, hence the refusal comes from the line.
  std::string host(990, 'h');
  EXPECT_EQ(GetHttpHead(host.c_str(), 80, "/kj", 0, "", out, sizeof out), AES_ERR_BAD_ARGUMENT);
  EXPECT_STREQ(out, "");
}

// An output buffer one byte short must be refused without a byte written past
// it; one of exactly the needed size works.
TEST(AesExports, ResultLargerThanBufferIsAnErrorNotAnOverrun) {
  const std::string body(300, 'b');
  const std::string answer = Answer(kOkHead + "Content-Length: 300\r\nSet-Cookie: JSESSIONID=ABCDEF;\r\n", body);
  struct Call {
    const char* name;
    size_t needed;
    int32_t (*call)(const char*, char*, size_t);
  };
  const Call calls[] = {
      {"GetData", body.size() + 1, GetData},
      {"GetSessionIdFromCookie", 7, GetSessionIdFromCookie},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    // Eight bytes more than needed, filled with a marker. With the id's 7 the call is told 6, and
    // bytes 6 to 14 must keep their marker.
    std::vector<char> buf(c.needed + 8, '#');
    EXPECT_EQ(c.call(answer.c_str(), buf.data(), c.needed - 1), AES_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(buf[0], '\0');
    for (size_t i = c.needed - 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;
    EXPECT_GE(c.call(answer.c_str(), buf.data(), c.needed), 0);
  }

  char head[100];
  EXPECT_EQ(GetHttpHead("h", 1, "/", 1, "", head, sizeof head), AES_ERR_BUFFER_TOO_SMALL);
  char status[3];
  EXPECT_EQ(GetStatus("HTTP/1.1 404 Not Found\r\n", status, sizeof status), AES_ERR_BUFFER_TOO_SMALL);
}

TEST(AesExports, NullArgumentsAreRefused) {
  char out[16];
  EXPECT_EQ(GetStatus(nullptr, out, sizeof out), AES_ERR_BAD_ARGUMENT);
  EXPECT_EQ(GetData("x", nullptr, 16), AES_ERR_BAD_ARGUMENT);
  // A size of 0 leaves no room even for the terminator and is refused like a null pointer.
  EXPECT_EQ(GetSessionIdFromCookie("x", out, 0), AES_ERR_BAD_ARGUMENT);
  EXPECT_EQ(GetContentLen(nullptr), AES_ERR_BAD_ARGUMENT);
  EXPECT_EQ(GetHttpHead(nullptr, 1, "/", 0, "", out, sizeof out), AES_ERR_BAD_ARGUMENT);
}

TEST(AesExports, TestAnswersOne) { EXPECT_EQ(test(), 1); }

}  // namespace
