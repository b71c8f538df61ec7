#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jotbox {
namespace {

using namespace std::chrono_literals;

const MonoTime kStart = std::chrono::seconds(100);

std::vector<std::int16_t> Codes(const std::vector<KeyEvent>& events) {
  std::vector<std::int16_t> codes;
  for (const KeyEvent& event : events) codes.push_back(KeyCodeOf(event));
  return codes;
}

// Bytes fed at once and then left to time out: every key they make.
std::vector<std::int16_t> Decode(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<KeyEvent> events = decoder.Feed(bytes, kStart);
  for (const KeyEvent& event : decoder.Expire(kStart + KeyDecoder::kEscapeTimeout)) events.push_back(event);
  return Codes(events);
}

struct KeyCase {
  const char* bytes;
  std::int16_t code;
};

class KeyDecoderTest : public ::testing::Test {
 protected:
  KeyDecoder decoder{{}};
};

TEST_F(KeyDecoderTest, EveryKeyOfTheTableInEveryForm) {
  const KeyCase cases[] = {
      {"\x1bOP", key::kF1},          {"\x1bOQ", key::kF2},          {"\x1bOR", key::kF3},
      {"\x1bOS", key::kF4},          {"\x1b[11~", key::kF1},        {"\x1b[12~", key::kF2},
      {"\x1b[13~", key::kF3},        {"\x1b[14~", key::kF4},        {"\x1b[[A", key::kF1},
      {"\x1b[[B", key::kF2},         {"\x1b[[C", key::kF3},         {"\x1b[[D", key::kF4},
      {"\x1b[A", key::kUp},          {"\x1b[B", key::kDown},        {"\x1b[C", key::kRight},
      {"\x1b[D", key::kLeft},        {"\x1bOA", key::kUp},          {"\x1bOB", key::kDown},
      {"\x1bOC", key::kRight},       {"\x1bOD", key::kLeft},        {"\x1b[1~", key::kHome},
      {"\x1b[7~", key::kHome},       {"\x1b[H", key::kHome},        {"\x1bOH", key::kHome},
      {"\x1b[4~", key::kEnd},        {"\x1b[8~", key::kEnd},        {"\x1b[F", key::kEnd},
      {"\x1bOF", key::kEnd},         {"\x1b[2~", key::kInsert},     {"\x1b[3~", key::kDelete},
      {"\x1b[5~", key::kPageUp},     {"\x1b[6~", key::kPageDown},   {"\x1b[1;5D", key::kCtrlLeft},
      {"\x1b[1;5C", key::kCtrlRight}, {"\x1b[1;5F", key::kCtrlEnd}, {"\x1b[4;5~", key::kCtrlEnd},
      {"\x1b[Z", key::kShiftTab},    {"\x1b" "c", key::kAltC},      {"\x1b" "C", key::kAltC},
      {"\x1br", key::kAltR},         {"\x1bR", key::kAltR},         {"\r", key::kEnter},
      {"\n", key::kEnter},           {"\t", key::kTab},             {"\x7f", key::kBackspace},
      {"\b", key::kBackspace},       {" ", key::kSpace},            {"a", 'a'},
      {"Z", 'Z'},                    {"~", '~'},                    {"\x13", 19},
      {"\x11", 17},                  {"\x1c", 28},                  {"\x01", 1},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << "bytes " << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(KeyDecoderTest, KeypadKeysInApplicationModeAreTheirCharacters) {
  const KeyCase cases[] = {
      {"\x1bOM", 13},  {"\x1bOX", '='}, {"\x1bOj", '*'}, {"\x1bOk", '+'}, {"\x1bOl", ','}, {"\x1bOm", '-'},
      {"\x1bOn", '.'}, {"\x1bOo", '/'}, {"\x1bOp", '0'}, {"\x1bOq", '1'}, {"\x1bOr", '2'}, {"\x1bOs", '3'},
      {"\x1bOt", '4'}, {"\x1bOu", '5'}, {"\x1bOv", '6'}, {"\x1bOw", '7'}, {"\x1bOx", '8'}, {"\x1bOy", '9'},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << ::testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(Decode(decoder, "\x1bOq\x1bOk\x1bOr\x1bOM"), (std::vector<std::int16_t>{'1', '+', '2', 13}));
}

TEST_F(KeyDecoderTest, TypedCharactersArriveAsCodePage437Codes) {
  const KeyCase cases[] = {
      {"é", 130}, {"£", 156}, {"─", 196}, {"╬", 206}, {"░", 176}, {"ß", 225}, {"⌂", 127}, {"\u00a0", 255},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << c.bytes;
}

TEST_F(KeyDecoderTest, CharactersWithoutAPrintableCodeAreDropped) {
  // € has no code; ← and ♪ are the glyphs of 27 and 13 and would act as ESC
  // and Enter; 0xFF and a lone continuation byte are no UTF-8 at all.
  EXPECT_EQ(Decode(decoder, "€a←b♪c\xff" "d\x80" "e"), (std::vector<std::int16_t>{'a', 'b', 'c', 'd', 'e'}));
}

TEST_F(KeyDecoderTest, ManyKeysInOneRead) {
  EXPECT_EQ(Decode(decoder, "ab\x1b[A\x1bOP\r\x7f\x1b[1;5D"),
            (std::vector<std::int16_t>{'a', 'b', key::kUp, key::kF1, 13, 8, key::kCtrlLeft}));
}

TEST_F(KeyDecoderTest, ASequenceSplitAcrossReadsIsJoined) {
  const std::vector<std::pair<std::string, std::string>> splits = {
      {"\x1b", "[A"}, {"\x1b[", "A"}, {"\x1b[1;5", "D"}, {"\x1b[1", "~"}, {"\x1bO", "P"}, {"\x1b[[", "A"},
  };
  for (const auto& [first, second] : splits) {
    KeyDecoder fresh{{}};
    EXPECT_TRUE(fresh.Feed(first, kStart).empty()) << first;
    const std::vector<std::int16_t> codes = Codes(fresh.Feed(second, kStart + 5ms));
    EXPECT_EQ(codes.size(), 1u) << first << second;
    EXPECT_FALSE(fresh.Deadline().has_value());
  }
  EXPECT_TRUE(decoder.Feed("\xc3", kStart).empty());
  EXPECT_EQ(Codes(decoder.Feed("\xa9", kStart)), std::vector<std::int16_t>{130});
}

TEST_F(KeyDecoderTest, EscapeAloneIsTheEscapeKeyAfterThePause) {
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), kStart + KeyDecoder::kEscapeTimeout);
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout - 1ms).empty());
  EXPECT_EQ(Codes(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout)), std::vector<std::int16_t>{27});
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + 1s).empty());
}

