#include "host/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console/cp437.h"
#include "console/transliteration.h"

namespace jotbox {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kEightBitSt = 0x9C;
// A held sequence longer than this is no key of any terminal: the rest of it
// is passed over without holding it.
constexpr std::size_t kLongestSequence = 64;
// An ESCDELAY above this (a minute) is taken for a mistake.
constexpr long kLongestEscdelay = 60'000;
// Ctrl-@ (NUL) comes from a PC keyboard as an extended key with this scan code.
constexpr std::uint8_t kCtrlAtScanCode = 3;

std::uint8_t ByteAt(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

bool IsParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsControlByte(std::uint8_t b) { return b < 0x20 || b == 0x7F; }
bool IsDigitOrSemicolon(std::uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }
bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open a
// control string that runs to its terminator.
bool OpensControlString(std::uint8_t second) { return std::strchr("]P_^X", second) != nullptr && second != 0; }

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

std::vector<KeyString> StandardKeyStrings() {
  const auto ext = [](std::uint8_t scan_code) { return ExtendedKey(scan_code); };
  return {
      // Cursor keys in normal and in application mode.
      {"\x1b[A", ext(scan::kUp)},
      {"\x1b[B", ext(scan::kDown)},
      {"\x1b[C", ext(scan::kRight)},
      {"\x1b[D", ext(scan::kLeft)},
      {"\x1bOA", ext(scan::kUp)},
      {"\x1bOB", ext(scan::kDown)},
      {"\x1bOC", ext(scan::kRight)},
      {"\x1bOD", ext(scan::kLeft)},
      // Home and End in their VT220, rxvt, xterm and application forms.
      {"\x1b[1~", ext(scan::kHome)},
      {"\x1b[7~", ext(scan::kHome)},
      {"\x1b[H", ext(scan::kHome)},
      {"\x1bOH", ext(scan::kHome)},
      {"\x1b[4~", ext(scan::kEnd)},
      {"\x1b[8~", ext(scan::kEnd)},
      {"\x1b[F", ext(scan::kEnd)},
      {"\x1bOF", ext(scan::kEnd)},
      // The editing keypad.
      {"\x1b[2~", ext(scan::kInsert)},
      {"\x1b[3~", ext(scan::kDelete)},
      {"\x1b[5~", ext(scan::kPageUp)},
      {"\x1b[6~", ext(scan::kPageDown)},
      // F1 to F4: VT100, VT220 and the Linux console.
      {"\x1bOP", ext(scan::kF1)},
      {"\x1bOQ", ext(scan::kF2)},
      {"\x1bOR", ext(scan::kF3)},
      {"\x1bOS", ext(scan::kF4)},
      {"\x1b[11~", ext(scan::kF1)},
      {"\x1b[12~", ext(scan::kF2)},
      {"\x1b[13~", ext(scan::kF3)},
      {"\x1b[14~", ext(scan::kF4)},
      {"\x1b[[A", ext(scan::kF1)},
      {"\x1b[[B", ext(scan::kF2)},
      {"\x1b[[C", ext(scan::kF3)},
      {"\x1b[[D", ext(scan::kF4)},
      // Control-modified keys as xterm and tmux send them.
      {"\x1b[1;5D", ext(scan::kCtrlLeft)},
      {"\x1b[1;5C", ext(scan::kCtrlRight)},
      {"\x1b[1;5F", ext(scan::kCtrlEnd)},
      {"\x1b[4;5~", ext(scan::kCtrlEnd)},
      {"\x1b[Z", ext(scan::kShiftTab)},
      // Alt combinations arrive as ESC and the letter.
      {"\x1b"
       "c",
       ext(scan::kAltC)},
      {"\x1b"
       "C",
       ext(scan::kAltC)},
      {"\x1br", ext(scan::kAltR)},
      {"\x1bR", ext(scan::kAltR)},
      // The numeric keypad in application mode, which the keypad-transmit
      // string turns on: the keys still mean their characters.
      {"\x1bOM", CharacterKey(13)},
      {"\x1bOX", CharacterKey('=')},
      {"\x1bOj", CharacterKey('*')},
      {"\x1bOk", CharacterKey('+')},
      {"\x1bOl", CharacterKey(',')},
      {"\x1bOm", CharacterKey('-')},
      {"\x1bOn", CharacterKey('.')},
      {"\x1bOo", CharacterKey('/')},
      {"\x1bOp", CharacterKey('0')},
      {"\x1bOq", CharacterKey('1')},
      {"\x1bOr", CharacterKey('2')},
      {"\x1bOs", CharacterKey('3')},
      {"\x1bOt", CharacterKey('4')},
      {"\x1bOu", CharacterKey('5')},
      {"\x1bOv", CharacterKey('6')},
      {"\x1bOw", CharacterKey('7')},
      {"\x1bOx", CharacterKey('8')},
      {"\x1bOy", CharacterKey('9')},
  };
}

KeyDecoder::KeyDecoder(const std::vector<KeyString>& terminal_keys, KeyDecoderSettings settings)
    : eight_bit_input_(settings.eight_bit_input), escape_wait_(settings.escape_wait) {
  const auto known = [this](const std::string& bytes) {
    return std::any_of(keys_.begin(), keys_.end(), [&](const KeyString& k) { return k.bytes == bytes; });
  };
  for (const KeyString& key : terminal_keys) {
    if (key.bytes.size() >= 2 && key.bytes[0] == kEsc && !known(key.bytes)) keys_.push_back(key);
  }
  for (const KeyString& key : StandardKeyStrings()) {
    if (!known(key.bytes)) keys_.push_back(key);
  }
}

std::vector<KeyEvent> KeyDecoder::Feed(std::string_view bytes, MonoTime now) {
  std::vector<KeyEvent> out;
  if (bytes.empty()) return out;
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
  if ((held_.empty() && passing_ == Passing::kNothing) || now - last_arrival_ < escape_wait_) return out;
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
  if (held_.empty() && passing_ == Passing::kNothing) return std::nullopt;
  return last_arrival_ + escape_wait_;
}

void KeyDecoder::DropDecided(std::string_view bytes, MonoTime now) {
  // Bytes that were waiting unread may have waited long: they count as
  // having come with the last read, so a lone ESC among them is already
  // decided. Only a key still arriving within its pause survives.
  const bool holding = !held_.empty() || passing_ != Passing::kNothing;
  const MonoTime arrived = holding ? last_arrival_ : now - escape_wait_;
  if (!bytes.empty()) {
    held_.append(bytes);
    std::vector<KeyEvent> dropped;
    DecodeHeld(dropped);
  }
  last_arrival_ = arrived;
  Expire(now);
  escape_decided_at_.reset();
}

void KeyDecoder::Reset() {
  held_.clear();
  passing_ = Passing::kNothing;
  escape_decided_at_.reset();
  held_after_decided_escape_ = false;
}

void KeyDecoder::DecodeHeld(std::vector<KeyEvent>& out) {
  if (held_after_decided_escape_ && !TakeLateTail()) return;
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    if (passing_ != Passing::kNothing) {
      at += PassOver(rest);
      if (passing_ != Passing::kNothing) break;  // at most an ESC that may start the terminator is left
      continue;
    }
    const Step step = DecodeFront(rest);
    if (step.outcome == Outcome::kIncomplete) break;
    if (step.outcome == Outcome::kKey) out.push_back(step.event);
    for (std::uint8_t code : step.text.Codes()) out.push_back(CharacterKey(code));
    passing_ = step.passes;
    at += step.used;
  }
  held_.erase(0, at);
  if (held_.size() > kLongestSequence) {
    // Only a CSI or SS3 sequence grows this long unfinished.
    held_.clear();
    passing_ = Passing::kCsi;
  }
}

std::size_t KeyDecoder::PassOver(std::string_view bytes) {
  if (passing_ == Passing::kCsi) {
    std::size_t i = 0;
    while (i < bytes.size() && (IsParameterByte(ByteAt(bytes, i)) || IsIntermediateByte(ByteAt(bytes, i)))) ++i;
    if (i == bytes.size()) return i;
    passing_ = Passing::kNothing;
    return IsFinalByte(ByteAt(bytes, i)) ? i + 1 : i;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = ByteAt(bytes, i);
    const bool ends = (b == kBel && passing_ == Passing::kOscString) || b == kCan || b == kSub ||
                      (b == kEightBitSt && IsEightBitControl(b));
    if (ends) {
      passing_ = Passing::kNothing;
      return i + 1;
    }
    if (b == 0x1B) {
      if (i + 1 == bytes.size()) return i;  // ST may be split after its ESC
      passing_ = Passing::kNothing;
      // ESC \ is the terminator; any other ESC cuts the string short and
      // starts a sequence of its own.
      return bytes[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return bytes.size();
}

bool KeyDecoder::TakeLateTail() {
  const Step step = DecodeEscape(held_);
  if (step.outcome == Outcome::kIncomplete) return false;
  held_after_decided_escape_ = false;
  // Function keys the program has no use for end in ~ or, with modifiers,
  // in a capital letter; typed text after an ESC seldom looks like that.
  const std::uint8_t last = ByteAt(held_, step.used - 1);
  const bool key_form =
      step.outcome == Outcome::kKey || (step.outcome == Outcome::kSkip && step.passes == Passing::kNothing &&
                                        step.used >= 3 && (last == '~' || (last >= 'A' && last <= 'Z')));
  if (key_form) {
    held_.erase(0, step.used);
    escape_wait_ = Lengthened(escape_wait_);
  } else {
    held_.erase(0, 1);
  }
  return true;
}

bool KeyDecoder::IsEightBitControl(std::uint8_t b) const {
  return eight_bit_input_ && b >= 0x80 && b < 0xA0 && eight_bit_input_->controls[b - 0x80];
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes) const {
  const std::uint8_t b = ByteAt(bytes, 0);
  if (b == 0x1B) return DecodeEscape(bytes);
  if (b == 0x7F || b == 0x08) return {Outcome::kKey, 1, CharacterKey(8)};
  if (b == 0x0A || b == 0x0D) return {Outcome::kKey, 1, CharacterKey(13)};
  if (b == 0x00) return {Outcome::kKey, 1, ExtendedKey(kCtrlAtScanCode)};
  if (b < 0x20 || (b < 0x80 && eight_bit_input_)) return {Outcome::kKey, 1, CharacterKey(b)};
  if (eight_bit_input_) {
    if (IsEightBitControl(b)) return DecodeEightBitControl(bytes);
    const std::uint8_t code = eight_bit_input_->codes[b - 0x80];
    if (code < 32) return {Outcome::kSkip, 1};  // no code, or a glyph that would act as a control key
    return {Outcome::kKey, 1, CharacterKey(code)};
  }
  // A character and the accents that follow it, as the code page's glyph or
  // its nearest form there (— as "--"); a mark alone or bytes that are no
  // UTF-8 give nothing.
  const TextStep text = TransliterateUtf8Front(bytes);
  if (text.used == 0) return {Outcome::kIncomplete};
  if (text.text.empty()) return {Outcome::kSkip, text.used};
  return {Outcome::kText, text.used, {}, Passing::kNothing, text.text};
}

// A C1 control byte means what ESC and the byte less 0x40 mean.
KeyDecoder::Step KeyDecoder::DecodeEightBitControl(std::string_view bytes) const {
  std::string expanded{kEsc, static_cast<char>(ByteAt(bytes, 0) - 0x40)};
  expanded.append(bytes.substr(1));
  Step step = DecodeEscape(expanded);
  if (step.used > 0) --step.used;
  return step;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes) const {
  const Step known = MatchKeyString(bytes);
  if (known.outcome != Outcome::kSkip) return known;
  if (bytes.size() == 1) return {Outcome::kIncomplete};

  const std::uint8_t second = ByteAt(bytes, 1);
  // ESC before another ESC or a control key was the ESC key itself.
  if (IsControlByte(second) || second == 0x1B) return {Outcome::kKey, 1, CharacterKey(27)};
  if (OpensControlString(second)) {
    return {Outcome::kSkip, 2, {}, second == ']' ? Passing::kOscString : Passing::kString};
  }
  if (second == '[') return DecodeCsi(bytes);

  std::size_t i = 2;
  if (second == 'O') {
    while (i < bytes.size() && (IsDigitOrSemicolon(ByteAt(bytes, i)))) ++i;
  } else if (second < 0x80 || eight_bit_input_) {
    return {Outcome::kSkip, 2};  // an Alt combination the program has no use for
  } else {
    const Utf8Step utf8 = DecodeUtf8(bytes.substr(1));
    if (utf8.used == 0) return {Outcome::kIncomplete};
    return {Outcome::kSkip, 1 + utf8.used};
  }
  if (i == bytes.size()) return {Outcome::kIncomplete};
  // A sequence broken off by a stray byte is dropped up to that byte.
  return {Outcome::kSkip, IsFinalByte(ByteAt(bytes, i)) ? i + 1 : i};
}

// ESC [ and what follows, which is not a known key string.
KeyDecoder::Step KeyDecoder::DecodeCsi(std::string_view bytes) const {
  // The Linux console's F1 to F5: ESC [ [ and one letter.
  if (bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() < 4) return {Outcome::kIncomplete};
    return {Outcome::kSkip, 4};
  }
  // An X10 mouse report: CSI M, then the button, column and row as bytes.
  constexpr std::size_t kMouseReportLength = 6;
  if (bytes.size() > 2 && bytes[2] == 'M') {
    if (bytes.size() < kMouseReportLength) return {Outcome::kIncomplete};
    return {Outcome::kSkip, kMouseReportLength};
  }
  std::size_t i = 2;
  while (i < bytes.size() && IsParameterByte(ByteAt(bytes, i))) ++i;
  while (i < bytes.size() && IsIntermediateByte(ByteAt(bytes, i))) ++i;
  if (i == bytes.size()) return {Outcome::kIncomplete};
  // A sequence broken off by a stray byte is dropped up to that byte.
  return {Outcome::kSkip, IsFinalByte(ByteAt(bytes, i)) ? i + 1 : i};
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
