#include "host/key_decoder.h"

#include "console/text/cp437.h"
#include "host/terminal_capabilities.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace jotbox {

// Failures name the event, not its bytes.
void PrintTo(const KeyEvent& event, std::ostream* out) {
  // The number of the kind is the index here, so the names must stand in the order of KeyKind's
  // values, and a new kind needs a name at its own place.
  static constexpr const char* kKinds[] = {"typed", "pasted", "click", "double click", "wheel up", "wheel down"};
  *out << kKinds[static_cast<int>(event.kind)] << " " << KeyCodeOf(event);
  // The row is printed first, as MouseEvent takes it, although an SGR report carries the column
  // first.
  if (IsMouseEvent(event)) *out << " at " << event.row << "," << event.column;
}

namespace {

using namespace std::chrono_literals;
using testing::NearestFormKeys;

// An arbitrary start well above zero. Only differences from it matter to the tests.
const MonoTime kStart = std::chrono::seconds(100);

// Kind, row and column are lost here. A test that must tell pasted text from typed text, or one
// cell from another, compares KeyEvent vectors instead.
std::vector<std::int16_t> Codes(const std::vector<KeyEvent>& events) {
  std::vector<std::int16_t> codes;
  for (const KeyEvent& event : events) codes.push_back(KeyCodeOf(event));
  return codes;
}

// Bytes fed at once and then left to time out: every key they make.
std::vector<std::int16_t> Decode(KeyDecoder& decoder, std::string_view bytes) {
  // The short wait is enough to settle a lone ESC, but not a begun CSI or control string, which is
  // held longer. Each call starts at kStart again, so a decoder that is used for several calls
  // should hold nothing between them.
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
  // The empty list means no key strings of a terminal's own, so what is recognised comes from the
  // decoder's built-in forms. GoogleTest builds a new fixture for each test, so nothing held in
  // one reaches the next.
  KeyDecoder decoder{{}};
};

// A decoder while the terminal may be answering the program's question: only
// then is a control string taken for a reply.
KeyDecoder Answering() {
  KeyDecoder decoder{{}};
  decoder.AwaitReplies(kStart + std::chrono::minutes(1));
  return decoder;
}

// A key as a real terminal sends it: the terminal, where the bytes come from
// (its terminfo capability, or the document of the form), the bytes and the
// key code the program takes them for.
struct TerminalKeyCase {
  const char* terminal;
  const char* source;
  const char* bytes;
  std::int16_t code;
  // Rows that leave this out are still decoded by TerminalKeyTest, but the comparison with the
  // installed entries skips them, as their source is a description and no capability name.
  bool from_terminfo = false;  // source names a capability of the terminal's entry
};

// clang-format off
const TerminalKeyCase kTerminalKeys[] = {
    // From the terminfo entries (infocmp -1 -x).
    {"xterm-256color", "kf1",   "\x1bOP",    key::kF1, true},     {"xterm-256color", "kf2",   "\x1bOQ",    key::kF2, true},
    {"xterm-256color", "kf3",   "\x1bOR",    key::kF3, true},     {"xterm-256color", "kf4",   "\x1bOS",    key::kF4, true},
    {"xterm-256color", "kcuu1", "\x1bOA",    key::kUp, true},     {"xterm-256color", "kcud1", "\x1bOB",    key::kDown, true},
    {"xterm-256color", "kcub1", "\x1bOD",    key::kLeft, true},   {"xterm-256color", "kcuf1", "\x1bOC",    key::kRight, true},
    {"xterm-256color", "khome", "\x1bOH",    key::kHome, true},   {"xterm-256color", "kend",  "\x1bOF",    key::kEnd, true},
    {"xterm-256color", "kich1", "\x1b[2~",   key::kInsert, true}, {"xterm-256color", "kdch1", "\x1b[3~",   key::kDelete, true},
    {"xterm-256color", "kpp",   "\x1b[5~",   key::kPageUp, true}, {"xterm-256color", "knp",   "\x1b[6~",   key::kPageDown, true},
    {"xterm-256color", "kcbt",  "\x1b[Z",    key::kShiftTab, true},
    {"xterm-256color", "kLFT5", "\x1b[1;5D", key::kCtrlLeft, true}, {"xterm-256color", "kRIT5", "\x1b[1;5C", key::kCtrlRight, true},
    {"xterm-256color", "kEND5", "\x1b[1;5F", key::kCtrlEnd, true},
    {"tmux-256color",  "khome", "\x1b[1~",   key::kHome, true},   {"tmux-256color",  "kend",  "\x1b[4~",   key::kEnd, true},
    {"tmux-256color",  "kEND5", "\x1b[1;5F", key::kCtrlEnd, true},
    {"screen",         "khome", "\x1b[1~",   key::kHome, true},   {"screen",         "kend",  "\x1b[4~",   key::kEnd, true},
    {"screen",         "kf1",   "\x1bOP",    key::kF1, true},     {"screen",         "kcbt",  "\x1b[Z",    key::kShiftTab, true},
    {"linux",          "kf1",   "\x1b[[A",   key::kF1, true},     {"linux",          "kf2",   "\x1b[[B",   key::kF2, true},
    {"linux",          "kf3",   "\x1b[[C",   key::kF3, true},     {"linux",          "kf4",   "\x1b[[D",   key::kF4, true},
    {"linux",          "kcuu1", "\x1b[A",    key::kUp, true},     {"linux",          "kcub1", "\x1b[D",    key::kLeft, true},
    {"linux",          "khome", "\x1b[1~",   key::kHome, true},   {"linux",          "kend",  "\x1b[4~",   key::kEnd, true},
    {"vt100",          "kf1",   "\x1bOP",    key::kF1, true},     {"vt100",          "kf4",   "\x1bOS",    key::kF4, true},
    {"vt100",          "kcud1", "\x1bOB",    key::kDown, true},   {"vt100",          "kcuf1", "\x1bOC",    key::kRight, true},
    {"vt220",          "kcuu1", "\x1b[A",    key::kUp, true},     {"vt220",          "kdch1", "\x1b[3~",   key::kDelete, true},
    {"rxvt",           "kf1",   "\x1b[11~",  key::kF1, true},     {"rxvt",           "kf2",   "\x1b[12~",  key::kF2, true},
    {"rxvt",           "kf3",   "\x1b[13~",  key::kF3, true},     {"rxvt",           "kf4",   "\x1b[14~",  key::kF4, true},
    {"rxvt",           "khome", "\x1b[7~",   key::kHome, true},   {"rxvt",           "kend",  "\x1b[8~",   key::kEnd, true},
    {"rxvt",           "kLFT5", "\x1bOd",    key::kCtrlLeft, true}, {"rxvt",         "kRIT5", "\x1bOc",    key::kCtrlRight, true},
    {"rxvt-unicode",   "kEND5", "\x1b[8^",   key::kCtrlEnd, true},
    {"xterm-kitty",    "khome", "\x1bOH",    key::kHome, true},   {"xterm-kitty",    "kEND5", "\x1b[1;5F", key::kCtrlEnd, true},
    // xterm's normal cursor mode and its modifier parameter (ctlseqs).
    {"xterm", "normal cursor keys", "\x1b[A",    key::kUp},  {"xterm", "normal cursor keys", "\x1b[H",  key::kHome},
    {"xterm", "normal cursor keys", "\x1b[F",    key::kEnd}, {"xterm", "Ctrl-End (PC style)", "\x1b[4;5~", key::kCtrlEnd},
    {"xterm", "Ctrl-Left with Num Lock", "\x1b[1;133D", key::kCtrlLeft},
    // The progressive keyboard protocol with its first flag (CSI > 1 u).
    {"kitty", "Escape",      "\x1b[27u",     key::kEscape}, {"kitty", "Ctrl-S",      "\x1b[115;5u",  19},
    {"kitty", "Ctrl-C",      "\x1b[99;5u",   3},            {"kitty", "Ctrl-Z",      "\x1b[122;5u",  26},
    {"kitty", "Alt-C",       "\x1b[99;3u",   key::kAltC},   {"kitty", "Alt-Shift-R", "\x1b[114;4u",  key::kAltR},
    {"kitty", "Shift-Tab",   "\x1b[9;2u",    key::kShiftTab}, {"kitty", "Ctrl-Enter", "\x1b[13;5u",  key::kEnter},
    {"kitty", "Ctrl-BS",     "\x1b[127;5u",  key::kBackspace}, {"kitty", "Ctrl-Space", "\x1b[32;5u", -3},
    {"kitty", "F1",          "\x1b[P",       key::kF1},     {"kitty", "F2",          "\x1b[Q",       key::kF2},
    {"kitty 0.26", "F3", "\x1b[R", key::kF3}, {"kitty", "F3",          "\x1b[13~",     key::kF3},     {"kitty", "F4",          "\x1b[S",       key::kF4},
    {"kitty", "Ctrl-Right",  "\x1b[1;5C",    key::kCtrlRight}, {"kitty", "Ctrl-End",  "\x1b[1;5F",   key::kCtrlEnd},
    {"kitty", "keypad Up",   "\x1b[57419u",  key::kUp},     {"kitty", "keypad End",  "\x1b[57424u",  key::kEnd},
    {"kitty", "keypad 7",    "\x1b[57406u",  '7'},          {"kitty", "keypad Enter", "\x1b[57414u", key::kEnter},
    {"kitty", "Ctrl-Left, Caps Lock on", "\x1b[1;69D", key::kCtrlLeft},
    // What a keyboard sends as plain bytes.
    {"any", "Enter",  "\r",   key::kEnter},     {"any", "Ctrl-J", "\n",   key::kEnter},
    {"any", "Tab",    "\t",   key::kTab},       {"any", "Backspace", "\x7f", key::kBackspace},
    {"any", "Ctrl-H", "\b",   key::kBackspace}, {"any", "Space",  " ",    key::kSpace},
    {"any", "a",      "a",    'a'},             {"any", "tilde",  "~",    '~'},
    {"any", "Ctrl-S", "\x13", 19},              {"any", "Ctrl-\\", "\x1c", 28},
    {"any", "Alt-c",  "\x1b" "c", key::kAltC},  {"any", "Alt-R",  "\x1bR", key::kAltR},
};
// clang-format on

std::string CaseName(const char* terminal, const char* source) {
  // GoogleTest allows only letters, digits and underscores in a parameter name, so
  // "xterm-256color" with "kf1" becomes "xterm_256color_kf1".
  std::string name = std::string(terminal) + "_" + source;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for a negative char other than EOF.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// GoogleTest finds this by the type of its argument. Without it a failure would print the raw
// bytes of the struct.
void PrintTo(const TerminalKeyCase& c, std::ostream* out) { *out << CaseName(c.terminal, c.source); }

class TerminalKeyTest : public ::testing::TestWithParam<TerminalKeyCase> {};

// The decoder knows these by their structure, without the terminal's own
// key strings.
TEST_P(TerminalKeyTest, IsReadByItsStructure) {
  const TerminalKeyCase& c = GetParam();
  KeyDecoder decoder{{}};
  // An escape sequence has to end at its own last byte here. The Expire inside Decode must add
  // nothing, or the vector would hold a second code.
  EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << ::testing::PrintToString(c.bytes);
  // Between typed letters, and read in two parts, it is the same one key.
  KeyDecoder split{{}};
  const std::string input = std::string("x") + c.bytes + "y";
  // Three bytes take the "x" and up to two bytes of the key: ESC O P is read as "x ESC O" and then
  // "P y". The first part thus never ends in a lone ESC. For a one-byte key the input is exactly
  // three bytes long, and substr(3) is then a valid empty string.
  std::vector<KeyEvent> events = split.Feed(input.substr(0, 3), kStart);
  for (const KeyEvent& e : split.Feed(input.substr(3), kStart + 5ms)) events.push_back(e);
  EXPECT_EQ(Codes(events), (std::vector<std::int16_t>{'x', c.code, 'y'}));
}

// The bytes of the table's terminfo rows are those of the installed entries,
// so the table cannot drift from what the terminals say.
TEST(TerminalKeyTableTest, TerminfoRowsAreTheEntriesOwn) {
  // Counts the rows that were really compared. Rows whose entry is missing are skipped, so without
  // the count the test would pass on a machine where it checked nothing.
  int compared = 0;
  for (const TerminalKeyCase& c : kTerminalKeys) {
    if (!c.from_terminfo) continue;
    std::string problem;
    const std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(c.terminal, -1, problem);
    if (!capabilities) continue;  // an entry this machine lacks
    const auto& keys = capabilities->key_strings;
    // Bytes and code must match in the same entry. A right string bound to another key, or a right
    // key with another string, doesn't count.
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                            [&](const KeyString& k) { return k.bytes == c.bytes && KeyCodeOf(k.event) == c.code; }))
        << c.terminal << " has no " << c.source << " " << ::testing::PrintToString(c.bytes);
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no terminfo entry of the table is installed";
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, TerminalKeyTest, ::testing::ValuesIn(kTerminalKeys),
                         [](const ::testing::TestParamInfo<TerminalKeyCase>& info) {
                           // The index keeps the names unique, which GoogleTest demands: the
                           // "normal cursor keys" rows of xterm all give the same CaseName.
                           return CaseName(info.param.terminal, info.param.source) + "_" + std::to_string(info.index);
                         });

TEST_F(KeyDecoderTest, KeypadKeysInApplicationModeAreTheirCharacters) {
  // Apart from X for the equals sign, the final letter is the character's ASCII code plus 0x40: j
  // is 0x6A and gives 0x2A, the asterisk, p is 0x70 and gives 0x30, the digit 0, and M is 0x4D and
  // gives 13, Enter.
  const KeyCase cases[] = {
      {"\x1bOM", 13},  {"\x1bOX", '='}, {"\x1bOj", '*'}, {"\x1bOk", '+'}, {"\x1bOl", ','}, {"\x1bOm", '-'},
      {"\x1bOn", '.'}, {"\x1bOo", '/'}, {"\x1bOp", '0'}, {"\x1bOq", '1'}, {"\x1bOr", '2'}, {"\x1bOs", '3'},
      {"\x1bOt", '4'}, {"\x1bOu", '5'}, {"\x1bOv", '6'}, {"\x1bOw", '7'}, {"\x1bOx", '8'}, {"\x1bOy", '9'},
  };
  for (const KeyCase& c : cases) {
    // One decoder serves the whole table, so a byte left over from one case would spoil the next.
    EXPECT_EQ(Decode(decoder, c.bytes), std::vector<std::int16_t>{c.code}) << ::testing::PrintToString(c.bytes);
  }
  // Nothing separates the four keys, so each has to end at the one byte after ESC O.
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

// An ill-formed character of UTF-8's shape is one ?, never what it spells
// (C0 AF would be /); bytes that have no such shape give nothing.
TEST_F(KeyDecoderTest, IllFormedUtf8IsOneQuestionMark) {
  const std::pair<const char*, std::vector<std::int16_t>> cases[] = {
      {"a\xc0\xaf"
       "b",
       {'a', '?', 'b'}},  // overlong /
      {"a\xe0\x80\xaf"
       "b",
       {'a', '?', 'b'}},  // overlong / in three bytes
      {"a\xed\xa0\x80"
       "b",
       {'a', '?', 'b'}},  // a surrogate
      {"a\xf4\x90\x80\x80"
       "b",
       {'a', '?', 'b'}},  // past U+10FFFF
      {"a\xc1\xbf\xc2\xbf"
       "b",
       {'a', '?', 168, 'b'}},  // overlong, then the smallest two-byte ¿
  };
  for (const auto& [bytes, codes] : cases) EXPECT_EQ(Decode(decoder, bytes), codes) << ::testing::PrintToString(bytes);
}

TEST_F(KeyDecoderTest, ACharacterWrittenAsSeveralIsThatManyKeys) {
  const std::pair<const char*, std::string> cases[] = {
      {"…", "..."}, {"—", "--"}, {"™", "(TM)"}, {"⅓", " 1/3 "}, {"ﬁ", "fi"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decoder.Feed(bytes, kStart), NearestFormKeys(text)) << bytes;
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
  // Sequences of three different shapes stand next to plain bytes. Each must stop at its own final
  // byte, as a P read one byte too far or too early would turn up as a letter. Here 13 is Enter
  // and 8 is Backspace, which the byte 0x7F gives.
  EXPECT_EQ(Decode(decoder, "ab\x1b[A\x1bOP\r\x7f\x1b[1;5D"),
            (std::vector<std::int16_t>{'a', 'b', key::kUp, key::kF1, 13, 8, key::kCtrlLeft}));
}

TEST_F(KeyDecoderTest, ASequenceSplitAcrossReadsIsJoined) {
  const std::vector<std::pair<std::string, std::string>> splits = {
      {"\x1b", "[A"}, {"\x1b[", "A"}, {"\x1b[1;5", "D"}, {"\x1b[1", "~"}, {"\x1bO", "P"}, {"\x1b[[", "A"},
  };
  for (const auto& [first, second] : splits) {
    // A new decoder per split keeps a failure in one from changing the next.
    KeyDecoder fresh{{}};
    EXPECT_TRUE(fresh.Feed(first, kStart).empty()) << first;
    // 5 ms is inside the shortest wait, so even the split right after ESC is joined. Only the
    // number of keys is checked: a tail such as "[A" that was typed would give two.
    const std::vector<std::int16_t> codes = Codes(fresh.Feed(second, kStart + 5ms));
    EXPECT_EQ(codes.size(), 1u) << first << second;
    // A deadline that is still set would mean that bytes of the finished key are held.
    EXPECT_FALSE(fresh.Deadline().has_value());
  }
  // A UTF-8 lead byte makes no event on its own. It waits for its continuation byte, and C3 A9
  // together give é, code 130.
  EXPECT_TRUE(decoder.Feed("\xc3", kStart).empty());
  EXPECT_EQ(Codes(decoder.Feed("\xa9", kStart)), std::vector<std::int16_t>{130});
}

TEST_F(KeyDecoderTest, EscapeAloneIsTheEscapeKeyAfterThePause) {
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), kStart + KeyDecoder::kEscapeTimeout);
  // The deadline is inclusive: with a wait of 25 ms nothing comes at 24 ms and the key comes at
  // exactly 25 ms.
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout - 1ms).empty());
  EXPECT_EQ(Codes(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout)), std::vector<std::int16_t>{27});
  EXPECT_FALSE(decoder.Deadline().has_value());
  // The key is handed out once. A later Expire must not repeat it.
  EXPECT_TRUE(decoder.Expire(kStart + 1s).empty());
}

