#include "host/key_decoder.h"

#include "console/cp437.h"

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
  // clang-format off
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
  // clang-format on
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code})
        << "bytes " << ::testing::PrintToString(c.bytes);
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
      {"é", 130}, {"£", 156}, {"─", 196}, {"╬", 206}, {"░", 176}, {"ß", 225}, {"⌂", 127}, {"\u00a0", ' '},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << c.bytes;
}

TEST_F(KeyDecoderTest, CharactersWithoutAPrintableCodeGetTheirNearestForm) {
  // € has no code; ← and ♪ are the glyphs of 27 and 13 and would act as ESC
  // and Enter; 0xFF and a lone continuation byte are no UTF-8 at all.
  EXPECT_EQ(Decode(decoder,
                   "€a←b♪c\xff"
                   "d\x80"
                   "e"),
            (std::vector<std::int16_t>{'E', 'U', 'R', 'a', '<', '-', 'b', '?', 'c', 'd', 'e'}));
}

TEST_F(KeyDecoderTest, ACharacterWrittenAsSeveralIsThatManyKeys) {
  const std::pair<const char*, std::string> cases[] = {
      {"…", "..."}, {"—", "--"}, {"™", "(TM)"}, {"⅓", " 1/3 "}, {"ﬁ", "fi"},
  };
  for (const auto& [bytes, text] : cases) {
    std::vector<KeyEvent> expected;
    for (char c : text) expected.push_back(CharacterKey(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(decoder.Feed(bytes, kStart), expected) << bytes;
  }
  EXPECT_EQ(Decode(decoder, "a…\x1b[Ab"), (std::vector<std::int16_t>{'a', '.', '.', '.', key::kUp, 'b'}));
}

TEST_F(KeyDecoderTest, ALetterAndItsAccentInOneReadAreOneCharacter) {
  EXPECT_EQ(Decode(decoder, "e\u0301\x1b[Au\u0308"), (std::vector<std::int16_t>{130, key::kUp, 129}));
  // An accent that comes in a later read is not waited for: the letter is
  // typed at once, the accent alone is nothing.
  EXPECT_EQ(Codes(decoder.Feed("e", kStart)), std::vector<std::int16_t>{'e'});
  EXPECT_TRUE(decoder.Feed("\u0301", kStart).empty());
  EXPECT_EQ(Codes(decoder.Feed("e\xcc", kStart)), std::vector<std::int16_t>{'e'});
  EXPECT_TRUE(decoder.Feed("\x81", kStart).empty());
  EXPECT_FALSE(decoder.Deadline().has_value());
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
      "\x1b[99;99X",   // a CSI sequence of no key
      "\x1b[?1;2c",    // a device attributes report
      "\x1b[24~",      // F12
      "\x1b[1;2A",     // Shift-Up
      "\x1b[1;5H",     // Ctrl-Home
      "\x1bOz",        // SS3 of no key
      "\x1bO5P",       // an old modified F1
      "\x1b[[E",       // Linux console F5
      "\x1bx",         // Alt-x
      "\x1b\xc3\xa9",  // Alt-é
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
  // A CSI sequence of any length is passed over up to its final byte, or
  // until its pause is over, without being held.
  std::string garbage = "\x1b[";
  for (int i = 0; i < 200; ++i) garbage += "1;";
  EXPECT_TRUE(decoder.Feed(garbage, kStart).empty());
  EXPECT_TRUE(decoder.Feed(garbage.substr(2), kStart + 1ms).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 1ms + KeyDecoder::kEscapeTimeout).empty());
  EXPECT_FALSE(decoder.Deadline().has_value());  // nothing held any more
  EXPECT_EQ(Codes(decoder.Feed("b", kStart + 1s)), std::vector<std::int16_t>{'b'});
}

// Replies of the terminal, mouse reports and control strings, each between
// two typed letters: only the letters arrive, however the bytes are cut.
struct ReplyCase {
  const char* name;
  std::string bytes;
};

std::vector<ReplyCase> TerminalReplies() {
  std::string long_csi = "\x1b[";
  for (int i = 0; i < 100; ++i) long_csi += "1;";
  long_csi += "m";
  return {
      {"OSC colour reply ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"OSC colour reply ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\x07"},
      {"OSC with a UTF-8 title", "\x1b]2;caf\xc3\xa9 \xe2\x94\x80\x07"},
      {"OSC of 10000 bytes", "\x1b]52;c;" + std::string(10000, 'Q') + "\x1b\\"},
      {"DCS status reply", "\x1bP1$r0m\x1b\\"},
      {"DCS of xterm's termcap reply", "\x1bP1+r6b75=1b4f41\x1b\\"},
      {"APC", "\x1b_Gi=31;OK\x1b\\"},
      {"PM", "\x1b^private message\x1b\\"},
      {"SOS", "\x1bXstart of string\x1b\\"},
      {"X10 mouse report", "\x1b[M !!"},
      {"X10 mouse report far right", "\x1b[M#\xff\xa0"},
      {"SGR mouse report", "\x1b[<0;120;40M"},
      {"cursor position report", "\x1b[24;80R"},
      {"device attributes", "\x1b[?64;1;2;6;9;15;18;21;22c"},
      {"CSI of 200 parameter bytes", long_csi},
      {"focus in", "\x1b[I"},
  };
}

TEST_F(KeyDecoderTest, TerminalRepliesNeverBecomeKeys) {
  for (const ReplyCase& reply : TerminalReplies()) {
    KeyDecoder fresh{{}};
    EXPECT_EQ(Decode(fresh, "a" + reply.bytes + "b"), (std::vector<std::int16_t>{'a', 'b'})) << reply.name;
  }
}

TEST_F(KeyDecoderTest, TerminalRepliesSplitAnywhereNeverBecomeKeys) {
  for (const ReplyCase& reply : TerminalReplies()) {
    const std::string input = "a" + reply.bytes + "b";
    // Every cut of the short ones; the long ones around their ends.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      if (cut > 40 && cut + 40 < input.size()) continue;
      KeyDecoder fresh{{}};
      std::vector<KeyEvent> events = fresh.Feed(input.substr(0, cut), kStart);
      for (const KeyEvent& e : fresh.Feed(input.substr(cut), kStart + 10ms)) events.push_back(e);
      for (const KeyEvent& e : fresh.Expire(kStart + 1s)) events.push_back(e);
      EXPECT_EQ(Codes(events), (std::vector<std::int16_t>{'a', 'b'})) << reply.name << " cut at " << cut;
    }
  }
}

TEST_F(KeyDecoderTest, AControlStringCutShortEndsThere) {
  // CAN and SUB cancel a string; another ESC starts a sequence of its own;
  // a string left open ends when its pause is over.
  EXPECT_EQ(Decode(decoder,
                   "\x1bP1$r\x18"
                   "a"),
            std::vector<std::int16_t>{'a'});
  EXPECT_EQ(Decode(decoder,
                   "\x1b]11;rgb\x1a"
                   "a"),
            std::vector<std::int16_t>{'a'});
  EXPECT_EQ(Decode(decoder,
                   "\x1b]11;rgb\x1b[A"
                   "a"),
            (std::vector<std::int16_t>{key::kUp, 'a'}));
  EXPECT_TRUE(decoder.Feed("\x1bPabc", kStart).empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout).empty());
  EXPECT_EQ(Codes(decoder.Feed("x", kStart + 1s)), std::vector<std::int16_t>{'x'});
}

