// Input records to the keyboard buffer's events: PC key codes, characters
// by their nearest forms, pastes, Ctrl-C, the mouse and resizes.
#include "host/windows/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/device/key_codes.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;

// One key record with a repeat count of 1. Fields not set here, the scan code among them, stay
// zero, so the expected keys must come from the virtual key, the character and the control state.
INPUT_RECORD Key(WORD virtual_key, wchar_t character, DWORD state = 0, bool down = true) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A key pressed and let go, as the console reports typing.
std::vector<INPUT_RECORD> Typed(WORD virtual_key, wchar_t character, DWORD state = 0) {
  // The release carries the same key and character as the press, so a decoder that took both would
  // give two keys where the tests expect one.
  return {Key(virtual_key, character, state), Key(virtual_key, character, state, false)};
}

// With flags at 0 the record reports a button change: a set bit in buttons is a button that is
// down, and 0 means all are up. Positions are zero-based cells of the console buffer.
INPUT_RECORD Mouse(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = COORD{x, y};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

// One row of the table below: the record's three inputs and the single key they must give. The
// name also becomes the test's name, so it has to be unique and made of letters and digits.
struct KeyCase {
  const char* name;
  WORD virtual_key;
  wchar_t character;
  DWORD state;
  KeyEvent key;
};

class ConsoleKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyTest, GivesThePcKeyCode) {
  ConsoleInputDecoder decoder;
  const ConsoleInput input = decoder.Decode(Typed(GetParam().virtual_key, GetParam().character, GetParam().state), 0s);
  // ASSERT stops the test here on an empty result, before keys[0] is read.
  ASSERT_EQ(input.keys.size(), 1u);
  EXPECT_EQ(input.keys[0], GetParam().key);
  EXPECT_FALSE(input.interrupted);
}