TEST_F(KeyDecoderTest, EscapeBeforeAnotherEscapeOrAControlKeyIsTheEscapeKey) {
  // The second ESC settles the first at once, and the timeout in Decode settles the second.
  EXPECT_EQ(Decode(decoder, "\x1b\x1b"), (std::vector<std::int16_t>{27, 27}));
  EXPECT_EQ(Decode(decoder, "\x1b\r"), (std::vector<std::int16_t>{27, 13}));
  // ESC ESC [ B is Escape and then Down, not one key with a modifier, so the second ESC must stay
  // free to begin a sequence.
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
    // The letter behind the sequence proves that its end was found. If ESC [ [ E stopped at the
    // second bracket, an E would be typed, and if it ran on, the "a" would be gone. It is added at
    // run time, so it can't merge with a hex escape of the table.
    EXPECT_EQ(Decode(decoder, std::string(bytes) + "a"), std::vector<std::int16_t>{'a'})
        << ::testing::PrintToString(bytes);
  }
}

TEST_F(KeyDecoderTest, AnUnfinishedSequenceIsDroppedAtTheTimeout) {
  EXPECT_TRUE(decoder.Feed("\x1b[1;5", kStart).empty());
  // Past its wait a begun sequence gives no event at all, unlike a lone ESC, which becomes the
  // Escape key. The "a" that follows is then a letter and not the final byte of the old CSI.
  EXPECT_TRUE(decoder.Expire(kStart + 1s).empty());
  EXPECT_EQ(Codes(decoder.Feed("a", kStart + 2s)), std::vector<std::int16_t>{'a'});
}