// ISO 8859-1 as the platform reads it: each byte its own code point, and
// 0x80 to 0x9F the C1 controls.
EightBitInput Latin1() {
  EightBitInput input;
  for (int b = 0x80; b < 0x100; ++b) {
    input.codes[static_cast<std::size_t>(b - 0x80)] = UnicodeToCp437(static_cast<char32_t>(b)).value_or(0);
  }
  input.controls.fill(true);
  for (int b = 0x80; b < 0xA0; ++b) input.codes[static_cast<std::size_t>(b - 0x80)] = 0;
  return input;
}

TEST(KeyDecoderEightBitTest, SingleByteCharactersAndEightBitControls) {
  KeyDecoder decoder({}, KeyDecoderSettings{KeyDecoder::kEscapeTimeout, Latin1()});
  const std::vector<std::pair<std::string, std::vector<std::int16_t>>> cases = {
      {"\xe9", {130}},                    // é
      {"\xa3\xdf\xe4", {156, 225, 132}},  // £ ß ä
      {"a\x9d"
       "11;rgb:0000/0000/0000\x9c"
       "b",
       {'a', 'b'}},  // OSC ... ST
      {"a\x9d"
       "11;rgb:0000/0000/0000\x07"
       "b",
       {'a', 'b'}},  // OSC ... BEL
      {"a\x90"
       "1$r0m\x9c"
       "b",
       {'a', 'b'}},  // DCS
      {"a\x9f"
       "Gi=1\x9c"
       "b",
       {'a', 'b'}},  // APC
      {"a\x9e"
       "pm\x1b\\"
       "b",
       {'a', 'b'}},  // PM ended by the 7-bit ST
      {"a\x98"
       "sos\x9c"
       "b",
       {'a', 'b'}},  // SOS
      {"a\x9b"
       "24;80R"
       "b",
       {'a', 'b'}},  // CSI
      {"a\x9bM\x20\x9b\xe9"
       "b",
       {'a', 'b'}},  // X10 mouse with high coordinates
      {"\x9b"
       "A\x8fP",
       {key::kUp, key::kF1}},  // CSI and SS3 keys
      {"a\x85"
       "b",
       {'a', 'b'}},  // another C1 control
      {"\x1b\xe9"
       "a",
       {'a'}},  // Alt-é
  };
  for (const auto& [bytes, codes] : cases) {
    EXPECT_EQ(Decode(decoder, bytes), codes) << ::testing::PrintToString(bytes);
  }
}