TEST_F(KeyDecoderTest, EscapeBeforeAnotherEscapeOrAControlKeyIsTheEscapeKey) {
  EXPECT_EQ(Decode(decoder, "\x1b\x1b"), (std::vector<std::int16_t>{27, 27}));
  EXPECT_EQ(Decode(decoder, "\x1b\r"), (std::vector<std::int16_t>{27, 13}));
  EXPECT_EQ(Decode(decoder, "\x1b\x1b[B"), (std::vector<std::int16_t>{27, key::kDown}));
}

TEST_F(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  const char* unknown[] = {
      "\x1b[99;99X",  // a CSI sequence of no key
      "\x1b[?1;2c",   // a device attributes report
      "\x1b[24~",     // F12
      "\x1b[1;2A",    // Shift-Up
      "\x1b[1;5H",    // Ctrl-Home
      "\x1bOz",       // SS3 of no key
      "\x1bO5P",      // an old modified F1
      "\x1b[[E",      // Linux console F5
      "\x1bx",        // Alt-x
      "\x1b\xc3\xa9", // Alt-é
  };
  for (const char* bytes : unknown) {
    EXPECT_EQ(Decode(decoder, std::string(bytes) + "a"), std::vector<std::int16_t>{'a'})
        << ::testing::PrintToString(bytes);
  }
}

TEST_F(KeyDecoderTest, AnUnfinishedSequenceIsDroppedAtTheTimeout) {
  EXPECT_TRUE(decoder.Feed("\x1b[1;5", kStart).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 1s).empty());
  EXPECT_EQ(Codes(decoder.Feed("a", kStart + 2s)), std::vector<std::int16_t>{'a'});
}

TEST_F(KeyDecoderTest, ASequenceBrokenByAnotherStartsAgain) {
  EXPECT_EQ(Decode(decoder, "\x1b[1\x1b[A"), std::vector<std::int16_t>{key::kUp});
}

