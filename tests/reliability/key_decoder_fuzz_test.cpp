// Arbitrary bytes from the terminal, cut into arbitrary reads at arbitrary
// times: the decoder never fails, gives only key events of the two forms the
// screens know, and holds nothing once the escape timeout has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/key_decoder.h"
#include "host/terminal_capabilities.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;

constexpr int kCases = 3000;
constexpr std::size_t kLongestInput = 300;

// Bytes that make up key sequences come often, so that many inputs are
// nearly sequences.
constexpr std::string_view kSequenceBytes = "\x1b\x1b\x1b[[[OOO0123456789;;~~ABCDFHPQRSZ5c~Cr";

std::string RandomInput(std::mt19937& random) {
  std::string bytes(random() % kLongestInput, '\0');
  for (char& b : bytes) {
    switch (random() % 4) {
      case 0: b = kSequenceBytes[random() % kSequenceBytes.size()]; break;
      case 1:
        b = static_cast<char>(0xC0 + random() % 0x30);  // UTF-8 lead bytes, some invalid
        break;
      case 2:
        b = static_cast<char>(0x80 + random() % 0x40);  // continuation bytes
        break;
      default: b = static_cast<char>(random()); break;
    }
  }
  return bytes;
}

std::vector<KeyString> TerminalKeys(const char* type) {
  std::string problem;
  const std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(type, -1, problem);
  return capabilities ? capabilities->key_strings : std::vector<KeyString>{};
}

// The scan codes of the keys the program knows; a PC keyboard also gives
// Ctrl-@ as character 0 with scan code 3, and so does the decoder for a NUL
// byte.
std::set<std::uint8_t> AllowedScanCodes() {
  return {
      3,           scan::kShiftTab, scan::kAltR,   scan::kAltC,   scan::kF1,       scan::kF2,        scan::kF3,
      scan::kF4,   scan::kHome,     scan::kUp,     scan::kPageUp, scan::kLeft,     scan::kRight,     scan::kEnd,
      scan::kDown, scan::kPageDown, scan::kInsert, scan::kDelete, scan::kCtrlLeft, scan::kCtrlRight, scan::kCtrlEnd};
}

struct DecoderCase {
  const char* terminal;  // whose terminfo keys come first; null: the standard forms only
  unsigned seed;
};

void PrintTo(const DecoderCase& c, std::ostream* out) { *out << (c.terminal ? c.terminal : "standard"); }

class KeyDecoderFuzzTest : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(KeyDecoderFuzzTest, ArbitraryBytesGiveOnlyKeysOfTheTable) {
  const DecoderCase& param = GetParam();
  const std::vector<KeyString> terminal_keys = param.terminal ? TerminalKeys(param.terminal) : std::vector<KeyString>{};
  if (param.terminal && terminal_keys.empty()) GTEST_SKIP() << "no terminfo entry for " << param.terminal;
  const std::set<std::uint8_t> allowed = AllowedScanCodes();
  std::mt19937 random(param.seed);
  for (int n = 0; n < kCases; ++n) {
    KeyDecoder decoder(terminal_keys);
    const std::string input = RandomInput(random);
    SCOPED_TRACE("case " + std::to_string(n) + " of seed " + std::to_string(param.seed));
    std::vector<KeyEvent> events;
    MonoTime now = 1s;
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t length = std::min<std::size_t>(1 + random() % 8, input.size() - at);
      for (const KeyEvent& e : decoder.Feed(std::string_view(input).substr(at, length), now)) events.push_back(e);
      at += length;
      now += std::chrono::milliseconds(random() % 40);
      if (random() % 3 == 0) {
        for (const KeyEvent& e : decoder.Expire(now)) events.push_back(e);
      }
    }
    for (const KeyEvent& e : decoder.Expire(decoder.Deadline().value_or(now))) events.push_back(e);
    EXPECT_FALSE(decoder.Deadline().has_value()) << "bytes still held after the timeout";
    for (const KeyEvent& event : events) {
      if (IsMouseEvent(event)) {
        // A mouse event names a cell of the screen and nothing else.
        ASSERT_TRUE(event.row >= 1 && event.row <= kRows && event.column >= 1 && event.column <= kColumns);
        ASSERT_EQ(event.character_code | event.scan_code, 0);
      } else if (event.character_code != 0) {
        ASSERT_EQ(event.scan_code, 0) << "character " << int{event.character_code};
      } else {
        ASSERT_TRUE(allowed.contains(event.scan_code)) << "scan code " << int{event.scan_code};
      }
    }
  }
}

