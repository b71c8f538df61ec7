// Turns the bytes a terminal sends into key events: the terminal's own key
// strings, the CSI and SS3 forms of xterm, rxvt, the Linux console and the
// progressive keyboard protocol, UTF-8 (or single-byte) characters as code
// page 437 codes (or as their nearest form there, a key for each of its
// characters) and control bytes as their codes; the text of a bracketed
// paste as pasted characters, SGR mouse reports as mouse events. Replies of
// the terminal, X10 mouse reports and control strings are consumed and give
// no key. Pure: bytes and times in, events out.
//
// Nothing the terminal sends can take the keyboard away: a paste ends at its
// end marker or at a pause, every held sequence has a bound, and an 8-bit
// byte never begins a sequence (the program never asks for 8-bit controls).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/types.h"
#include "console/text/transliteration.h"
#include "host/double_click.h"

namespace jotbox {

// The bytes one key sends and the event they stand for.
struct KeyString {
  std::string bytes;
  KeyEvent event;
};

// How bytes of 0x80 and above are read where the terminal's character set is
// not UTF-8: one byte is one character.
struct EightBitInput {
  // The code page 437 code of each byte from 0x80 up; 0 where it has none.
  std::array<std::uint8_t, 128> codes{};
};

// Replies of the terminal that the host asked for and waits on.
enum class TerminalReply {
  kKeyboardFlags,     // CSI ? flags u: the keyboard protocol is spoken
  kDeviceAttributes,  // CSI ? ... c: the primary device attributes
};

struct KeyDecoderSettings {
  // How long a lone ESC waits for the rest of a sequence at first.
  std::chrono::milliseconds escape_wait{25};
  // None: the input is UTF-8.
  std::optional<EightBitInput> eight_bit_input;
};

// The lone-ESC wait from ESCDELAY (milliseconds, as curses reads it) and from
// whether the session is remote; pass the variables as getenv gives them.
std::chrono::milliseconds ChooseEscapeWait(const char* escdelay, const char* ssh_tty, const char* ssh_connection);

class KeyDecoder {
 public:
  // The lone-ESC wait on a local terminal, on a remote one, and the longest
  // it grows to when sequences arrive split; a begun sequence (CSI, SS3 or a
  // control string) waits the longest for its next byte.
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};
  static constexpr std::chrono::milliseconds kRemoteEscapeTimeout{100};
  static constexpr std::chrono::milliseconds kLongestEscapeTimeout{500};
  // A mouse report (CSI <) or a reply (CSI ?) has a shape no typed key has:
  // it is held this long for its next byte.
  static constexpr std::chrono::milliseconds kReportTimeout{1000};
  // A paste ends at its end marker, or when no byte of it has come for this
  // long: a link that drops the marker never takes the keyboard away.
  static constexpr std::chrono::milliseconds kPasteEndPause{1000};
  // A control string (DCS, OSC, APC, PM, SOS) is held at most this long from
  // its introducer, and only while a reply is awaited (else only one that
  // came whole is passed over); given up, it is the key its introducer is
  // (Alt-P ...) and the text typed after it.
  static constexpr std::chrono::milliseconds kControlStringBound{500};
  // The most a decoder holds: a held sequence longer than this is no key of
  // any terminal, and the rest of it is passed over.
  static constexpr std::size_t kLongestSequence = 64;
  // The terminal's own key strings come first; every other CSI and SS3
  // sequence is read by its final byte and its modifier parameter. Strings
  // that do not start with ESC are left out, so that Tab, Backspace and
  // Enter always mean themselves.
  explicit KeyDecoder(const std::vector<KeyString>& terminal_keys, KeyDecoderSettings settings = {});

  // Adds bytes that arrived at the given time; returns the keys now complete.
  std::vector<KeyEvent> Feed(std::string_view bytes, MonoTime now);

  // Completes a held sequence once nothing more has come for its wait (a
  // lone ESC the ESC key's, a begun sequence the longest): a lone ESC
  // becomes the ESC key, anything else held is dropped. Ends a paste that
  // has paused for its pause, and gives up a control string at its bound.
  // Feed does the same first, so bytes after a pause are never part of
  // what came before it.
  std::vector<KeyEvent> Expire(MonoTime now);

  // When a held sequence times out; none when nothing is held (a paste
  // with nothing held ends at the next byte or Expire, whichever first).
  std::optional<MonoTime> Deadline() const;

  // How long a lone ESC waits now.
  std::chrono::milliseconds EscapeWait() const { return escape_wait_; }

  // Takes bytes like Feed but drops every key they complete, and a held
  // sequence that has timed out. An unfinished key stays held: a lone ESC or
  // a sequence split across reads may be the key typed just now, and it
  // arrives once its bytes are complete or its pause is over. Returns the
  // keys dropped, so that a signal character among them is still seen.
  std::vector<KeyEvent> DropDecided(std::string_view bytes, MonoTime now);