TEST_F(KeyDecoderTest, ASequenceBrokenByAnotherStartsAgain) {
  // An ESC inside a CSI drops what was begun and opens a new sequence. No Escape key comes out for
  // it.
  EXPECT_EQ(Decode(decoder, "\x1b[1\x1b[A"), std::vector<std::int16_t>{key::kUp});
}

TEST_F(KeyDecoderTest, EndlessGarbageDoesNotPileUp) {
  // A CSI sequence of any length is passed over up to its final byte, or
  // until its pause is over, without being held.
  std::string garbage = "\x1b[";
  // With the introducer this makes 402 bytes, far longer than any key of the tables above.
  for (int i = 0; i < 200; ++i) garbage += "1;";
  EXPECT_TRUE(decoder.Feed(garbage, kStart).empty());
  // The introducer is cut off, so these 400 bytes are plain parameters that count only as a
  // continuation. If the first read had ended the sequence, they would be typed.
  EXPECT_TRUE(decoder.Feed(garbage.substr(2), kStart + 1ms).empty());
  // Measured from the second read, which is the later of the two, so the wait is over whichever
  // read it runs from.
  EXPECT_TRUE(decoder.Expire(kStart + 1ms + KeyDecoder::kLongestEscapeTimeout).empty());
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
      {"cursor position report at the top left", "\x1b[1;1R"},
      {"device attributes", "\x1b[?64;1;2;6;9;15;18;21;22c"},
      {"CSI of 200 parameter bytes", long_csi},
      {"focus in", "\x1b[I"},
  };
}

TEST_F(KeyDecoderTest, TerminalRepliesNeverBecomeKeys) {
  for (const ReplyCase& reply : TerminalReplies()) {
    KeyDecoder fresh = Answering();
    EXPECT_EQ(Decode(fresh, "a" + reply.bytes + "b"), (std::vector<std::int16_t>{'a', 'b'})) << reply.name;
  }
}