TEST_F(KeyDecoderTest, EndlessGarbageDoesNotPileUp) {
  std::string garbage = "\x1b[";
  for (int i = 0; i < 200; ++i) garbage += "1;";
  EXPECT_TRUE(decoder.Feed(garbage, kStart).empty());
  EXPECT_FALSE(decoder.Deadline().has_value());  // nothing held any more
  EXPECT_EQ(Codes(decoder.Feed("b", kStart)), std::vector<std::int16_t>{'b'});
}

TEST_F(KeyDecoderTest, ResetForgetsWhatIsHeld) {
  EXPECT_TRUE(decoder.Feed("\x1b[", kStart).empty());
  decoder.Reset();
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Codes(decoder.Feed("A", kStart)), std::vector<std::int16_t>{'A'});
}

TEST_F(KeyDecoderTest, DropDecidedKeepsALoneEscapeForItsPause) {
  EXPECT_EQ(Codes(decoder.Feed("ab\x1b", kStart)), (std::vector<std::int16_t>{'a', 'b'}));
  decoder.DropDecided("", kStart + 1ms);
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + 2ms).empty());
  EXPECT_EQ(Codes(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout)), std::vector<std::int16_t>{27});
}

TEST_F(KeyDecoderTest, DropDecidedDropsALoneEscapeThatWaitedUnread) {
  // Read by the flush itself: it may have waited for seconds, so it was
  // pressed before the flush.
  decoder.DropDecided("ab\x1b", kStart);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout).empty());
  decoder.DropDecided("\x1b[", kStart + 1s);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Decode(decoder, "A"), std::vector<std::int16_t>{'A'});
}

TEST_F(KeyDecoderTest, DropDecidedKeepsTheStartOfASplitSequence) {
  const std::vector<std::pair<std::string, std::string>> splits = {
      {"a\x1b", "[A"}, {"\x1b[", "A"}, {"x\x1b[1;5", "D"}, {"\x1bO", "P"}, {"\xc3", "\xa9"},
  };
  for (const auto& [first, second] : splits) {
    KeyDecoder fresh{{}};
    fresh.Feed(first, kStart);
    fresh.DropDecided("", kStart + 1ms);
    const std::vector<std::int16_t> codes = Codes(fresh.Feed(second, kStart + 5ms));
    EXPECT_EQ(codes.size(), 1u) << ::testing::PrintToString(first + second);
    EXPECT_NE(codes, std::vector<std::int16_t>{second.back()}) << "the tail arrived as a letter";
  }
}

TEST_F(KeyDecoderTest, DropDecidedDropsCompleteKeysAndATimedOutEscape) {
  decoder.DropDecided("ab\x1b[A\x1bOP\r", kStart);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Codes(decoder.Feed("\x1b", kStart + 1s)), std::vector<std::int16_t>{});
  decoder.DropDecided("", kStart + 1s + KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Decode(decoder, "z"), std::vector<std::int16_t>{'z'});
}

TEST_F(KeyDecoderTest, CtrlAtIsAnExtendedKeyNotAnEmptyEvent) {
  EXPECT_EQ(Decode(decoder, std::string(1, '\0')), std::vector<std::int16_t>{-3});
}

TEST(KeyDecoderTerminalKeysTest, TheTerminalsOwnStringsComeFirst) {
  KeyDecoder decoder({
      {"\x1b[99~", ExtendedKey(scan::kF1)},        // a string no standard form has
      {"\x1b[1~", ExtendedKey(scan::kInsert)},     // one that means another key here
      {"\x08", ExtendedKey(scan::kLeft)},          // Backspace stays Backspace
  });
  EXPECT_EQ(Decode(decoder, "\x1b[99~"), std::vector<std::int16_t>{key::kF1});
  EXPECT_EQ(Decode(decoder, "\x1b[1~"), std::vector<std::int16_t>{key::kInsert});
  EXPECT_EQ(Decode(decoder, "\x08"), std::vector<std::int16_t>{key::kBackspace});
  EXPECT_EQ(Decode(decoder, "\x1b[1;5D"), std::vector<std::int16_t>{key::kCtrlLeft});
}

}  // namespace
}  // namespace jotbox
