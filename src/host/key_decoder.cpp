#include "host/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "console/text/ascii.h"
#include "console/text/cp437.h"
#include "console/text/transliteration.h"

namespace jotbox {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
// An ESCDELAY above this (a minute) is taken for a mistake.
constexpr long kLongestEscdelay = 60'000;
// Ctrl-@ (NUL) comes from a PC keyboard as an extended key with this scan code.
constexpr std::uint8_t kCtrlAtScanCode = 3;

std::uint8_t ByteAt(std::string_view bytes, std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); }

bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsControlByte(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }
bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open a
// control string that runs to its terminator.
bool OpensControlString(std::uint8_t second) { return second != 0 && std::strchr("]P_^X", second) != nullptr; }
// CSI < opens a mouse report, CSI ? a reply: forms no typed key has.
bool OpensReport(std::string_view held) {
  return held.size() >= 3 && held[0] == kEsc && held[1] == '[' && (held[2] == '<' || held[2] == '?');
}
// ... and with [ (CSI) and O (SS3), every byte after ESC that begins a
// sequence that is held until it ends.
bool OpensSequence(std::uint8_t second) { return second == '[' || second == 'O' || OpensControlString(second); }

// The wait after a split sequence was seen: twice as long, up to the longest
// unless the user asked for more than that.
std::chrono::milliseconds Lengthened(std::chrono::milliseconds wait) {
  const auto ceiling = std::max(KeyDecoder::kLongestEscapeTimeout, wait);
  return std::min(std::max(wait * 2, KeyDecoder::kEscapeTimeout), ceiling);
}

}  // namespace

std::chrono::milliseconds ChooseEscapeWait(const char* escdelay, const char* ssh_tty, const char* ssh_connection) {
  if (IsSet(escdelay)) {
    const std::string_view text(escdelay);
    long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value >= 0 && value <= kLongestEscdelay) {
      return std::chrono::milliseconds(value);
    }
  }
  if (IsSet(ssh_tty) || IsSet(ssh_connection)) return KeyDecoder::kRemoteEscapeTimeout;
  return KeyDecoder::kEscapeTimeout;
}