TEST(KeyDecoderEscapeWaitTest, ChosenFromEscdelayAndTheSession) {
  using std::chrono::milliseconds;
  struct WaitCase {
    const char* escdelay;
    const char* ssh_tty;
    const char* ssh_connection;
    milliseconds wait;
  };
  const WaitCase cases[] = {
      {nullptr, nullptr, nullptr, 25ms},
      {"", "", "", 25ms},
      {nullptr, "/dev/pts/3", nullptr, 100ms},
      {nullptr, nullptr, "10.0.0.2 50122 10.0.0.1 22", 100ms},
      {"200", nullptr, nullptr, 200ms},
      {"0", nullptr, nullptr, 0ms},
      {"40", "/dev/pts/3", nullptr, 40ms},
      {"abc", nullptr, nullptr, 25ms},
      {"-5", "/dev/pts/3", nullptr, 100ms},
      {"10ms", nullptr, nullptr, 25ms},
      {"99999999999999999999", nullptr, nullptr, 25ms},
  };
  for (const WaitCase& c : cases) {
    EXPECT_EQ(ChooseEscapeWait(c.escdelay, c.ssh_tty, c.ssh_connection), c.wait)
        << (c.escdelay ? c.escdelay : "(unset)") << " " << (c.ssh_tty ? c.ssh_tty : "-") << " "
        << (c.ssh_connection ? c.ssh_connection : "-");
  }
}

TEST(KeyDecoderEscapeWaitTest, ALongerWaitJoinsASlowKey) {
  KeyDecoder decoder({}, KeyDecoderSettings{100ms, std::nullopt});
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 60ms).empty());
  EXPECT_EQ(Codes(decoder.Feed("[A", kStart + 60ms)), std::vector<std::int16_t>{key::kUp});
  EXPECT_TRUE(decoder.Feed("\x1b", kStart + 1s).empty());
  EXPECT_EQ(Codes(decoder.Expire(kStart + 1s + 100ms)), std::vector<std::int16_t>{27});
}

