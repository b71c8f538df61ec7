/*
 * Checks the functions that find the end of a text held in a byte buffer, count its lines, walk
 * them and copy them into strings. The cases are small buffers whose results can be worked out by
 * hand, most of them about the edges: a CR at the end, a range shorter or longer than the buffer,
 * and counts too large for 16 bits. Some functions take a number of bytes, while NextLineLength
 * takes the index of the last byte, so the same buffer needs a different argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/files/scanners.h"
#include "support/case_names.h"

namespace jotbox {
namespace {

constexpr std::uint8_t A = 'A';
constexpr std::uint8_t B = 'B';
constexpr std::uint8_t C = 'C';
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t Z = 26;  // Ctrl-Z

using Bytes = std::vector<std::uint8_t>;

// A case's name: the buffer and how much of it is scanned.
std::string RangeName(const Bytes& bytes, std::int32_t n) {
  // The count is part of the name because one buffer can appear with two ranges, as {A, CR, LF, B}
  // does with 4 and 3, and test names must be unique.
  return testing::BytesName(bytes) + "_First" + testing::NumberName(n);
}

struct LastContentCase {
  Bytes bytes;
  std::int32_t n;
  std::int32_t expected;
};

class LastContentByteTest : public ::testing::TestWithParam<LastContentCase> {};

TEST_P(LastContentByteTest, SkipsTrailingZerosAndOneFinalCtrlZ) {
  EXPECT_EQ(LastContentByte(GetParam().bytes, GetParam().n), GetParam().expected);
}

// The result is an index from 0. In {A, B, Z, 0} the zero and then the Ctrl-Z are passed over,
// which gives 1, while {A, Z, Z} loses just its last Ctrl-Z. A buffer of zeros stops at 0, but a
// lone Ctrl-Z gives -1. A zero between two letters does not end the content.
INSTANTIATE_TEST_SUITE_P(Buffers, LastContentByteTest,
                         ::testing::Values(LastContentCase{{A, B, 0, 0}, 4, 1}, LastContentCase{{A, B, Z, 0}, 4, 1},
                                           LastContentCase{{0, 0, 0, 0}, 4, 0}, LastContentCase{{Z, 0}, 2, -1},
                                           LastContentCase{{A}, 1, 0}, LastContentCase{{A, Z, Z}, 3, 1},
                                           LastContentCase{{A, B, C, 0}, 2, 1},  // only the first n bytes
                                           LastContentCase{{A, 0, B, 0}, 4, 2}),
                         [](const auto& info) { return RangeName(info.param.bytes, info.param.n); });

struct CountLinesCase {
  Bytes bytes;
  std::int32_t n;
  std::int16_t expected;
};

class CountLinesTest : public ::testing::TestWithParam<CountLinesCase> {};

TEST_P(CountLinesTest, CountsLinesEndedByCr) {
  EXPECT_EQ(CountLines(GetParam().bytes, GetParam().n), GetParam().expected);
}

// A CR ends a line and an LF alone does not, so {A, LF, B} is one line and three CRs are three.
// Content after the last CR adds one more line. With {A, CR, LF, B} and 3 the range ends at the
// LF, yet the B behind it still makes the count 2.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CountLinesTest,
    ::testing::Values(CountLinesCase{{A, CR, LF, B}, 4, 2},
                      CountLinesCase{{A, CR, LF, 0}, 3, 1},  // the CR LF closes the last line
                      CountLinesCase{{A, CR, LF}, 3, 1},     // the end of the buffer counts as zero
                      CountLinesCase{{A, CR, B}, 3, 2}, CountLinesCase{{A, LF, B}, 3, 1},
                      CountLinesCase{{A, CR, LF, B}, 3, 2},  // the byte after the range is not zero
                      CountLinesCase{{A, B}, 0, 0}, CountLinesCase{{CR}, 1, 1}, CountLinesCase{{A, CR}, 2, 1},
                      CountLinesCase{{CR, CR, CR}, 3, 3}, CountLinesCase{{A, CR, LF, B, CR, LF}, 6, 2},
                      CountLinesCase{{CR, LF, CR, LF}, 4, 2}, CountLinesCase{{A, CR, B, LF, 0}, 4, 2}),
    [](const auto& info) { return RangeName(info.param.bytes, info.param.n); });

TEST(CountLinesLimitTest, ACountPastSixteenBitsStopsAtTheLargestCount) {
  const Bytes carriage_returns(40000, CR);
  // The count is held at the 16-bit maximum; cut down to 16 bits, 40000 would turn into -25536.
  EXPECT_EQ(CountLines(carriage_returns, 40000), 32767);
  EXPECT_EQ(CountLinesUnbounded(carriage_returns, 40000), 40000);
}

TEST(CountLinesLimitTest, ARangePastTheBufferIsCountedOnlyAsFarAsTheBuffer) {
  EXPECT_EQ(CountLines(Bytes{A, CR, LF}, 100), 1);
}

TEST(NextLineLengthTest, WalksTheLinesAndThenGivesMinusOne) {
  const Bytes bytes{A, CR, LF, B};
  std::int32_t position = 0;
  // The third argument is the index of the last byte, here 3. A line with a CR moves position by
  // its length and 2, from 0 to 3. The last line has none and moves it by its length and 1, from 3
  // to 5. The call that gives -1 still moves it, from 5 to 6.
  EXPECT_EQ(NextLineLength(bytes, position, 3), 1);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(NextLineLength(bytes, position, 3), 1);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(NextLineLength(bytes, position, 3), -1);
  EXPECT_EQ(position, 6);
}

TEST(NextLineLengthTest, TakesTheByteAfterACrAsItsLineFeedWhateverItIs) {
  const Bytes bytes{A, CR, B, C};
  std::int32_t position = 0;
  // B is skipped as if it were the LF, so it belongs to neither line and the next one starts at C.
  EXPECT_EQ(NextLineLength(bytes, position, 3), 1);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(NextLineLength(bytes, position, 3), 1);  // C
}

TEST(NextLineLengthTest, LooksForACrOnlyUpToTheEnd) {
  const Bytes bytes{A, B, CR, LF};
  std::int32_t position = 0;
  // The CR at index 2 lies past the end index 1, so the line is A and B, and position moves by 2
  // and 1 to 3.
  EXPECT_EQ(NextLineLength(bytes, position, 1), 2);
  EXPECT_EQ(position, 3);
}

TEST(NextLineLengthTest, ACrAtTheEndEndsTheLine) {
  const Bytes bytes{A, CR};
  std::int32_t position = 0;
  EXPECT_EQ(NextLineLength(bytes, position, 1), 1);
  // Position can end up past the buffer, here at 3 with two bytes, because the LF is stepped over
  // without being there.
  EXPECT_EQ(position, 3);
}

TEST(CopyLinesTest, FillsElementsOfTheirLengthAndSkipsEachLineEnd) {
  const std::string text = "ab\r\n\r\ncde\r\nfg";
  const Bytes bytes(text.begin(), text.end());
  StringArray lines(1, 4);
  // The length of each element decides how many bytes it receives, so the array has to be prepared
  // with the line lengths first. After "ab" the copy steps over two bytes to index 4, finds the
  // empty line, and starts "cde" at 6.
  lines[1] = "  ";
  lines[2] = "";
  lines[3] = "   ";
  lines[4] = "keep";
  CopyLines(lines, 1, bytes, 3);
  EXPECT_EQ(lines[1], "ab");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "cde");
  EXPECT_EQ(lines[4], "keep");
}

TEST(CopyLinesTest, NeverReadsPastTheBuffer) {
  const Bytes bytes{A, B};
  StringArray lines(1, 2);
  lines[1] = "....";
  lines[2] = "..";
  CopyLines(lines, 1, bytes, 2);
  // Two bytes fill half of the first element and the rest keeps its dots. The second would start
  // past the buffer and stays as it was.
  EXPECT_EQ(lines[1], "AB..");
  EXPECT_EQ(lines[2], "..");
}

}  // namespace
}  // namespace jotbox