namespace {

// The modifier bits of a key's sequence (its modifier parameter is one more
// than their sum); Caps Lock and Num Lock say nothing of which key it is.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kLockModifiers = 64 | 128;

// One key and the sequences that name it: the letter that ends its CSI or
// SS3 form (CSI 1 ; m letter with modifiers), the number of its CSI n ~
// form (rxvt numbers Home and End 7 and 8 instead), and its number in the
// keyboard protocol's CSI n u form where it has one of its own (the keypad's
// keys).
struct KeyForm {
  std::uint8_t final_byte;  // 0: none
  int tilde_number;         // 0: none
  int protocol_number;      // 0: none
  std::uint8_t scan_code;
  std::uint8_t with_ctrl;  // the key Ctrl makes of it; 0: none
};

// clang-format off
constexpr KeyForm kKeyForms[] = {
    // letter  ~    protocol  plain            with Ctrl
    {'A',      0,   57419,    scan::kUp,       0},
    {'B',      0,   57420,    scan::kDown,     0},
    {'C',      0,   57418,    scan::kRight,    scan::kCtrlRight},
    {'D',      0,   57417,    scan::kLeft,     scan::kCtrlLeft},
    {'H',      1,   57423,    scan::kHome,     0},
    {'F',      4,   57424,    scan::kEnd,      scan::kCtrlEnd},
    {0,        2,   57425,    scan::kInsert,   0},
    {0,        3,   57426,    scan::kDelete,   0},
    {0,        5,   57421,    scan::kPageUp,   0},
    {0,        6,   57422,    scan::kPageDown, 0},
    {'P',      11,  0,        scan::kF1,       0},
    {'Q',      12,  0,        scan::kF2,       0},
    {'R',      13,  0,        scan::kF3,       0},  // CSI 1 ; m R is a cursor report
    {'S',      14,  0,        scan::kF4,       0},
    {'Z',      0,   0,        scan::kShiftTab, 0},
};
// clang-format on

const KeyForm* FormByFinal(std::uint8_t final_byte) {
  for (const KeyForm& form : kKeyForms) {
    if (form.final_byte == final_byte) return &form;
  }
  return nullptr;
}

const KeyForm* FormByTilde(int number) {
  constexpr int kRxvtHome = 7;
  constexpr int kRxvtEnd = 8;
  if (number == kRxvtHome) number = 1;
  if (number == kRxvtEnd) number = 4;
  for (const KeyForm& form : kKeyForms) {
    if (form.tilde_number == number) return &form;
  }
  return nullptr;
}

const KeyForm* FormByProtocolNumber(int number) {
  for (const KeyForm& form : kKeyForms) {
    if (form.protocol_number == number) return &form;
  }
  return nullptr;
}

// The key a form gives with these modifiers: the plain key, its Ctrl form,
// or none (Shift-Up, Alt-F1: keys the program has no use for).
std::optional<KeyEvent> KeyWith(const KeyForm& form, int modifiers) {
  if (modifiers == 0) return ExtendedKey(form.scan_code);
  if (modifiers == kCtrl && form.with_ctrl != 0) return ExtendedKey(form.with_ctrl);
  return std::nullopt;
}

// Alt and a letter: the two the program knows, either case.
std::optional<KeyEvent> AltLetter(std::uint32_t letter) {
  if (letter == 'c' || letter == 'C') return ExtendedKey(scan::kAltC);
  if (letter == 'r' || letter == 'R') return ExtendedKey(scan::kAltR);
  return std::nullopt;
}

// The numeric keypad in application mode, which the keypad-transmit string
// turns on (SS3 and a letter), and as the keyboard protocol numbers its keys
// (57399 up): the keys still mean their characters.
std::optional<KeyEvent> KeypadCharacter(std::uint8_t ss3_final) {
  if (ss3_final == 'M') return CharacterKey(13);
  if (ss3_final == 'X') return CharacterKey('=');
  if (ss3_final >= 'j' && ss3_final <= 'y') return CharacterKey(static_cast<std::uint8_t>(ss3_final - 0x40));
  return std::nullopt;
}
constexpr int kProtocolKeypadFirst = 57399;
constexpr std::string_view kProtocolKeypadCharacters = "0123456789./*-+\r=,";

// Enter, Tab, Backspace and ESC, which the keyboard protocol numbers by
// their control codes.
bool IsProtocolEditingNumber(int number) { return number == 13 || number == 9 || number == 127 || number == 27; }

// One of those with modifiers: as the terminals send them without the
// protocol, a modifier changes nothing but Shift-Tab; with Alt none is a key.
std::optional<KeyEvent> ProtocolEditingKey(int number, int modifiers) {
  if ((modifiers & kAlt) != 0) return std::nullopt;
  switch (number) {
    case 9: return (modifiers & kShift) != 0 ? ExtendedKey(scan::kShiftTab) : CharacterKey(9);
    case 127: return CharacterKey(8);
    case 27: return modifiers == 0 ? std::optional(CharacterKey(27)) : std::nullopt;
    default: return CharacterKey(13);
  }
}

// A key of the keyboard protocol's CSI number ; modifiers u form.
std::optional<KeyEvent> ProtocolKey(int number, int modifiers) {
  if (const KeyForm* form = FormByProtocolNumber(number)) return KeyWith(*form, modifiers);
  if (number >= kProtocolKeypadFirst &&
      number < kProtocolKeypadFirst + static_cast<int>(kProtocolKeypadCharacters.size()) &&
      (modifiers & ~kShift) == 0) {
    return CharacterKey(static_cast<std::uint8_t>(kProtocolKeypadCharacters[number - kProtocolKeypadFirst]));
  }
  if (IsProtocolEditingNumber(number)) return ProtocolEditingKey(number, modifiers);
  const bool alt = (modifiers & kAlt) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  if (number < 0x20 || number > 0x7E) return std::nullopt;
  if (alt && !ctrl) return AltLetter(static_cast<std::uint32_t>(number));
  if (ctrl && !alt) {
    // Ctrl and a letter or one of @ [ \ ] ^ _ is the control byte it
    // makes; Ctrl-@ and Ctrl-Space are the NUL key.
    if (number == ' ' || number == '@' || number == '`') return ExtendedKey(kCtrlAtScanCode);
    if (number >= 0x40) return CharacterKey(static_cast<std::uint8_t>(number & 0x1F));
    return std::nullopt;
  }
  if (!alt && !ctrl) return CharacterKey(static_cast<std::uint8_t>(number));
  return std::nullopt;
}

// The numbers of a key's CSI or SS3 sequence: digits and semicolons, a
// colon's sub-parameters ignored. None when the bytes hold anything else (a
// private marker such as < or ?).
std::optional<std::vector<int>> KeyNumbers(std::string_view parameters) {
  std::vector<int> numbers(1, -1);
  bool in_sub_parameter = false;
  for (const char character : parameters) {
    if (character == ';') {
      numbers.push_back(-1);
      in_sub_parameter = false;
    } else if (character == ':') {
      in_sub_parameter = true;
    } else if (IsAsciiDigit(character)) {
      if (in_sub_parameter) continue;
      int& number = numbers.back();
      number = std::min(std::max(number, 0) * 10 + (character - '0'), 1'000'000);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The modifiers of a modifier parameter (absent: none); none when it is no
// modifier parameter at all.
std::optional<int> Modifiers(int parameter) {
  if (parameter < 0) return 0;
  if (parameter < 1) return std::nullopt;
  return (parameter - 1) & ~kLockModifiers;
}

// The key a complete SS3 sequence stands for: it takes no number but the
// modifiers of some old forms (ESC O 5 P).
std::optional<KeyEvent> KeyOfSs3(const std::vector<int>& numbers, std::uint8_t final_byte) {
  if (numbers.size() > 1) return std::nullopt;
  const std::optional<int> modifiers = Modifiers(numbers[0]);
  if (!modifiers) return std::nullopt;
  if (const std::optional<KeyEvent> keypad = KeypadCharacter(final_byte); keypad && *modifiers == 0) return keypad;
  // rxvt's Ctrl and an arrow: SS3 and the arrow's letter in lower case.
  if (final_byte >= 'a' && final_byte <= 'd') return KeyWith(*FormByFinal(final_byte - 0x20), kCtrl);
  const KeyForm* form = FormByFinal(final_byte);
  return form ? KeyWith(*form, *modifiers) : std::nullopt;
}

// The key a complete CSI (introducer '[') or SS3 ('O') sequence stands for.
std::optional<KeyEvent> KeyOfSequence(std::uint8_t introducer, std::string_view parameters, std::uint8_t final_byte) {
  const std::optional<std::vector<int>> numbers = KeyNumbers(parameters);
  if (!numbers) return std::nullopt;
  if (introducer == 'O') return KeyOfSs3(*numbers, final_byte);
  const int first = (*numbers)[0];
  const std::optional<int> modifiers = Modifiers(numbers->size() > 1 ? (*numbers)[1] : -1);
  if (!modifiers || numbers->size() > 2) return std::nullopt;
  if (final_byte == '~' || final_byte == '^') {
    // rxvt sends Ctrl and such a key with ^ in place of ~.
    const KeyForm* form = FormByTilde(first);
    return form ? KeyWith(*form, final_byte == '^' ? kCtrl : *modifiers) : std::nullopt;
  }
  if (final_byte == 'u') return first < 0 ? std::nullopt : ProtocolKey(first, *modifiers);
  // CSI R with numbers is the cursor position report; alone it is F3 as
  // the keyboard protocol's first terminals send it.
  if ((final_byte == 'R' && !parameters.empty()) || first > 1) return std::nullopt;
  const KeyForm* form = FormByFinal(final_byte);
  return form ? KeyWith(*form, *modifiers) : std::nullopt;
}

// An SGR mouse report, CSI < button ; column ; row and M for a press or m
// for a release: a left press is a click, the wheel turns up or down.
// Releases, motion, other buttons and a cell off the 80x25 screen (drawn at
// the terminal's top left) give nothing.
std::optional<KeyEvent> SgrMouseEvent(std::string_view parameters, bool press) {
  const std::optional<std::vector<int>> numbers = KeyNumbers(parameters);
  if (!press || !numbers || numbers->size() != 3) return std::nullopt;
  const int button = (*numbers)[0];
  const int column = (*numbers)[1];
  const int row = (*numbers)[2];
  if (button < 0 || row < 1 || row > kRows || column < 1 || column > kColumns) return std::nullopt;
  // Shift 4, Meta 8 and Ctrl 16 do not change what the button does.
  constexpr int kModifierBits = 4 | 8 | 16;
  constexpr int kLeftButton = 0;
  constexpr int kWheelUp = 64;
  constexpr int kWheelDown = 65;
  KeyKind kind{};
  switch (button & ~kModifierBits) {
    case kLeftButton: kind = KeyKind::kClick; break;
    case kWheelUp: kind = KeyKind::kWheelUp; break;
    case kWheelDown: kind = KeyKind::kWheelDown; break;
    default: return std::nullopt;  // another button, or motion (32 added)
  }
  return MouseEvent(kind, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeyString>& terminal_keys, KeyDecoderSettings settings)
    : eight_bit_input_(settings.eight_bit_input), escape_wait_(settings.escape_wait) {
  const auto known = [this](const std::string& bytes) {
    return std::any_of(keys_.begin(), keys_.end(), [&](const KeyString& key) { return key.bytes == bytes; });
  };
  for (const KeyString& key : terminal_keys) {
    if (key.bytes.size() >= 2 && key.bytes[0] == kEsc && !known(key.bytes)) keys_.push_back(key);
  }
}

std::vector<KeyEvent> KeyDecoder::Feed(std::string_view bytes, MonoTime now) {
  std::vector<KeyEvent> out;
  if (bytes.empty()) return out;
  // A begun sequence or a paste whose wait is over is given up before new
  // bytes come: they do not belong to it.
  if (in_paste_ || HoldsSequence()) out = Expire(now);
  if (escape_decided_at_) {
    // A slow link can deliver ESC and the rest of its key apart: the rest,
    // coming just after the ESC was taken alone, is that key's tail.
    const bool soon = now - *escape_decided_at_ <= kLongestEscapeTimeout;
    escape_decided_at_.reset();
    if (soon && held_.empty() && passing_ == Passing::kNothing && (bytes[0] == '[' || bytes[0] == 'O')) {
      held_.assign(1, kEsc);
      held_after_decided_escape_ = true;
    }
  }
  held_.append(bytes);
  last_arrival_ = now;
  DecodeHeld(out);
  return out;
}

std::vector<KeyEvent> KeyDecoder::Expire(MonoTime now) {
  std::vector<KeyEvent> out;
  GiveUpOverdueString(now, out);
  if (in_paste_) {
    EndPausedPaste(now);
    return out;
  }
  // A control string's bound counts from its introducer, not its last byte.
  if (string_began_at_) return out;
  if ((held_.empty() && passing_ == Passing::kNothing) || now - last_arrival_ < HoldWait()) return out;
  if (held_after_decided_escape_) {
    // No key came of it: what followed the ESC was typed as it is.
    held_after_decided_escape_ = false;
    held_.erase(0, 1);
    DecodeHeld(out);
  }
  if (passing_ == Passing::kNothing && held_.size() == 1 && held_[0] == kEsc) {
    out.push_back(CharacterKey(27));
    escape_decided_at_ = now;
  }
  held_.clear();
  passing_ = Passing::kNothing;
  return out;
}

std::optional<MonoTime> KeyDecoder::Deadline() const {
  if (string_began_at_) return *string_began_at_ + kControlStringBound;
  if (held_.empty() && passing_ == Passing::kNothing) return std::nullopt;
  return last_arrival_ + HoldWait();
}

bool KeyDecoder::HoldsSequence() const {
  // Inside a paste, an ESC held may be the start of the paste's end.
  if (passing_ != Passing::kNothing || (in_paste_ && !held_.empty())) return true;
  if (held_after_decided_escape_ || held_.size() < 2) return false;
  return held_[0] == kEsc && OpensSequence(ByteAt(held_, 1));
}

bool KeyDecoder::HoldsControlString() const {
  return passing_ == Passing::kNothing && !in_paste_ && held_.size() >= 2 && held_[0] == kEsc &&
         OpensControlString(ByteAt(held_, 1));
}

bool KeyDecoder::AwaitsReply() const { return replies_awaited_until_ && last_arrival_ < *replies_awaited_until_; }

std::chrono::milliseconds KeyDecoder::HoldWait() const {
  // Inside a paste what is held waits as long as the paste itself.
  if (in_paste_) return kPasteEndPause;
  if (!HoldsSequence()) return escape_wait_;
  const std::chrono::milliseconds bound = OpensReport(held_) ? kReportTimeout : kLongestEscapeTimeout;
  return std::max(bound, escape_wait_);
}

void KeyDecoder::EndPausedPaste(MonoTime now) {
  if (!in_paste_ || now - last_arrival_ < kPasteEndPause) return;
  // What is held of it (the start of its end marker) is part of no key.
  in_paste_ = false;
  paste_after_cr_ = false;
  held_.clear();
  passing_ = Passing::kNothing;
}

void KeyDecoder::GiveUpOverdueString(MonoTime now, std::vector<KeyEvent>& out) {
  if (!string_began_at_ || now - *string_began_at_ < kControlStringBound) return;
  string_began_at_.reset();
  // The introducer's Alt key is one the program has no use for; what was
  // typed after it is typed text.
  held_.erase(0, 2);
  DecodeHeld(out);
}

std::vector<KeyEvent> KeyDecoder::DropDecided(std::string_view bytes, MonoTime now) {
  // Bytes that were waiting unread may have waited long: they count as
  // having come with the last read, so a lone ESC or a begun sequence among
  // them is already decided. Only a key still arriving within its pause
  // survives.
  const bool holding = !held_.empty() || passing_ != Passing::kNothing;
  const MonoTime arrived = holding ? last_arrival_ : now - std::max(kLongestEscapeTimeout, escape_wait_);
  std::vector<KeyEvent> dropped;
  EndPausedPaste(now);
  if (!bytes.empty()) {
    held_.append(bytes);
    DecodeHeld(dropped);
  }
  // A paste's pause counts from its last byte: a flush that brings none
  // does not renew it, or a paste without its end would outlast a screen
  // that flushes at every step.
  if (!in_paste_) {
    last_arrival_ = arrived;
  } else if (!bytes.empty()) {
    last_arrival_ = now;
  }
  for (const KeyEvent& event : Expire(now)) dropped.push_back(event);
  escape_decided_at_.reset();
  return dropped;
}

std::vector<TerminalReply> KeyDecoder::TakeReplies() { return std::exchange(replies_, {}); }

void KeyDecoder::Resume(MonoTime now) {
  // The bytes of a paste come on after the stop; those of a key may have
  // been typed before and after it.
  if (!in_paste_) {
    held_.clear();
    passing_ = Passing::kNothing;
    string_began_at_.reset();
  }
  escape_decided_at_.reset();
  held_after_decided_escape_ = false;
  last_arrival_ = now;
}

void KeyDecoder::DecodeHeld(std::vector<KeyEvent>& out) {
  if (held_after_decided_escape_ && !TakeLateTail()) {
    LimitHeld();
    return;
  }
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    if (passing_ != Passing::kNothing) {
      at += PassOver(rest);
      if (passing_ != Passing::kNothing) break;  // at most an ESC that may start the terminator is left
      continue;
    }
    if (in_paste_ && IsLineFeedOfABreak(rest[0])) {
      ++at;
      continue;
    }
    const Step step = in_paste_ ? DecodePasted(rest) : DecodeFront(rest);
    if (step.outcome == Outcome::kIncomplete) break;
    Apply(step, out);
    at += step.used;
  }
  held_.erase(0, at);
  LimitHeld();
  if (!HoldsControlString()) {
    string_began_at_.reset();
  } else if (!string_began_at_) {
    string_began_at_ = last_arrival_;
  }
}

bool KeyDecoder::IsLineFeedOfABreak(char byte) {
  // CR, LF and CR LF are each one line break of the paste.
  const bool line_feed_of_break = byte == '\n' && paste_after_cr_;
  paste_after_cr_ = byte == '\r';
  return line_feed_of_break;
}

void KeyDecoder::Apply(const Step& step, std::vector<KeyEvent>& out) {
  if (step.outcome == Outcome::kKey) {
    out.push_back(step.event.kind == KeyKind::kClick ? double_clicks_.Press(step.event, last_arrival_) : step.event);
  }
  if (step.outcome == Outcome::kText) AppendKeysOf(step.text, in_paste_ ? KeyKind::kPasted : KeyKind::kTyped, out);
  Take(step.marker);
  passing_ = step.passes;
}

void KeyDecoder::LimitHeld() {
  if (held_.size() <= kLongestSequence) return;
  // Only a CSI or SS3 sequence grows this long unfinished, a late tail
  // among them: the rest of it is passed over.
  held_.clear();
  held_after_decided_escape_ = false;
  passing_ = Passing::kCsi;
}

void KeyDecoder::Take(Marker marker) {
  switch (marker) {
    case Marker::kNone: break;
    case Marker::kPasteStart: in_paste_ = true; break;
    case Marker::kPasteEnd: in_paste_ = false; break;
    case Marker::kKeyboardFlags: replies_.push_back(TerminalReply::kKeyboardFlags); break;
    case Marker::kDeviceAttributes:
      // The last of the replies asked for.
      replies_.push_back(TerminalReply::kDeviceAttributes);
      replies_awaited_until_.reset();
      break;
  }
}

std::size_t KeyDecoder::PassOver(std::string_view bytes) {
  if (passing_ == Passing::kCsi) {
    std::size_t end = 0;
    while (end < bytes.size() && (IsParameterByte(ByteAt(bytes, end)) || IsIntermediateByte(ByteAt(bytes, end)))) ++end;
    if (end == bytes.size()) return end;
    passing_ = Passing::kNothing;
    return IsFinalByte(ByteAt(bytes, end)) ? end + 1 : end;
  }
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    const std::uint8_t byte = ByteAt(bytes, index);
    const bool ends = (byte == kBel && passing_ == Passing::kOscString) || byte == kCan || byte == kSub;
    if (ends) {
      passing_ = Passing::kNothing;
      return index + 1;
    }
    if (byte == 0x1B) {
      if (index + 1 == bytes.size()) return index;  // ST may be split after its ESC
      passing_ = Passing::kNothing;
      // ESC \ is the terminator; any other ESC cuts the string short and
      // starts a sequence of its own.
      return bytes[index + 1] == '\\' ? index + 2 : index;
    }
  }
  return bytes.size();
}

bool KeyDecoder::TakeLateTail() {
  const Step step = DecodeEscape(held_);
  if (step.outcome == Outcome::kIncomplete) return false;
  held_after_decided_escape_ = false;
  // A paste that begins just after an ESC is the paste, not the ESC's tail.
  if (step.marker != Marker::kNone) return true;
  // Function keys the program has no use for end in ~ or, with modifiers,
  // in a capital letter; typed text after an ESC seldom looks like that.
  const std::uint8_t last = ByteAt(held_, step.used - 1);
  const bool key_form = step.outcome == Outcome::kKey ||
                        (step.outcome == Outcome::kSkip && step.passes == Passing::kNothing && step.used >= 3 &&
                         (last == '~' || (last >= 'A' && last <= 'Z') || held_[2] == '<'));
  if (key_form) {
    held_.erase(0, step.used);
    escape_wait_ = Lengthened(escape_wait_);
  } else {
    held_.erase(0, 1);
  }
  return true;
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes) const {
  const std::uint8_t byte = ByteAt(bytes, 0);
  if (byte == 0x1B) return DecodeEscape(bytes);
  if (byte == 0x7F || byte == 0x08) return {Outcome::kKey, 1, CharacterKey(8)};
  if (byte == 0x0A || byte == 0x0D) return {Outcome::kKey, 1, CharacterKey(13)};
  if (byte == 0x00) return {Outcome::kKey, 1, ExtendedKey(kCtrlAtScanCode)};
  if (byte < 0x20 || (byte < 0x80 && eight_bit_input_)) return {Outcome::kKey, 1, CharacterKey(byte)};
  if (eight_bit_input_) {
    const std::uint8_t code = eight_bit_input_->codes[byte - 0x80];
    if (code < 32) return {Outcome::kSkip, 1};  // no code, or a glyph that would act as a control key
    return {Outcome::kKey, 1, CharacterKey(code)};
  }
  return DecodeUtf8Character(bytes);
}

KeyDecoder::Step KeyDecoder::DecodePasted(std::string_view bytes) const {
  const std::uint8_t byte = ByteAt(bytes, 0);
  if (byte == 0x1B) {
    // Only the paste's end means anything: any other CSI or SS3 sequence
    // (a cursor key, a colour) is dropped whole, any other ESC alone.
    if (bytes.size() == 1) return {Outcome::kIncomplete};
    if (bytes[1] != '[' && bytes[1] != 'O') return {Outcome::kSkip, 1};
    const Step step = DecodeSequence(bytes);
    if (step.outcome == Outcome::kIncomplete || step.marker == Marker::kPasteEnd) return step;
    return {Outcome::kSkip, std::max<std::size_t>(step.used, 1)};
  }
  if (byte == '\r' || byte == '\n') return {Outcome::kKey, 1, PastedCharacter(13)};
  if (byte == '\t') return {Outcome::kKey, 1, PastedCharacter(' ')};
  // Other control bytes, Ctrl-C among them, are never commands in a paste.
  if (IsControlByte(byte)) return {Outcome::kSkip, 1};
  if (eight_bit_input_) {
    if (byte < 0x80) return {Outcome::kKey, 1, PastedCharacter(byte)};
    const std::uint8_t code = eight_bit_input_->codes[byte - 0x80];
    if (code < 32) return {Outcome::kSkip, 1};
    return {Outcome::kKey, 1, PastedCharacter(code)};
  }
  return DecodeUtf8Character(bytes);
}

KeyDecoder::Step KeyDecoder::DecodeUtf8Character(std::string_view bytes) const {
  // A character and the accents that follow it, as the code page's glyph or
  // its nearest form there (— as "--"); a mark alone or bytes that are no
  // UTF-8 give nothing.
  const TextStep text = TransliterateUtf8Front(bytes);
  if (text.used == 0) return {Outcome::kIncomplete};
  if (text.text.empty()) return {Outcome::kSkip, text.used};
  return {Outcome::kText, text.used, {}, Passing::kNothing, Marker::kNone, text.text};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes) const {
  const Step known = MatchKeyString(bytes);
  if (known.outcome != Outcome::kSkip) return known;
  if (bytes.size() == 1) return {Outcome::kIncomplete};

  const std::uint8_t second = ByteAt(bytes, 1);
  // ESC before another ESC or a control key was the ESC key itself.
  if (IsControlByte(second) || second == 0x1B) return {Outcome::kKey, 1, CharacterKey(27)};
  if (OpensControlString(second)) return DecodeControlString(bytes);
  if (second == '[' || second == 'O') return DecodeSequence(bytes);
  if (second < 0x80 || eight_bit_input_) {
    // Alt and a letter.
    if (const std::optional<KeyEvent> alt = AltLetter(second)) return {Outcome::kKey, 2, *alt};
    return {Outcome::kSkip, 2};  // an Alt combination the program has no use for
  }
  const Utf8Step utf8 = DecodeUtf8(bytes.substr(1));
  if (utf8.used == 0) return {Outcome::kIncomplete};
  return {Outcome::kSkip, 1 + utf8.used};
}

// A control string up to its terminator (ST, BEL for OSC, CAN or SUB; any
// other ESC cuts it short). Only while a reply is awaited is one held for
// the rest of it; otherwise one that has not come whole is typed: its
// introducer an Alt key (Alt-P), what follows text. One longer than typing
// gives within its bound is a reply: it is passed over, given up only at a
// pause like a long CSI.
KeyDecoder::Step KeyDecoder::DecodeControlString(std::string_view bytes) const {
  const bool osc = bytes[1] == ']';
  for (std::size_t index = 2; index < bytes.size(); ++index) {
    const std::uint8_t byte = ByteAt(bytes, index);
    if ((byte == kBel && osc) || byte == kCan || byte == kSub) return {Outcome::kSkip, index + 1};
    if (byte == 0x1B) {
      if (index + 1 == bytes.size()) return {Outcome::kIncomplete};
      return {Outcome::kSkip, bytes[index + 1] == '\\' ? index + 2 : index};
    }
  }
  if (!AwaitsReply()) return {Outcome::kSkip, 2};
  if (bytes.size() <= kLongestSequence) return {Outcome::kIncomplete};
  return {Outcome::kSkip, bytes.size(), {}, osc ? Passing::kOscString : Passing::kString};
}

std::optional<KeyDecoder::Step> KeyDecoder::DecodeIrregularCsi(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[1] != '[') return std::nullopt;
  // The Linux console's F1 to F5: ESC [ [ and one letter.
  if (bytes[2] == '[') {
    if (bytes.size() < 4) return Step{Outcome::kIncomplete};
    const std::uint8_t letter = ByteAt(bytes, 3);
    if (letter >= 'A' && letter <= 'D') {
      return Step{Outcome::kKey, 4, ExtendedKey(static_cast<std::uint8_t>(scan::kF1 + (letter - 'A')))};
    }
    return Step{Outcome::kSkip, 4};
  }
  // An X10 mouse report: CSI M, then the button, column and row as bytes.
  constexpr std::size_t kMouseReportLength = 6;
  if (bytes[2] == 'M') {
    if (bytes.size() < kMouseReportLength) return Step{Outcome::kIncomplete};
    return Step{Outcome::kSkip, kMouseReportLength};
  }
  return std::nullopt;
}

// ESC [ or ESC O and what follows, which is not a key string of the
// terminal's own: read once into its parts, then taken by its final byte.
KeyDecoder::Step KeyDecoder::DecodeSequence(std::string_view bytes) const {
  if (const std::optional<Step> irregular = DecodeIrregularCsi(bytes)) return *irregular;
  std::size_t at = 2;
  while (at < bytes.size() && IsParameterByte(ByteAt(bytes, at))) ++at;
  const std::size_t parameters_end = at;
  while (at < bytes.size() && IsIntermediateByte(ByteAt(bytes, at))) ++at;
  if (at == bytes.size()) return {Outcome::kIncomplete};
  // A sequence broken off by a stray byte is dropped up to that byte.
  if (!IsFinalByte(ByteAt(bytes, at))) return {Outcome::kSkip, at};
  return DispatchSequence(Sequence{.introducer = ByteAt(bytes, 1),
                                   .parameters = bytes.substr(2, parameters_end - 2),
                                   .intermediates = bytes.substr(parameters_end, at - parameters_end),
                                   .final_byte = ByteAt(bytes, at),
                                   .length = at + 1});
}

KeyDecoder::Step KeyDecoder::DispatchSequence(const Sequence& sequence) const {
  const Step skipped{Outcome::kSkip, sequence.length};
  if (!sequence.intermediates.empty()) return skipped;
  const bool csi = sequence.introducer == '[';
  const std::string_view parameters = sequence.parameters;
  const std::uint8_t final_byte = sequence.final_byte;
  if (csi && parameters.starts_with('<')) {
    if (final_byte != 'M' && final_byte != 'm') return skipped;
    const std::optional<KeyEvent> mouse = SgrMouseEvent(parameters.substr(1), final_byte == 'M');
    return mouse ? Step{Outcome::kKey, sequence.length, *mouse} : skipped;
  }
  if (csi && parameters.starts_with('?')) {
    if (final_byte == 'u') return {Outcome::kSkip, sequence.length, {}, Passing::kNothing, Marker::kKeyboardFlags};
    if (final_byte == 'c') return {Outcome::kSkip, sequence.length, {}, Passing::kNothing, Marker::kDeviceAttributes};
    return skipped;
  }
  if (csi && final_byte == '~' && (parameters == "200" || parameters == "201")) {
    const Marker marker = parameters == "200" ? Marker::kPasteStart : Marker::kPasteEnd;
    return {Outcome::kSkip, sequence.length, {}, Passing::kNothing, marker};
  }
  const std::optional<KeyEvent> key = KeyOfSequence(sequence.introducer, parameters, final_byte);
  return key ? Step{Outcome::kKey, sequence.length, *key} : skipped;
}

// A full match of a known key string, or kIncomplete while the bytes are the
// start of one; kSkip when no key string fits.
KeyDecoder::Step KeyDecoder::MatchKeyString(std::string_view bytes) const {
  const KeyString* best = nullptr;
  bool could_grow = false;
  for (const KeyString& key : keys_) {
    if (bytes.starts_with(key.bytes)) {
      if (best == nullptr || key.bytes.size() > best->bytes.size()) best = &key;
    } else if (std::string_view(key.bytes).starts_with(bytes)) {
      could_grow = true;
    }
  }
  if (best != nullptr) return {Outcome::kKey, best->bytes.size(), best->event};
  if (could_grow) return {Outcome::kIncomplete};
  return {Outcome::kSkip};
}

}  // namespace jotbox