TEST(KeyDecoderEscapeWaitTest, TheTailOfASplitKeyIsConsumedAndTheWaitDoubles) {
  const std::vector<std::vector<std::string>> tails = {
      {"[A"}, {"OP"}, {"[1;5D"}, {"[24~"}, {"[1;2A"}, {"[1;5", "D"}, {"O", "S"},
  };
  for (const std::vector<std::string>& tail : tails) {
    KeyDecoder decoder{{}};
    MonoTime now = kStart;
    decoder.Feed("\x1b", now);
    now += KeyDecoder::kEscapeTimeout;
    EXPECT_EQ(Codes(decoder.Expire(now)), std::vector<std::int16_t>{27});
    std::vector<KeyEvent> events;
    for (const std::string& part : tail) {
      now += 10ms;
      for (const KeyEvent& e : decoder.Feed(part, now)) events.push_back(e);
    }
    for (const KeyEvent& e : decoder.Expire(now + 1s)) events.push_back(e);
    EXPECT_TRUE(events.empty()) << "the tail was typed: " << ::testing::PrintToString(tail);
    EXPECT_EQ(decoder.EscapeWait(), 50ms) << ::testing::PrintToString(tail);
  }
}

TEST(KeyDecoderEscapeWaitTest, TheWaitGrowsUpToHalfASecondAndThenHolds) {
  KeyDecoder decoder{{}};
  MonoTime now = kStart;
  std::vector<std::chrono::milliseconds> waits;
  for (int split = 0; split < 6; ++split) {
    decoder.Feed("\x1b", now);
    now += decoder.EscapeWait();
    decoder.Expire(now);
    now += 5ms;
    decoder.Feed("[B", now);
    waits.push_back(decoder.EscapeWait());
    now += 1s;
  }
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms, 400ms, 500ms, 500ms}));
  // Now a key whose bytes come 450 ms apart is still one key.
  decoder.Feed("\x1b", now);
  EXPECT_TRUE(decoder.Expire(now + 450ms).empty());
  EXPECT_EQ(Codes(decoder.Feed("[A", now + 450ms)), std::vector<std::int16_t>{key::kUp});
}

TEST(KeyDecoderEscapeWaitTest, WhatFollowsARealEscapeIsTypedAsItIs) {
  const std::vector<std::pair<std::string, std::vector<std::int16_t>>> cases = {
      {"hello", {'h', 'e', 'l', 'l', 'o'}},
      {"[", {'['}},  // may begin a tail: arrives after the wait
      {"[abc", {'[', 'a', 'b', 'c'}},
      {"Oz", {'O', 'z'}},
  };
  for (const auto& [typed, codes] : cases) {
    KeyDecoder decoder{{}};
    decoder.Feed("\x1b", kStart);
    decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
    std::vector<KeyEvent> events = decoder.Feed(typed, kStart + 40ms);
    for (const KeyEvent& e : decoder.Expire(kStart + 1s)) events.push_back(e);
    EXPECT_EQ(Codes(events), codes) << typed;
    EXPECT_EQ(decoder.EscapeWait(), KeyDecoder::kEscapeTimeout) << typed;
  }
  // Long after the ESC, the same bytes are typed text.
  KeyDecoder decoder{{}};
  decoder.Feed("\x1b", kStart);
  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(Codes(decoder.Feed("[A", kStart + 2s)), (std::vector<std::int16_t>{'[', 'A'}));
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
      {"\x1b[99~", ExtendedKey(scan::kF1)},     // a string no standard form has
      {"\x1b[1~", ExtendedKey(scan::kInsert)},  // one that means another key here
      {"\x08", ExtendedKey(scan::kLeft)},       // Backspace stays Backspace
  });
  EXPECT_EQ(Decode(decoder, "\x1b[99~"), std::vector<std::int16_t>{key::kF1});
  EXPECT_EQ(Decode(decoder, "\x1b[1~"), std::vector<std::int16_t>{key::kInsert});
  EXPECT_EQ(Decode(decoder, "\x08"), std::vector<std::int16_t>{key::kBackspace});
  EXPECT_EQ(Decode(decoder, "\x1b[1;5D"), std::vector<std::int16_t>{key::kCtrlLeft});
}

}  // namespace
}  // namespace jotbox