  // The replies that arrived since the last call, in order.
  std::vector<TerminalReply> TakeReplies();

  // The terminal may send replies, and strings among them, until the device
  // attributes come or the time given: only meanwhile is a begun control
  // string held for its end.
  void AwaitReplies(MonoTime until) { replies_awaited_until_ = until; }

  // After a stop: a key split by it is forgotten; a paste cut by it stays a
  // paste, its pause counted from now.
  void Resume(MonoTime now);

  // How many bytes are held for a sequence or a character still incomplete.
  std::size_t HeldBytes() const { return held_.size(); }

 private:
  // kText: a character as the code page's codes, which become the keyboard
  // buffer's events in one place (AppendKeysOf).
  enum class Outcome { kKey, kText, kSkip, kIncomplete };
  // A sequence that is no key but changes how the bytes after it are read,
  // or a reply the host waits on.
  enum class Marker { kNone, kPasteStart, kPasteEnd, kKeyboardFlags, kDeviceAttributes };
  // What is being passed over without holding it: the rest of an over-long
  // control string up to its terminator (BEL ends an OSC string too), or of
  // an over-long CSI sequence.
  enum class Passing { kNothing, kString, kOscString, kCsi };
  struct Step {
    Outcome outcome;
    std::size_t used = 0;
    KeyEvent event{};
    Passing passes = Passing::kNothing;  // what the bytes after these start
    Marker marker = Marker::kNone;
    Cp437Text text{};  // the codes of kText
  };

  // A CSI or SS3 sequence read into its parts.
  struct Sequence {
    std::uint8_t introducer = 0;  // '[' or 'O'
    std::string_view parameters;  // parameter bytes, a private marker (< ?) first
    std::string_view intermediates;
    std::uint8_t final_byte = 0;
    std::size_t length = 0;  // its bytes, ESC included
  };

  void DecodeHeld(std::vector<KeyEvent>& out);
  // Gives up what is held once it is longer than any key.
  void LimitHeld();
  // Inside a paste: the LF of a CR LF, part of the line break before it.
  bool IsLineFeedOfABreak(char byte);
  // What a decoded step gives: its key or text, its marker, what it passes.
  void Apply(const Step& step, std::vector<KeyEvent>& out);
  // Ends a paste that has paused for its pause.
  void EndPausedPaste(MonoTime now);
  // A held control string whose bound is over is given up: its introducer
  // is the key it is, what follows is decoded as typed.
  void GiveUpOverdueString(MonoTime now, std::vector<KeyEvent>& out);
  bool HoldsControlString() const;
  bool AwaitsReply() const;
  // True while a CSI, SS3 or control string has begun and not ended: it is
  // held for the longer wait, however it is split.
  bool HoldsSequence() const;
  // How long what is held waits for its next byte.
  std::chrono::milliseconds HoldWait() const;
  // Passes over bytes inside a string or a long CSI; returns how many.
  std::size_t PassOver(std::string_view bytes);
  // A tail of a sequence whose ESC was already taken as the ESC key is
  // consumed; anything else held after that ESC is decoded as it is.
  bool TakeLateTail();
  Step DecodeFront(std::string_view bytes) const;
  // Inside a bracketed paste: text only, and the paste's end.
  Step DecodePasted(std::string_view bytes) const;
  Step DecodeUtf8Character(std::string_view bytes) const;
  Step DecodeEscape(std::string_view bytes) const;
  Step DecodeControlString(std::string_view bytes) const;
  Step DecodeSequence(std::string_view bytes) const;
  // The forms that are no CSI of the standard shape: the Linux console's F
  // keys and an X10 mouse report; none for any other.
  static std::optional<Step> DecodeIrregularCsi(std::string_view bytes);
  Step DispatchSequence(const Sequence& sequence) const;
  Step MatchKeyString(std::string_view bytes) const;
  // What a marker changes: the paste state, or a reply kept for the host.
  void Take(Marker marker);
  std::vector<KeyString> keys_;
  std::optional<EightBitInput> eight_bit_input_;
  std::chrono::milliseconds escape_wait_;
  std::string held_;
  MonoTime last_arrival_{};
  Passing passing_ = Passing::kNothing;
  // When a lone ESC last became the ESC key, while its tail may still come.
  std::optional<MonoTime> escape_decided_at_;
  // held_ starts with that ESC again, put back in front of its possible tail.
  bool held_after_decided_escape_ = false;
  // Between a bracketed paste's start and its end (its marker, or a pause).
  bool in_paste_ = false;
  // The paste's last byte was CR: an LF after it is the same line break.
  bool paste_after_cr_ = false;
  std::vector<TerminalReply> replies_;
  // Until when the terminal may be answering the program's question.
  std::optional<MonoTime> replies_awaited_until_;
  // When the introducer of the control string held came.
  std::optional<MonoTime> string_began_at_;
  DoubleClickDetector double_clicks_;
};

}  // namespace jotbox