TEST_F(KeyDecoderTest, TerminalRepliesSplitAnywhereNeverBecomeKeys) {
  for (const ReplyCase& reply : TerminalReplies()) {
    const std::string input = "a" + reply.bytes + "b";
    // Every cut of the short ones; the long ones around their ends.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      if (cut > 40 && cut + 40 < input.size()) continue;
      KeyDecoder fresh = Answering();
      std::vector<KeyEvent> events = fresh.Feed(input.substr(0, cut), kStart);
      for (const KeyEvent& e : fresh.Feed(input.substr(cut), kStart + 10ms)) events.push_back(e);
      for (const KeyEvent& e : fresh.Expire(kStart + 1s)) events.push_back(e);
      EXPECT_EQ(Codes(events), (std::vector<std::int16_t>{'a', 'b'})) << reply.name << " cut at " << cut;
    }
  }
}

// A begun sequence cut in two, the second part a pause later that is longer
// than the lone-ESC wait (the host expires what it holds meanwhile): it is
// held until its end and gives what it gives whole, at every cut. A cut
// right after the ESC leaves a lone ESC, which its own short wait decides.
struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> events;
};

// Here the kinds and cells matter as well, so the expected results are whole events. A reply that
// means nothing to the program has an empty list.
std::vector<SplitCase> SplitCases() {
  std::string long_reply = "\x1b[";
  for (int i = 0; i < 40; ++i) long_reply += "1;";
  long_reply += "11y";
  // SGR reports give the column before the row, so "0;12;5M" is a click at row 5, column 12. The
  // protocol's ESC [ 27 u is the Escape key as a full sequence, so it is decided by its final u
  // and needs no timeout.
  return {
      {"a CSI of 40 parameters", long_reply, {}},
      {"a colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
      {"a device attributes reply", "\x1b[?64;1;2;6;22c", {}},
      {"an SGR mouse press", "\x1b[<0;12;5M", {MouseEvent(KeyKind::kClick, 5, 12)}},
      {"an SGR mouse release", "\x1b[<0;12;5m", {}},
      {"an arrow", "\x1b[A", {ExtendedKey(scan::kUp)}},
      {"an SS3 F1", "\x1bOP", {ExtendedKey(scan::kF1)}},
      {"Ctrl-Left", "\x1b[1;5D", {ExtendedKey(scan::kCtrlLeft)}},
      {"a protocol ESC", "\x1b[27u", {CharacterKey(27)}},
  };
}

TEST_F(KeyDecoderTest, ABegunSequenceSplitAnywhereIsHeldUntilItsEnd) {
  constexpr auto kPause = 50ms;
  static_assert(kPause > KeyDecoder::kEscapeTimeout && kPause < KeyDecoder::kLongestEscapeTimeout);
  for (const SplitCase& c : SplitCases()) {
    const std::string input = "a" + c.bytes + "b";
    std::vector<KeyEvent> expected{CharacterKey('a')};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    expected.push_back(CharacterKey('b'));
    for (std::size_t cut = 3; cut < input.size(); ++cut) {
      KeyDecoder fresh = Answering();
      std::vector<KeyEvent> events = fresh.Feed(input.substr(0, cut), kStart);
      for (const KeyEvent& e : fresh.Expire(kStart + kPause)) events.push_back(e);
      for (const KeyEvent& e : fresh.Feed(input.substr(cut), kStart + kPause)) events.push_back(e);
      for (const KeyEvent& e : fresh.Expire(kStart + 2s)) events.push_back(e);
      EXPECT_EQ(events, expected) << c.name << " cut at " << cut;
    }
  }
}

TEST_F(KeyDecoderTest, ABegunSequenceIsGivenUpAfterHalfASecondOrAtAByteNotItsOwn) {
  // Given up once its wait is over: what comes later is typed.
  EXPECT_TRUE(decoder.Feed("\x1b[1;1", kStart).empty());
  // One millisecond before its deadline the sequence is still held.
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kLongestEscapeTimeout - 1ms).empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), kStart + KeyDecoder::kLongestEscapeTimeout);
  // No Expire comes before this Feed, so Feed itself has to apply the deadline before it looks at
  // the new byte. Otherwise the "y" would end the old CSI and vanish.
  EXPECT_EQ(Codes(decoder.Feed("y", kStart + KeyDecoder::kLongestEscapeTimeout)), std::vector<std::int16_t>{'y'});
  // A control byte cannot belong to a CSI: the sequence ends there and the
  // byte is itself.
  EXPECT_EQ(Decode(decoder, "\x1b[1;1\rz"), (std::vector<std::int16_t>{key::kEnter, 'z'}));
  // The lone ESC keeps its short wait.
  EXPECT_TRUE(decoder.Feed("\x1b", kStart + 5s).empty());
  // The long wait of the earlier sequences must not carry over: the ESC at 5 s is due 25 ms later.
  EXPECT_EQ(*decoder.Deadline(), kStart + 5s + KeyDecoder::kEscapeTimeout);
}

// Bracketed paste: what arrives between ESC [ 200 ~ and ESC [ 201 ~.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

std::vector<KeyEvent> PastedText(std::string_view codes) {
  std::vector<KeyEvent> events;
  // Takes codes and not UTF-8, one event per char. The cast keeps a code above 127 from turning
  // negative where char is signed.
  for (const char c : codes) events.push_back(PastedCharacter(static_cast<std::uint8_t>(c)));
  return events;
}

// Like Decode, but it keeps the whole events and expires after 2 s, so a begun sequence is given
// up as well as a lone ESC.
std::vector<KeyEvent> Events(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<KeyEvent> events = decoder.Feed(bytes, kStart);
  for (const KeyEvent& event : decoder.Expire(kStart + 2s)) events.push_back(event);
  return events;
}

