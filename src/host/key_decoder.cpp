#include "host/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"

namespace jotbox {

namespace {

constexpr char kEsc = '\x1b';
// A held sequence longer than this is no key of any terminal: it is dropped.
constexpr std::size_t kLongestSequence = 64;
// Ctrl-@ (NUL) comes from a PC keyboard as an extended key with this scan code.
constexpr std::uint8_t kCtrlAtScanCode = 3;

std::uint8_t ByteAt(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

bool IsParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsControlByte(std::uint8_t b) { return b < 0x20 || b == 0x7F; }
bool IsDigitOrSemicolon(std::uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

}  // namespace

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
      {"\x1b" "c", ext(scan::kAltC)},
      {"\x1b" "C", ext(scan::kAltC)},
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

KeyDecoder::KeyDecoder(const std::vector<KeyString>& terminal_keys) {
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
  held_.append(bytes);
  last_arrival_ = now;
  DecodeHeld(out);
  return out;
}

std::vector<KeyEvent> KeyDecoder::Expire(MonoTime now) {
  std::vector<KeyEvent> out;
  if (held_.empty() || now - last_arrival_ < kEscapeTimeout) return out;
  if (held_.size() == 1 && held_[0] == kEsc) out.push_back(CharacterKey(27));
  held_.clear();
  return out;
}

std::optional<MonoTime> KeyDecoder::Deadline() const {
  if (held_.empty()) return std::nullopt;
  return last_arrival_ + kEscapeTimeout;
}

void KeyDecoder::DropDecided(std::string_view bytes, MonoTime now) {
  // Bytes that were waiting unread may have waited long: they count as
  // having come with the last read, so a lone ESC among them is already
  // decided. Only a key still arriving within its pause survives.
  const MonoTime arrived = held_.empty() ? now - kEscapeTimeout : last_arrival_;
  if (!bytes.empty()) {
    held_.append(bytes);
    std::vector<KeyEvent> dropped;
    DecodeHeld(dropped);
  }
  last_arrival_ = arrived;
  Expire(now);
}

void KeyDecoder::Reset() { held_.clear(); }

void KeyDecoder::DecodeHeld(std::vector<KeyEvent>& out) {
  std::size_t at = 0;
  while (at < held_.size()) {
    const Step step = DecodeFront(std::string_view(held_).substr(at));
    if (step.outcome == Outcome::kIncomplete) break;
    if (step.outcome == Outcome::kKey) out.push_back(step.event);
    at += step.used;
  }
  held_.erase(0, at);
  if (held_.size() > kLongestSequence) held_.clear();
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes) const {
  const std::uint8_t b = ByteAt(bytes, 0);
  if (b == 0x1B) return DecodeEscape(bytes);
  if (b == 0x7F || b == 0x08) return {Outcome::kKey, 1, CharacterKey(8)};
  if (b == 0x0A || b == 0x0D) return {Outcome::kKey, 1, CharacterKey(13)};
  if (b == 0x00) return {Outcome::kKey, 1, ExtendedKey(kCtrlAtScanCode)};
  if (b < 0x80) return {Outcome::kKey, 1, CharacterKey(b)};
  const Utf8Step utf8 = DecodeUtf8(bytes);
  if (utf8.used == 0) return {Outcome::kIncomplete};
  if (!utf8.glyph) return {Outcome::kSkip, utf8.used};
  const std::optional<std::uint8_t> code = UnicodeToCp437(*utf8.glyph);
  // The glyphs of codes 1 to 31 would read as control keys (a typed arrow
  // glyph as ESC): like any character without a code, they are dropped.
  if (!code || *code < 32) return {Outcome::kSkip, utf8.used};
  return {Outcome::kKey, utf8.used, CharacterKey(*code)};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes) const {
  const Step known = MatchKeyString(bytes);
  if (known.outcome != Outcome::kSkip) return known;
  if (bytes.size() == 1) return {Outcome::kIncomplete};

  const std::uint8_t second = ByteAt(bytes, 1);
  // ESC before another ESC or a control key was the ESC key itself.
  if (IsControlByte(second) || second == 0x1B) return {Outcome::kKey, 1, CharacterKey(27)};

  std::size_t i = 2;
  if (second == '[') {
    if (bytes.size() > 2 && bytes[2] == '[') {  // Linux console: ESC [ [ and one letter
      if (bytes.size() < 4) return {Outcome::kIncomplete};
      return {Outcome::kSkip, 4};
    }
    while (i < bytes.size() && IsParameterByte(ByteAt(bytes, i))) ++i;
    while (i < bytes.size() && IsIntermediateByte(ByteAt(bytes, i))) ++i;
  } else if (second == 'O') {
    while (i < bytes.size() && (IsDigitOrSemicolon(ByteAt(bytes, i)))) ++i;
  } else if (second < 0x80) {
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
