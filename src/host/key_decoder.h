// Turns the bytes a terminal sends into key events: the terminal's own key
// strings, the common xterm forms, UTF-8 characters as code page 437 codes and
// control bytes as their codes. Pure: bytes and times in, events out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/types.h"

namespace jotbox {

// The bytes one key sends and the event they stand for.
struct KeyString {
  std::string bytes;
  KeyEvent event;
};

// The xterm, VT100 and Linux console forms of the keys the program knows,
// for terminals whose description lacks some of them.
std::vector<KeyString> StandardKeyStrings();

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as
  // the ESC key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};

  // The terminal's own key strings come first; the standard forms fill in
  // what they lack. Strings that do not start with ESC are left out, so that
  // Tab, Backspace and Enter always mean themselves.
  explicit KeyDecoder(const std::vector<KeyString>& terminal_keys);

  // Adds bytes that arrived at the given time; returns the keys now complete.
  std::vector<KeyEvent> Feed(std::string_view bytes, MonoTime now);

  // Completes a held sequence once nothing more has come for the timeout: a
  // lone ESC becomes the ESC key, anything else held is dropped.
  std::vector<KeyEvent> Expire(MonoTime now);

  // When a held sequence times out; none when nothing is held.
  std::optional<MonoTime> Deadline() const;

  // Takes bytes like Feed but drops every key they complete, and a held
  // sequence that has timed out. An unfinished key stays held: a lone ESC or
  // a sequence split across reads may be the key typed just now, and it
  // arrives once its bytes are complete or its pause is over.
  void DropDecided(std::string_view bytes, MonoTime now);

  // Forgets any held bytes.
  void Reset();

 private:
  enum class Outcome { kKey, kSkip, kIncomplete };
  struct Step {
    Outcome outcome;
    std::size_t used = 0;
    KeyEvent event{};
  };

  void DecodeHeld(std::vector<KeyEvent>& out);
  Step DecodeFront(std::string_view bytes) const;
  Step DecodeEscape(std::string_view bytes) const;
  Step MatchKeyString(std::string_view bytes) const;

  std::vector<KeyString> keys_;
  std::string held_;
  MonoTime last_arrival_{};
};

}  // namespace jotbox