std::vector<KeyEvent> Joined(std::vector<KeyEvent> first, const std::vector<KeyEvent>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct PasteCase {
  const char* name;
  std::string text;
  std::vector<KeyEvent> events;
};

std::vector<PasteCase> PasteCases() {
  return {
      {"plain text", "line01 text", PastedText("line01 text")},
      {"every kind of line break is one", "a\r\nb\nc\rd\r\n\r\ne", PastedText("a\rb\rc\rd\r\re")},
      {"a tab is a blank", "a\tb", PastedText("a b")},
      {"an ESC is dropped alone", "li\x1bne03", PastedText("line03")},
      {"Ctrl-C and other control bytes are dropped",
       "abc\x03"
       "def\x1a\x7f\b\x1c",
       PastedText("abcdef")},
      {"cursor and function keys are dropped", "a\x1b[Ab\x1bOPc\x1b[1;5D\x1b[24~d", PastedText("abcd")},
      {"a colour of a copied log is dropped", "\x1b[31mred\x1b[0m", PastedText("red")},
      {"UTF-8 as code page 437", "\xc3\xa9\xc2\xbd", {PastedCharacter(130), PastedCharacter(171)}},
      {"a character without a glyph is its nearest form",
       "a\xe2\x82\xac"
       "b",
       Joined(Joined(PastedText("a"), NearestFormKeys("EUR", KeyKind::kPasted)), PastedText("b"))},
  };
}

TEST_F(KeyDecoderTest, APasteIsTextNeverCommands) {
  for (const PasteCase& c : PasteCases()) {
    KeyDecoder fresh{{}};
    std::vector<KeyEvent> expected{CharacterKey('x')};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    expected.push_back(ExtendedKey(scan::kUp));
    std::string input("x");
    input.append(kPasteStart).append(c.text).append(kPasteEnd).append("\x1b[A");
    EXPECT_EQ(Events(fresh, input), expected) << c.name;
  }
}

TEST_F(KeyDecoderTest, APasteSplitAnywhereGivesTheSameText) {
  // The cuts reach each joint of this input. Cut 9, after the six bytes of the start marker and
  // "ab CR", parts the CR from its LF, and the two must still give one break.
  const std::string input = std::string(kPasteStart) + "ab\r\ncd\x1b[Ae" + std::string(kPasteEnd) + "\r";
  std::vector<KeyEvent> expected = PastedText("ab\rcde");
  expected.push_back(CharacterKey(13));
  // From the cut after the introducer on (a lone ESC has its own wait).
  for (std::size_t cut = 2; cut < input.size(); ++cut) {
    KeyDecoder fresh{{}};
    std::vector<KeyEvent> events = fresh.Feed(input.substr(0, cut), kStart);
    // A cut inside the end marker may leave just its ESC. The pause is longer than the short wait,
    // so within a paste that ESC has to be held on, or the rest of the marker would come through
    // as text.
    for (const KeyEvent& e : fresh.Expire(kStart + 50ms)) events.push_back(e);
    for (const KeyEvent& e : fresh.Feed(input.substr(cut), kStart + 50ms)) events.push_back(e);
    for (const KeyEvent& e : fresh.Expire(kStart + 2s)) events.push_back(e);
    EXPECT_EQ(events, expected) << "cut at " << cut;
  }
}

// A paste ends at its end marker, however slowly its bytes come, or after a
// second without a byte: a link that splits or drops a marker never takes
// the keyboard away. Each case is fed in parts at the times given, then ESC
// a pause later: it is always the ESC key.
struct PasteEndCase {
  const char* name;
  std::vector<std::pair<std::chrono::milliseconds, std::string>> parts;
  std::vector<KeyEvent> events;
};

TEST_F(KeyDecoderTest, APasteEndsAtItsEndMarkerOrAfterAPause) {
  const PasteEndCase cases[] = {
      {"its end marker split by 0.8 s",
       {{0ms, "\x1b[200~pasted\x1b[20"}, {800ms, "1~x"}},
       Joined(PastedText("pasted"), {CharacterKey('x')})},
      {"no end marker: a second's pause ends it",
       {{0ms, "\x1b[200~abc"}, {1000ms, "d"}},
       Joined(PastedText("abc"), {CharacterKey('d')})},
      {"a pause shorter than a second keeps it a paste",
       {{0ms, "\x1b[200~ab"}, {900ms, "c"}, {1800ms, "d"}},
       PastedText("abcd")},
      {"a part of its end marker is given up with it",
       {{0ms, "\x1b[200~ab\x1b[20"}, {1000ms, "1~c"}},
       Joined(PastedText("ab"), {CharacterKey('1'), CharacterKey('~'), CharacterKey('c')})},
      {"a lone ESC inside is dropped", {{0ms, "\x1b[200~a\x1b"}, {500ms, "b\x1b[201~"}}, PastedText("ab")},
  };
  for (const PasteEndCase& c : cases) {
    KeyDecoder fresh{{}};
    std::vector<KeyEvent> events;
    MonoTime last = kStart;
    for (const auto& [at, bytes] : c.parts) {
      last = kStart + at;
      for (const KeyEvent& e : fresh.Expire(last)) events.push_back(e);
      for (const KeyEvent& e : fresh.Feed(bytes, last)) events.push_back(e);
    }
    EXPECT_EQ(events, c.events) << c.name;
    const MonoTime later = last + KeyDecoder::kPasteEndPause;
    EXPECT_TRUE(fresh.Expire(later).empty()) << c.name;
    EXPECT_TRUE(fresh.Feed("\x1b", later).empty()) << c.name;
    EXPECT_EQ(fresh.Expire(later + KeyDecoder::kEscapeTimeout), std::vector<KeyEvent>{CharacterKey(27)}) << c.name;
  }
}

// SGR mouse reports (modes 1000 and 1006): CSI < button ; column ; row, M
// for a press and m for a release.
struct MouseCase {
  const char* name;
  const char* bytes;
  std::vector<KeyEvent> events;
};

TEST_F(KeyDecoderTest, MouseReportsGiveClicksAndTheWheelNeverKeys) {
  // The button number is a sum: 16 is added for Ctrl and 32 for motion, and 64 starts the wheel.
  // So 16 still is a left press, 32 is a drag and gives nothing, and 66 is a sideways wheel. Cells
  // count from 1 on a screen of 80 by 25: column 80, row 25 is taken, while column 81 or row 26 is
  // dropped.
  const MouseCase cases[] = {
      {"left press", "\x1b[<0;12;5M", {MouseEvent(KeyKind::kClick, 5, 12)}},
      {"left release", "\x1b[<0;12;5m", {}},
      {"Ctrl and a left press", "\x1b[<16;12;5M", {MouseEvent(KeyKind::kClick, 5, 12)}},
      {"wheel up", "\x1b[<64;3;4M", {MouseEvent(KeyKind::kWheelUp, 4, 3)}},
      {"wheel down", "\x1b[<65;3;4M", {MouseEvent(KeyKind::kWheelDown, 4, 3)}},
      {"sideways wheel", "\x1b[<66;3;4M", {}},
      {"middle button", "\x1b[<1;3;4M", {}},
      {"right button", "\x1b[<2;3;4M", {}},
      {"drag with the left button", "\x1b[<32;3;4M", {}},
      {"the last cell", "\x1b[<0;80;25M", {MouseEvent(KeyKind::kClick, 25, 80)}},
      {"right of the screen", "\x1b[<0;81;25M", {}},
      {"below the screen", "\x1b[<0;80;26M", {}},
      {"a column past 223", "\x1b[<0;300;2M", {}},
      {"X10 form", "\x1b[M !!", {}},
      {"no row", "\x1b[<0;12M", {}},
      {"inside a paste", "\x1b[200~\x1b[<0;12;5M\x1b[201~", {}},
  };
  for (const MouseCase& c : cases) {
    KeyDecoder fresh{{}};
    std::vector<KeyEvent> expected{CharacterKey('a')};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    expected.push_back(CharacterKey('b'));
    EXPECT_EQ(Events(fresh, std::string("a") + c.bytes + "b"), expected) << c.name;
  }
}

TEST_F(KeyDecoderTest, ASecondPressOnTheSameCellSoonIsADoubleClick) {
  struct Press {
    std::chrono::milliseconds at;
    int column;
    KeyKind kind;
  };
  // The presses share one decoder, which remembers the last one. The gap of 300 ms makes a double
  // click and uses up the pair, so the press at 400 ms is single. The next comes 600 ms later and
  // is too late. At 1200 ms only the column differs, and 400 ms after that is soon enough again.
  // The limit thus lies between 400 and 600 ms.
  const Press presses[] = {
      {0ms, 10, KeyKind::kClick},          {300ms, 10, KeyKind::kDoubleClick},  // soon, same cell
      {400ms, 10, KeyKind::kClick},                                             // a third press starts again
      {1000ms, 10, KeyKind::kClick},                                            // too late for a double click
      {1200ms, 11, KeyKind::kClick},                                            // another cell
      {1600ms, 11, KeyKind::kDoubleClick}, {1700ms, 11, KeyKind::kClick},
  };
  for (const Press& press : presses) {
    // Each press is followed by its release in the same read. The release gives no event and must
    // not make the decoder forget the press.
    const std::string report =
        "\x1b[<0;" + std::to_string(press.column) + ";3M\x1b[<0;" + std::to_string(press.column) + ";3m";
    EXPECT_EQ(decoder.Feed(report, kStart + press.at),
              std::vector<KeyEvent>{MouseEvent(press.kind, 3, static_cast<std::int16_t>(press.column))})
        << "press at " << press.at.count() << " ms";
  }
}

TEST_F(KeyDecoderTest, TheKeyboardProtocolsRepliesAreToldApart) {
  EXPECT_EQ(Codes(decoder.Feed("a\x1b[?1u\x1b[?62;22c\x1b[?64;1c"
                               "b",
                               kStart)),
            (std::vector<std::int16_t>{'a', 'b'}));
  EXPECT_EQ(decoder.TakeReplies(),
            (std::vector<TerminalReply>{TerminalReply::kKeyboardFlags, TerminalReply::kDeviceAttributes,
                                        TerminalReply::kDeviceAttributes}));
  EXPECT_TRUE(decoder.TakeReplies().empty());
  // Split, they are the same replies.
  decoder.Feed("\x1b[?", kStart);
  decoder.Feed("0u\x1b", kStart + 50ms);
  decoder.Feed("[?6c", kStart + 100ms);
  EXPECT_EQ(decoder.TakeReplies(),
            (std::vector<TerminalReply>{TerminalReply::kKeyboardFlags, TerminalReply::kDeviceAttributes}));
}

TEST_F(KeyDecoderTest, AControlStringCutShortEndsThere) {
  // CAN and SUB cancel a string; another ESC starts a sequence of its own;
  // a string left open is given up at its bound: what came after its
  // introducer was typed.
  decoder = Answering();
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
  EXPECT_EQ(Codes(decoder.Feed("x", kStart + 1s)), (std::vector<std::int16_t>{'a', 'b', 'c', 'x'}));
}

// Alt-Shift-P (ESC P) and the other string introducers typed, then keys at
// five a second. Where no reply is awaited the introducer is an Alt key at
// once; while one is, the string is held for its bound from the introducer,
// never renewed by a byte, then given up: no key is lost either way.
TEST(KeyDecoderControlStringTest, ATypedIntroducerLosesNoKeyTypedAfterIt) {
  for (const char introducer : std::string_view("P]_^X")) {
    for (const bool awaiting : {false, true}) {
      KeyDecoder decoder = awaiting ? Answering() : KeyDecoder{{}};
      const std::string name = std::string("ESC ") + introducer + (awaiting ? " while a reply is awaited" : "");
      std::vector<KeyEvent> events = decoder.Feed(std::string("\x1b") + introducer, kStart);
      const std::string typed = "hello";
      for (std::size_t i = 0; i < typed.size(); ++i) {
        const MonoTime at = kStart + 200ms * static_cast<int>(i + 1);
        for (const KeyEvent& e : decoder.Expire(at)) events.push_back(e);
        for (const KeyEvent& e : decoder.Feed(typed.substr(i, 1), at)) events.push_back(e);
      }
      EXPECT_EQ(Codes(events), (std::vector<std::int16_t>{'h', 'e', 'l', 'l', 'o'})) << name;
      ASSERT_FALSE(decoder.Deadline().has_value()) << name;
    }
  }
}

// Where no reply is awaited, a control string that comes whole is still no
// text; one that has not come whole is typed as it came.
TEST_F(KeyDecoderTest, AControlStringThatComesWholeIsPassedOverAtAnyTime) {
  EXPECT_EQ(Decode(decoder, "a\x1b]11;rgb:0000/0000/0000\x1b\\b\x1bP1$r0m\x1b\\c"),
            (std::vector<std::int16_t>{'a', 'b', 'c'}));
  EXPECT_EQ(Decode(decoder, "a\x1b]11;x"), (std::vector<std::int16_t>{'a', '1', '1', ';', 'x'}));
}

// A mouse report and a reply have shapes no typed key has: held a second
// for each byte, they are whole however a slow link splits them.
TEST_F(KeyDecoderTest, AReportSplitBySeveralTenthsOfASecondIsStillAReport) {
  EXPECT_TRUE(decoder.Feed("\x1b[?", kStart).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 700ms).empty());
  EXPECT_TRUE(decoder.Feed("1u", kStart + 700ms).empty());
  EXPECT_EQ(decoder.TakeReplies(), std::vector<TerminalReply>{TerminalReply::kKeyboardFlags});
  EXPECT_TRUE(decoder.Feed("\x1b[<0;10;", kStart + 2s).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 2s + 700ms).empty());
  EXPECT_EQ(decoder.Feed("9M", kStart + 2s + 700ms), std::vector<KeyEvent>{MouseEvent(KeyKind::kClick, 9, 10)});
  // More than a second apart, the parts are not joined.
  EXPECT_TRUE(decoder.Feed("\x1b[<0;10;", kStart + 5s).empty());
  EXPECT_TRUE(decoder.Expire(kStart + 5s + KeyDecoder::kReportTimeout).empty());
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// ISO 8859-1 as the platform reads it: each byte its own code point; 0x80
// to 0x9F, the C1 controls, have no code.
EightBitInput Latin1() {
  EightBitInput input;
  for (int b = 0xA0; b < 0x100; ++b) {
    input.codes[static_cast<std::size_t>(b - 0x80)] = UnicodeToCp437(static_cast<char32_t>(b)).value_or(0);
  }
  return input;
}