// Rows use the left-hand modifiers unless the side matters. AltGr arrives as left Ctrl together
// with right Alt, and must give its character '@' instead of being taken for an Alt key.
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, ConsoleKeyTest, ::testing::Values(
    KeyCase{"F1", VK_F1, 0, 0, ExtendedKey(scan::kF1)},
    KeyCase{"F4", VK_F4, 0, 0, ExtendedKey(scan::kF4)},
    KeyCase{"F10", VK_F10, 0, 0, ExtendedKey(68)},
    KeyCase{"Up", VK_UP, 0, 0, ExtendedKey(scan::kUp)},
    KeyCase{"Down", VK_DOWN, 0, ENHANCED_KEY, ExtendedKey(scan::kDown)},
    KeyCase{"Left", VK_LEFT, 0, 0, ExtendedKey(scan::kLeft)},
    KeyCase{"Right", VK_RIGHT, 0, 0, ExtendedKey(scan::kRight)},
    KeyCase{"Home", VK_HOME, 0, 0, ExtendedKey(scan::kHome)},
    KeyCase{"End", VK_END, 0, 0, ExtendedKey(scan::kEnd)},
    KeyCase{"PageUp", VK_PRIOR, 0, 0, ExtendedKey(scan::kPageUp)},
    KeyCase{"PageDown", VK_NEXT, 0, 0, ExtendedKey(scan::kPageDown)},
    KeyCase{"Insert", VK_INSERT, 0, 0, ExtendedKey(scan::kInsert)},
    KeyCase{"Delete", VK_DELETE, 0, 0, ExtendedKey(scan::kDelete)},
    KeyCase{"CtrlLeft", VK_LEFT, 0, kCtrl, ExtendedKey(scan::kCtrlLeft)},
    KeyCase{"CtrlRight", VK_RIGHT, 0, RIGHT_CTRL_PRESSED, ExtendedKey(scan::kCtrlRight)},
    KeyCase{"CtrlEnd", VK_END, 0, kCtrl, ExtendedKey(scan::kCtrlEnd)},
    KeyCase{"AltC", 'C', L'c', kAlt, ExtendedKey(scan::kAltC)},
    KeyCase{"AltR", 'R', L'r', kAlt, ExtendedKey(scan::kAltR)},
    KeyCase{"AltShiftC", 'C', L'C', kAlt | SHIFT_PRESSED, ExtendedKey(scan::kAltC)},
    KeyCase{"AltShiftR", 'R', L'R', kAlt | SHIFT_PRESSED, ExtendedKey(scan::kAltR)},
    KeyCase{"ShiftTab", VK_TAB, L'\t', SHIFT_PRESSED, ExtendedKey(scan::kShiftTab)},
    KeyCase{"Tab", VK_TAB, L'\t', 0, CharacterKey(9)},
    KeyCase{"Enter", VK_RETURN, L'\r', 0, CharacterKey(13)},
    KeyCase{"Escape", VK_ESCAPE, 0x1B, 0, CharacterKey(27)},
    KeyCase{"EscapeWithoutCharacter", VK_ESCAPE, 0, 0, CharacterKey(27)},
    KeyCase{"Backspace", VK_BACK, L'\b', 0, CharacterKey(8)},
    KeyCase{"Letter", 'A', L'a', 0, CharacterKey('a')},
    KeyCase{"AltGrCharacter", 'Q', L'@', kCtrl | RIGHT_ALT_PRESSED, CharacterKey('@')},
    KeyCase{"AccentedLetter", 0, L'\u00E9', 0, CharacterKey(0x82)},
    KeyCase{"BoxCorner", 0, L'\u250C', 0, CharacterKey(218)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ConsoleInputTest, KeysTheProgramHasNoUseForGiveNothing) {
  ConsoleInputDecoder decoder;
  // The first entry spells out the pair type, which lets the remaining braced entries convert to
  // it.
  for (const auto& [virtual_key, state] : {std::pair<WORD, DWORD>{VK_UP, SHIFT_PRESSED},
                                           {VK_F1, kAlt},
                                           {VK_SHIFT, SHIFT_PRESSED},
                                           {VK_CONTROL, kCtrl},
                                           {'X', kAlt}}) {
    // Alt+X arrives with its character, as Alt+C and Alt+R do in the table above, yet it must give
    // neither an extended key nor a plain 'x'.
    const wchar_t character = virtual_key == 'X' ? L'x' : 0;
    EXPECT_TRUE(decoder.Decode(Typed(virtual_key, character, state), 0s).keys.empty()) << virtual_key;
  }
}

TEST(ConsoleInputTest, ALetterAndItsCombiningAccentInOneReadAreOneCharacter) {
  ConsoleInputDecoder decoder;
  // One key each, as a console hands over a composed input.
  const std::vector<INPUT_RECORD> records{Key(0, L'e'), Key(0, L'\u0301')};
  // U+0065 followed by U+0301 composes to U+00E9, which has the code 0x82. Both records must be in
  // the same call for this test; decoded separately, they would be two reads.
  const ConsoleInput input = decoder.Decode(records, 0s);
  ASSERT_EQ(input.keys.size(), 1u);
  EXPECT_EQ(input.keys[0].character_code, 0x82);  // é
}

TEST(ConsoleInputTest, ACharacterTheCodePageLacksComesInItsNearestForm) {
  ConsoleInputDecoder decoder;
  // The euro sign, and an emoji in two surrogate halves of two records.
  const ConsoleInput euro = decoder.Decode(Typed(0, L'\u20AC'), 0s);
  // One euro record gives three keys, so their codes are joined to compare the whole replacement
  // at once.
  std::string codes;
  for (const KeyEvent& key : euro.keys) codes += static_cast<char>(key.character_code);
  EXPECT_EQ(codes, "EUR");
  // The high half alone gives no key yet. The decoder has to keep it until the next call, so both
  // calls must use the same decoder.
  const ConsoleInput emoji = decoder.Decode(std::vector<INPUT_RECORD>{Key(0, 0xD83D)}, 0s);
  EXPECT_TRUE(emoji.keys.empty());
  const ConsoleInput rest = decoder.Decode(std::vector<INPUT_RECORD>{Key(0, 0xDE00)}, 0s);
  // D83D and DE00 together are U+1F600. The pair gives a single '?', not one for each half.
  ASSERT_EQ(rest.keys.size(), 1u);
  EXPECT_EQ(rest.keys[0].character_code, '?');
}

// Records one after the other, as one read brings them.
std::vector<INPUT_RECORD> Read(std::initializer_list<std::vector<INPUT_RECORD>> keys) {
  std::vector<INPUT_RECORD> records;
  // Each inner vector usually comes from Typed, so two characters become four records: press,
  // release, press, release.
  for (const std::vector<INPUT_RECORD>& key : keys) records.insert(records.end(), key.begin(), key.end());
  return records;
}

TEST(ConsoleInputTest, ARunOfCharactersInOneReadIsAPasteOfTextOnly) {
  ConsoleInputDecoder decoder;
  const ConsoleInput input = decoder.Decode(Read({Typed(0, L'a'), Typed(0, L'\u201C'), Typed(VK_RETURN, L'\r'),
                                                  Typed(VK_ESCAPE, 0x1B), Typed(VK_TAB, L'\t'), Typed(0, L'b')}),
                                            0s);
  EXPECT_FALSE(input.interrupted);
  // The curly quote becomes a plain one, and ESC and Tab are dropped because they lie between
  // text. Enter stays as a pasted 13, since 'b' still follows it; in the next test nothing
  // follows, and it is a key.
  const std::vector<KeyEvent> pasted{PastedCharacter('a'), PastedCharacter('"'), PastedCharacter(13),
                                     PastedCharacter('b')};
  EXPECT_EQ(input.keys, pasted);
}

// Typing the program read late: the text is pasted text, the keys around it
// stay keys, so that a line typed and ended with Enter or ESC still ends.
TEST(ConsoleInputTest, KeysAroundTheTextOfAReadAreKeys) {
  ConsoleInputDecoder decoder;
  // The text runs from 'o' to 'k'. F1 lies before it, Enter and ESC after it, so these three are
  // outside the paste and keep their order around it.
  const ConsoleInput input = decoder.Decode(Read({Typed(VK_F1, 0), Typed(0, L'o'), Typed(0, L'k'),
                                                  Typed(VK_RETURN, L'\r'), Typed(VK_ESCAPE, 0x1B)}),
                                            0s);
  const std::vector<KeyEvent> keys{ExtendedKey(scan::kF1), PastedCharacter('o'), PastedCharacter('k'), CharacterKey(13),
                                   CharacterKey(27)};
  EXPECT_EQ(input.keys, keys);
}

TEST(ConsoleInputTest, CtrlCInsidePastedTextIsNothingAndAfterItTheInterrupt) {
  ConsoleInputDecoder decoder;
  // Ctrl-C arrives as character 3 with Ctrl held. Here it has text on both sides, so it vanishes
  // and the paste continues with 'b'.
  const ConsoleInput inside = decoder.Decode(Read({Typed(0, L'a'), Typed('C', 3, kCtrl), Typed(0, L'b')}), 0s);
  EXPECT_FALSE(inside.interrupted);
  EXPECT_EQ(inside.keys, (std::vector<KeyEvent>{PastedCharacter('a'), PastedCharacter('b')}));
  // The same Ctrl-C with no text after it is a real interrupt, even though text came before it in
  // the read. The keys returned with it are not checked here.
  const ConsoleInput after = decoder.Decode(Read({Typed(0, L'a'), Typed(0, L'b'), Typed('C', 3, kCtrl)}), 0s);
  EXPECT_TRUE(after.interrupted);
}

TEST(ConsoleInputTest, ATypedCtrlCInterruptsAndDropsWhatCameAfter) {
  ConsoleInputDecoder decoder;
  // The read holds F1, Ctrl-C and F2, without any text that could make it a paste. F1 came before
  // the interrupt and is kept, while F2 is dropped.
  std::vector<INPUT_RECORD> records = Typed(VK_F1, 0);
  for (const INPUT_RECORD& record : Typed('C', 3, kCtrl)) records.push_back(record);
  for (const INPUT_RECORD& record : Typed(VK_F2, 0)) records.push_back(record);
  const ConsoleInput input = decoder.Decode(records, 0s);
  EXPECT_TRUE(input.interrupted);
  EXPECT_EQ(input.keys, std::vector<KeyEvent>{ExtendedKey(scan::kF1)});
}

TEST(ConsoleInputTest, HeldKeysRepeat) {
  ConsoleInputDecoder decoder;
  INPUT_RECORD held = Key(VK_RIGHT, 0);
  // The console can fold a held key into one record with a count. Three repeats must give three
  // keys, all from this single press.
  held.Event.KeyEvent.wRepeatCount = 3;
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{held}, 0s).keys,
            std::vector<KeyEvent>(3, ExtendedKey(scan::kRight)));
}

