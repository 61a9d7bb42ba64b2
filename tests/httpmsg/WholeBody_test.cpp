/*
 * Feeds whole and cut HTTP answers to ReadWholeBody and checks the state it returns together with
 * the body it hands back. The rows cover chunked and Content-Length bodies, some whole, some cut
 * short, some malformed. Only a Complete answer yields a body; the other states must leave it
 * empty.
 */
#include "HttpCodec.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using httpmsg::BodyState;

const std::string kHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// The blank after 7 is part of the header as sent, and the length must still read as 7.
const std::string kLengthHead = "HTTP/1.1 200 OK\r\nContent-Length: 7 \r\n\r\n";

struct BodyCase {
  const char* name;
  std::string answer;
  BodyState state;
  std::string body;
};

void PrintTo(const BodyCase& row, std::ostream* out) { *out << row.name; }

class WholeBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(WholeBodyTest, AnswerIsWholeOnlyAtItsLastChunkOrLength) {
  // Starts non-empty so that a call which left the body untouched on Incomplete, Malformed or
  // NoHead would fail.
  std::string body = "stale";
  EXPECT_EQ(httpmsg::ReadWholeBody(GetParam().answer, body), GetParam().state);
  EXPECT_EQ(body, GetParam().body);
}

// Chunk sizes are hexadecimal: 1A announces 26 letters, and 0a announces ten bytes of which three
// arrive. After size 2 the line break must follow "ab", so the c found there makes the answer
// malformed.
INSTANTIATE_TEST_SUITE_P(
    Answers, WholeBodyTest,
    testing::Values(
        BodyCase{"EveryChunkIsJoined", kHead + "3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n\r\n", BodyState::Complete, "abcde"},
        BodyCase{"FirstChunkAloneIsNotTheAnswer", kHead + "3\r\nabc\r\n2\r\nde\r\n", BodyState::Incomplete, ""},
        BodyCase{"CutInsideAChunkIsIncomplete", kHead + "3\r\nabc\r\n0a\r\nfgh", BodyState::Incomplete, ""},
        BodyCase{"CutInsideASizeLineIsIncomplete", kHead + "3\r\nabc\r\n1", BodyState::Incomplete, ""},
        BodyCase{"LastChunkWaitsForTheEmptyLine", kHead + "3\r\nabc\r\n0\r\n", BodyState::Incomplete, ""},
        BodyCase{"TrailerLinesEndAtTheEmptyLine", kHead + "1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-T: 1\r\n\r\n",
                 BodyState::Complete, "abcdefghijklmnopqrstuvwxyz"},
        BodyCase{"SizeLineThatIsNotHexIsMalformed", kHead + "zz\r\nabc\r\n0\r\n\r\n", BodyState::Malformed, ""},
        BodyCase{"ChunkLongerThanItsSizeIsMalformed", kHead + "2\r\nabc\r\n0\r\n\r\n", BodyState::Malformed, ""},
        BodyCase{"ContentLengthBodyIsWholeAtItsLength", kLengthHead + "abcdefg", BodyState::Complete, "abcdefg"},
        BodyCase{"ContentLengthBodyShortOfItsLengthIsIncomplete", kLengthHead + "abcd", BodyState::Incomplete, ""},
        BodyCase{"ContentLengthThatIsNoNumberIsMalformed", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nabc",
                 BodyState::Malformed, ""},
        BodyCase{"HeadNotYetEndedHasNoBody", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n", BodyState::NoHead, ""}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

}  // namespace
