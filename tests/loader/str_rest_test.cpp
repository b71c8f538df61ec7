/*
 * Tests SplitBuffer without a file: a text is packed into 16-bit words and split into a string
 * array, with the result in the error state and the screen cleared on the way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "loader/str_rest.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::TestHost;

// The bytes of a text in a word buffer, zero-filled to a whole word.
std::vector<std::uint16_t> WordsOf(const std::string& bytes) {
  // Rounds up to whole words: 3 bytes take 2 words, and the spare byte stays zero.
  std::vector<std::uint16_t> words((bytes.size() + 1) / 2, 0);
  if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

class SplitBufferTest : public ::testing::Test {
 protected:
  TestHost host;
  Console console{host};
  FileErrorState errors;
};

TEST_F(SplitBufferTest, FillsTheArrayFromItsLowerBound) {
  StringArray lines(0, 2);
  // An old error number, which a successful split has to set back to 0.
  errors.SetFileError(62);
  SplitBuffer(console, errors, lines, WordsOf("one\r\ntwo\r\n"));
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
}

TEST_F(SplitBufferTest, ABufferWithoutTextLeavesTheArrayAsItWas) {
  // The lengths are given because a string made from the literal alone would stop at the first
  // zero.
  for (const std::string& text : {std::string(4, '\0'), std::string("\x1A\0", 2), std::string()}) {
    StringArray lines(1, 1);
    lines[1] = "kept";
    console.PrintAt("x", 3, 3, 7);
    SplitBuffer(console, errors, lines, WordsOf(text));
    EXPECT_EQ(lines[1], "kept");
    EXPECT_EQ(errors.FileErrorNumber(), 0);
    EXPECT_EQ(console.CellAt(3, 3).character, ' ');
  }
}

TEST_F(SplitBufferTest, AnArrayWithoutElementsIsTooSmall) {
  StringArray lines(1, 0);
  SplitBuffer(console, errors, lines, WordsOf("A"));
  EXPECT_EQ(errors.FileErrorNumber(), 100);
}

TEST_F(SplitBufferTest, LineBytesAreCopiedAsTheyAre) {
  std::string text;
  // CR would end the line and zero the text. Ctrl-Z and the line feed stay in: inside a line they
  // are ordinary bytes.
  for (int b = 0; b < 256; ++b) {
    if (b != 13 && b != 0) text += static_cast<char>(b);
  }
  StringArray lines(1, 1);
  SplitBuffer(console, errors, lines, WordsOf(text + "\r\n"));
  EXPECT_EQ(lines[1], text);
}

}  // namespace
}  // namespace jotbox