// Typed letters with terminal replies among them, cut into reads that come
// closer together than the lone-ESC wait: exactly the letters arrive.
std::string RandomReply(std::mt19937& random) {
  const auto filler = [&random](std::size_t length, char from, char to) {
    std::string text(length, ' ');
    for (char& c : text)
      c = static_cast<char>(from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1)));
    return text;
  };
  switch (random() % 6) {
    case 0: return "\x1b]" + filler(random() % 3000, ' ', '~') + (random() % 2 ? "\x07" : "\x1b\\");
    case 1: return "\x1bP" + filler(random() % 100, ' ', '~') + "\x1b\\";
    case 2: return std::string("\x1b") + "_^X"[random() % 3] + filler(random() % 100, ' ', '~') + "\x1b\\";
    case 3: return "\x1b[M" + filler(3, ' ', '\x7f');
    // A reply of the terminal opens with a private marker (a key's sequence
    // never does), or is a cursor report.
    case 4:
      if (random() % 4 == 0)
        return "\x1b[" + std::to_string(random() % 100) + ";" + std::to_string(random() % 300) + "R";
      return "\x1b[" + filler(1, '=', '?') + filler(random() % 300, '0', '?') + filler(random() % 2, ' ', '/') +
             filler(1, '@', '~');
    default:
      return "\x1b[<" + std::to_string(random() % 64) + ";" + std::to_string(random() % 300) + ";" +
             std::to_string(random() % 100) + (random() % 2 ? "M" : "m");
  }
}

TEST(KeyDecoderReplyFuzzTest, RepliesAmongTypedTextGiveExactlyTheText) {
  std::mt19937 random(7);
  for (int n = 0; n < kCases / 3; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    std::string input;
    std::vector<std::int16_t> typed;
    for (int part = 0; part < 8; ++part) {
      if (random() % 2 == 0) {
        input += RandomReply(random);
      } else {
        const char letter = static_cast<char>('a' + random() % 26);
        input += letter;
        typed.push_back(letter);
      }
    }
    KeyDecoder decoder({});
    std::vector<std::int16_t> codes;
    MonoTime now = 1s;
    decoder.AwaitReplies(now + std::chrono::hours(1));  // control strings come only as replies
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t length = std::min<std::size_t>(1 + random() % 40, input.size() - at);
      for (const KeyEvent& e : decoder.Feed(std::string_view(input).substr(at, length), now)) {
        if (!IsMouseEvent(e)) codes.push_back(KeyCodeOf(e));  // a report is no text
      }
      at += length;
      now += std::chrono::milliseconds(random() % 20);
      for (const KeyEvent& e : decoder.Expire(now)) codes.push_back(KeyCodeOf(e));
    }
    for (const KeyEvent& e : decoder.Expire(decoder.Deadline().value_or(now))) codes.push_back(KeyCodeOf(e));
    ASSERT_EQ(codes, typed) << ::testing::PrintToString(input);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderFuzzTest,
                         ::testing::Values(DecoderCase{nullptr, 1}, DecoderCase{"xterm-256color", 2},
                                           DecoderCase{"linux", 3}, DecoderCase{"screen", 4}),
                         [](const ::testing::TestParamInfo<DecoderCase>& info) {
                           std::string name = info.param.terminal ? info.param.terminal : "standard";
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace jotbox