// The program never asks for 8-bit controls: a byte from 0x80 to 0x9F never
// begins a sequence, and what follows it is typed as it is.
TEST(KeyDecoderEightBitTest, SingleByteCharactersAndNoEightBitControls) {
  KeyDecoder decoder({}, KeyDecoderSettings{KeyDecoder::kEscapeTimeout, Latin1()});
  const std::vector<std::pair<std::string, std::vector<std::int16_t>>> cases = {
      {"\xe9", {130}},                    // é
      {"\xa3\xdf\xe4", {156, 225, 132}},  // £ ß ä
      {"a\x9d"
       "11\x9c"
       "b",
       {'a', '1', '1', 'b'}},  // what would be OSC ... ST
      {"a\x90"
       "1$\x1b"
       "b",
       {'a', '1', '$'}},  // DCS; ESC b is an Alt key of no use
      {"a\x9b"
       "A\x8fP",
       {'a', 'A', 'P'}},  // CSI and SS3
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

// UTF-8 whose second byte is one of 0x90 to 0x9F (ß, Ø, Ð, Ý, Þ, ‘, ”, the
// Cyrillic capitals), typed a key at a time: nothing is held after it.
TEST(KeyDecoderEightBitTest, UtfEightWithC1SecondBytesHoldsNothing) {
  KeyDecoder decoder{{}};
  const std::string typed =
      "Stra\xc3\x9f"
      "e \xc3\x98\xd0\x9f\xe2\x80\x9d x";
  std::vector<KeyEvent> events;
  MonoTime at = kStart;
  for (const char byte : typed) {
    at += 140ms;
    for (const KeyEvent& e : decoder.Feed(std::string(1, byte), at)) events.push_back(e);
    EXPECT_EQ(decoder.Deadline().has_value(), decoder.HeldBytes() > 0);
  }
  // ß as code page 437, Ø as its nearest form, П as one ? (it has none), ” as ".
  EXPECT_EQ(Codes(events), (std::vector<std::int16_t>{'S', 't', 'r', 'a', 225, 'e', ' ', 'O', '?', '"', ' ', 'x'}));
}

TEST(KeyDecoderEscapeWaitTest, ChosenFromEscdelayAndTheSession) {
  using std::chrono::milliseconds;
  // The three strings take the place of environment values, where a null pointer means that the
  // variable isn't set.
  struct WaitCase {
    const char* escdelay;
    const char* ssh_tty;
    const char* ssh_connection;
    milliseconds wait;
  };
  // A whole, non-negative number in the first field wins, even 0, and even in a remote session.
  // Text, a negative number, trailing letters or an overflow count as no number, and then the
  // session decides: 100 ms if either of the other two is set, else 25 ms. So "-5" with a remote
  // terminal gives 100 and "10ms" without one gives 25. An empty string counts as unset.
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
    // The message replaces null pointers by text, as a null char pointer must not be streamed.
    EXPECT_EQ(ChooseEscapeWait(c.escdelay, c.ssh_tty, c.ssh_connection), c.wait)
        << (c.escdelay ? c.escdelay : "(unset)") << " " << (c.ssh_tty ? c.ssh_tty : "-") << " "
        << (c.ssh_connection ? c.ssh_connection : "-");
  }
}

TEST(KeyDecoderEscapeWaitTest, ALongerWaitJoinsASlowKey) {
  KeyDecoder decoder({}, KeyDecoderSettings{100ms, std::nullopt});
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  // 60 ms is past the default wait but inside the 100 ms set here, so the ESC is still held and
  // the late "[A" completes it.
  EXPECT_TRUE(decoder.Expire(kStart + 60ms).empty());
  EXPECT_EQ(Codes(decoder.Feed("[A", kStart + 60ms)), std::vector<std::int16_t>{key::kUp});
  EXPECT_TRUE(decoder.Feed("\x1b", kStart + 1s).empty());
  EXPECT_EQ(Codes(decoder.Expire(kStart + 1s + 100ms)), std::vector<std::int16_t>{27});
}

TEST(KeyDecoderEscapeWaitTest, TheTailOfASplitKeyIsConsumedAndTheWaitDoubles) {
  // Tails of keys the program doesn't know are listed too: they must be consumed like the others.
  // The last two come in two reads, so the decoder has to keep following a tail that isn't
  // finished.
  const std::vector<std::vector<std::string>> tails = {
      {"[A"}, {"OP"}, {"[1;5D"}, {"[24~"}, {"[1;2A"}, {"[1;5", "D"}, {"O", "S"},
  };
  for (const std::vector<std::string>& tail : tails) {
    KeyDecoder decoder{{}};
    MonoTime now = kStart;
    decoder.Feed("\x1b", now);
    now += KeyDecoder::kEscapeTimeout;
    // The Escape key is out and can't be taken back. What can still be done is to keep the rest of
    // the key from being typed.
    EXPECT_EQ(Codes(decoder.Expire(now)), std::vector<std::int16_t>{27});
    std::vector<KeyEvent> events;
    for (const std::string& part : tail) {
      now += 10ms;
      for (const KeyEvent& e : decoder.Feed(part, now)) events.push_back(e);
    }
    // The late Expire shows that the tail was really dropped and not just held back to be typed
    // later.
    for (const KeyEvent& e : decoder.Expire(now + 1s)) events.push_back(e);
    EXPECT_TRUE(events.empty()) << "the tail was typed: " << ::testing::PrintToString(tail);
    // The tail proves that the wait was too short for this line, so it goes from 25 ms to 50 ms.
    EXPECT_EQ(decoder.EscapeWait(), 50ms) << ::testing::PrintToString(tail);
  }
}

TEST(KeyDecoderEscapeWaitTest, TheWaitGrowsUpToHalfASecondAndThenHolds) {
  KeyDecoder decoder{{}};
  MonoTime now = kStart;
  std::vector<std::chrono::milliseconds> waits;
  for (int split = 0; split < 6; ++split) {
    decoder.Feed("\x1b", now);
    // Uses the current wait and not the constant, so the ESC times out in each round however far
    // the wait has grown.
    now += decoder.EscapeWait();
    decoder.Expire(now);
    now += 5ms;
    decoder.Feed("[B", now);
    waits.push_back(decoder.EscapeWait());
    // Long enough that the next ESC has nothing to do with this round.
    now += 1s;
  }
  // Starting at 25 ms, each split doubles the wait. After 400 the next step would be 800, which is
  // cut to 500, and a further split leaves it there.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms, 400ms, 500ms, 500ms}));
  // Now a key whose bytes come 450 ms apart is still one key.
  decoder.Feed("\x1b", now);
  EXPECT_TRUE(decoder.Expire(now + 450ms).empty());
  EXPECT_EQ(Codes(decoder.Feed("[A", now + 450ms)), std::vector<std::int16_t>{key::kUp});
}

// Found by fuzzing: the tail of a decided ESC that never ends grew without
// bound. It is passed over like any long CSI, and the keys after it count.
TEST(KeyDecoderEscapeWaitTest, AnEndlessTailOfADecidedEscapeIsBounded) {
  KeyDecoder decoder{{}};
  decoder.Feed("\x1b", kStart);
  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  decoder.Feed("[5", kStart + 40ms);
  for (int i = 0; i < 20; ++i) {
    decoder.Feed(std::string(10, '8'), kStart + 40ms);
    EXPECT_LE(decoder.HeldBytes(), KeyDecoder::kLongestSequence);
  }
  EXPECT_EQ(Codes(decoder.Feed("~a", kStart + 50ms)), std::vector<std::int16_t>{'a'});
}

TEST(KeyDecoderEscapeWaitTest, WhatFollowsARealEscapeIsTypedAsItIs) {
  // These begin like a tail, or not at all, but don't end as one. What was held must then come out
  // complete and in order: for "[abc" the bracket too, ahead of the letters.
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
    // This is 15 ms after the Escape key came out, close enough for a tail to be expected.
    std::vector<KeyEvent> events = decoder.Feed(typed, kStart + 40ms);
    for (const KeyEvent& e : decoder.Expire(kStart + 1s)) events.push_back(e);
    EXPECT_EQ(Codes(events), codes) << typed;
    // Typed text says nothing about a slow line, so it must not lengthen the wait.
    EXPECT_EQ(decoder.EscapeWait(), KeyDecoder::kEscapeTimeout) << typed;
  }
  // Long after the ESC, the same bytes are typed text.
  KeyDecoder decoder{{}};
  decoder.Feed("\x1b", kStart);
  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  // The bytes are those of an arrow's tail, but two seconds after the ESC they are no longer taken
  // for one.
  EXPECT_EQ(Codes(decoder.Feed("[A", kStart + 2s)), (std::vector<std::int16_t>{'[', 'A'}));
}