// The decoder carries the button state from call to call, so the order of these steps matters. The
// time is an argument, which lets the test move the clock without sleeping. MouseEvent takes the
// row first and counts from 1: the cell x 4, y 2 is row 3, column 5.
TEST(ConsoleInputTest, MouseRecordsAreClicksDoubleClicksAndTheWheel) {
  ConsoleInputDecoder decoder;
  const DWORD left = FROM_LEFT_1ST_BUTTON_PRESSED;
  // A press, its release, a second press soon on the same cell: a double click.
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(4, 2, left)}, 0ms).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kClick, 3, 5)});
  // A release gives no event, but it has to be sent: a button still down would not make the next
  // record a new press.
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(4, 2, 0)}, 50ms).keys.empty());
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(4, 2, left, DOUBLE_CLICK)}, 200ms).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kDoubleClick, 3, 5)});
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(4, 2, 0)}, 250ms).keys.empty());
  // Too late for a double click; moving with the button down is no click.
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(4, 2, left)}, 1s).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kClick, 3, 5)});
  // The button has been down since the press at 1s, so this record is a drag, and neither it nor
  // the release after it gives an event.
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(9, 9, left, MOUSE_MOVED)}, 1100ms).keys.empty());
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(9, 9, 0)}, 1200ms).keys.empty());
  // The wheel: up away from the user; cells counted from the window's top
  // left, where the buffer is scrolled.
  const DWORD up = static_cast<DWORD>(WHEEL_DELTA) << 16;
  // The wheel's movement is the signed high word of the button state. Up is 120, or 0x00780000;
  // down is -120, which is 0xFF88 as a WORD and 0xFF880000 after the shift.
  const DWORD down = static_cast<DWORD>(static_cast<WORD>(-WHEEL_DELTA)) << 16;
  // The last argument is the buffer cell at the window's top left. Cell 3, 10 less 3, 5 is 0, 5,
  // hence row 6, column 1.
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(3, 10, up, MOUSE_WHEELED)}, 2s, COORD{3, 5}).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kWheelUp, 6, 1)});
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(0, 10, down, MOUSE_WHEELED)}, 2s, COORD{0, 5}).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kWheelDown, 6, 1)});
  // Here both axes are shifted by different amounts: 20, 7 less 10, 5 is 10, 2, hence row 3,
  // column 11. Swapped axes would show up at once.
  EXPECT_EQ(
      decoder.Decode(std::vector<INPUT_RECORD>{Mouse(20, 7, FROM_LEFT_1ST_BUTTON_PRESSED)}, 3s, COORD{10, 5}).keys,
      std::vector<KeyEvent>{MouseEvent(KeyKind::kClick, 3, 11)});
}