TEST_F(KeyDecoderTest, AResumeForgetsAKeySplitByTheStop) {
  EXPECT_TRUE(decoder.Feed("\x1b[", kStart).empty());
  decoder.Resume(kStart + 1s);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Codes(decoder.Feed("A", kStart + 1s)), std::vector<std::int16_t>{'A'});
}

// A paste cut by a stop goes on as a paste after it (its rest is no keys),
// and still ends: at its end marker, or a pause after the resume when the
// marker never comes.
TEST_F(KeyDecoderTest, APasteCutByAStopStaysAPasteAndStillEnds) {
  for (const bool marker_comes : {true, false}) {
    KeyDecoder fresh{{}};
    EXPECT_EQ(fresh.Feed("\x1b[200~ab", kStart), PastedText("ab"));
    const MonoTime resumed = kStart + 30s;
    fresh.Resume(resumed);
    EXPECT_EQ(fresh.Feed("c\x1b[A\x03", resumed), PastedText("c"));
    MonoTime later = resumed + KeyDecoder::kPasteEndPause;
    if (marker_comes) {
      EXPECT_TRUE(fresh.Feed("\x1b[201~", resumed + 10ms).empty());
      later = resumed + 20ms;
    }
    EXPECT_TRUE(fresh.Expire(later).empty());
    EXPECT_EQ(Codes(fresh.Feed("\x1bOP", later)), std::vector<std::int16_t>{key::kF1}) << marker_comes;
  }
}

TEST_F(KeyDecoderTest, DropDecidedKeepsALoneEscapeForItsPause) {
  EXPECT_EQ(Codes(decoder.Feed("ab\x1b", kStart)), (std::vector<std::int16_t>{'a', 'b'}));
  // No new bytes are passed. The drop discards what is decided, and an ESC that came through Feed
  // a millisecond ago isn't decided yet.
  decoder.DropDecided("", kStart + 1ms);
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + 2ms).empty());
  // The wait still runs from the Feed at kStart: the drop at 1 ms neither shortens it nor starts
  // it again.
  EXPECT_EQ(Codes(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout)), std::vector<std::int16_t>{27});
}

// A flush at every marquee step, with an ESCDELAY longer than a paste's
// pause: the ESC still waits out its own pause and is the ESC key.
TEST(KeyDecoderEscapeWaitTest, RepeatedFlushesKeepALoneEscapeForALongWait) {
  KeyDecoder decoder({}, KeyDecoderSettings{2000ms, std::nullopt});
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  std::vector<KeyEvent> events;
  for (MonoTime now = kStart + 165ms; now < kStart + 2s; now += 165ms) {
    EXPECT_TRUE(decoder.DropDecided("", now).empty());
    for (const KeyEvent& e : decoder.Expire(now)) events.push_back(e);
  }
  for (const KeyEvent& e : decoder.Expire(kStart + 2s)) events.push_back(e);
  EXPECT_EQ(events, std::vector<KeyEvent>{CharacterKey(27)});
}

// The main screen flushes at every marquee step: a paste without its end
// still ends a second after its last byte, and the F key after it acts,
// while a paste whose bytes keep coming stays a paste.
TEST_F(KeyDecoderTest, FlushesAtEveryStepNeitherRenewNorCutAPaste) {
  for (const bool bytes_keep_coming : {false, true}) {
    KeyDecoder fresh{{}};
    EXPECT_EQ(fresh.Feed("\x1b[200~abc", kStart), PastedText("abc"));
    std::vector<KeyEvent> events;
    MonoTime now = kStart;
    for (now += 165ms; now < kStart + 3s; now += 165ms) {
      for (const KeyEvent& e : fresh.DropDecided(bytes_keep_coming ? "x" : "", now)) events.push_back(e);
      for (const KeyEvent& e : fresh.Expire(now)) events.push_back(e);
    }
    const std::vector<KeyEvent> keys = fresh.Feed("\x1bOS", now);
    if (bytes_keep_coming) {
      EXPECT_EQ(events.size(), 18u);
      EXPECT_TRUE(
          std::all_of(events.begin(), events.end(), [](const KeyEvent& e) { return e == PastedCharacter('x'); }));
      EXPECT_TRUE(keys.empty()) << "an F key inside a paste is no command";
    } else {
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(Codes(keys), std::vector<std::int16_t>{key::kF4});
    }
  }
}

TEST_F(KeyDecoderTest, DropDecidedDropsALoneEscapeThatWaitedUnread) {
  // Read by the flush itself: it may have waited for seconds, so it was
  // pressed before the flush.
  decoder.DropDecided("ab\x1b", kStart);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_TRUE(decoder.Expire(kStart + KeyDecoder::kEscapeTimeout).empty());
  // A begun sequence that is handed to DropDecided itself goes the same way as the ESC, so the "A"
  // afterwards is a plain letter.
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
    // Events that Feed returns here, such as the "a" before the ESC, are ignored. The test is
    // about the part still held.
    fresh.Feed(first, kStart);
    fresh.DropDecided("", kStart + 1ms);
    const std::vector<std::int16_t> codes = Codes(fresh.Feed(second, kStart + 5ms));
    // One code means that the two parts were joined. The next check rules out the other way to get
    // one code, in which the start was dropped and the last byte typed.
    EXPECT_EQ(codes.size(), 1u) << ::testing::PrintToString(first + second);
    EXPECT_NE(codes, std::vector<std::int16_t>{second.back()}) << "the tail arrived as a letter";
  }
}

TEST_F(KeyDecoderTest, DropDecidedDropsCompleteKeysAndATimedOutEscape) {
  decoder.DropDecided("ab\x1b[A\x1bOP\r", kStart);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Codes(decoder.Feed("\x1b", kStart + 1s)), std::vector<std::int16_t>{});
  // Called at exactly the ESC's deadline, so the key counts as decided and is dropped with the
  // rest instead of being returned by a later call.
  decoder.DropDecided("", kStart + 1s + KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(Decode(decoder, "z"), std::vector<std::int16_t>{'z'});
}

TEST_F(KeyDecoderTest, CtrlAtIsAnExtendedKeyNotAnEmptyEvent) {
  // The string is built with its length, since a literal holding just a NUL would pass as an empty
  // view. Extended keys have negative codes, so the result can't be mistaken for a character with
  // code 0.
  EXPECT_EQ(Decode(decoder, std::string(1, '\0')), std::vector<std::int16_t>{-3});
}

TEST(KeyDecoderTerminalKeysTest, TheTerminalsOwnStringsComeFirst) {
  // The second string would be Home by its standard form, and the terminal's meaning wins. The
  // third is a single control byte, and there the built-in Backspace wins, so a terminal whose
  // Left key sends 0x08 can't take Backspace away.
  KeyDecoder decoder({
      {"\x1b[99~", ExtendedKey(scan::kF1)},     // a string no standard form has
      {"\x1b[1~", ExtendedKey(scan::kInsert)},  // one that means another key here
      {"\x08", ExtendedKey(scan::kLeft)},       // Backspace stays Backspace
  });
  EXPECT_EQ(Decode(decoder, "\x1b[99~"), std::vector<std::int16_t>{key::kF1});
  EXPECT_EQ(Decode(decoder, "\x1b[1~"), std::vector<std::int16_t>{key::kInsert});
  EXPECT_EQ(Decode(decoder, "\x08"), std::vector<std::int16_t>{key::kBackspace});
  // Giving the terminal's strings doesn't switch off the standard forms: a sequence that the list
  // lacks is still read by its structure.
  EXPECT_EQ(Decode(decoder, "\x1b[1;5D"), std::vector<std::int16_t>{key::kCtrlLeft});
}

}  // namespace
}  // namespace jotbox