TEST(ConsoleInputTest, MouseRecordsBeyondTheScreenGiveNothing) {
  ConsoleInputDecoder decoder;
  const DWORD left = FROM_LEFT_1ST_BUTTON_PRESSED;
  const DWORD up = static_cast<DWORD>(WHEEL_DELTA) << 16;
  // A window larger than the 80x25 screen drawn at its top left.
  for (const INPUT_RECORD& record : {Mouse(80, 0, left), Mouse(0, 25, left), Mouse(100, 29, up, MOUSE_WHEELED)}) {
    EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{record}, 0s).keys.empty())
        << record.Event.MouseEvent.dwMousePosition.X << "," << record.Event.MouseEvent.dwMousePosition.Y;
    // Lets the button go between the records. Otherwise the second press would look like a button
    // held since the first, and would give nothing for the wrong reason.
    EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(0, 0, 0)}, 0s).keys.empty());
  }
  // The button pressed beyond it and carried onto it is no click either.
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(90, 3, left)}, 1s).keys.empty());
  // The button is still down from column 90, so reaching column 79, the last on the screen, is not
  // a new press.
  EXPECT_TRUE(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(79, 3, left)}, 1s).keys.empty());
  // A release and a press in one read make one click. The cell 79, 24 is the last one inside,
  // which gives row 25, column 80 and checks the limits from the other side.
  EXPECT_EQ(decoder.Decode(std::vector<INPUT_RECORD>{Mouse(79, 24, 0), Mouse(79, 24, left)}, 2s).keys,
            std::vector<KeyEvent>{MouseEvent(KeyKind::kClick, 25, 80)});
}

TEST(ConsoleInputTest, AWindowSizeRecordIsAResize) {
  ConsoleInputDecoder decoder;
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  // A size other than 80x25. The result carries it as a flag without any key, and the flag is all
  // that is checked here.
  record.Event.WindowBufferSizeEvent.dwSize = COORD{100, 30};
  const ConsoleInput input = decoder.Decode(std::vector<INPUT_RECORD>{record}, 0s);
  EXPECT_TRUE(input.resized);
  EXPECT_TRUE(input.keys.empty());
}

}  // namespace
}  // namespace jotbox
