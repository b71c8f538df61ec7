// The key decoder fed bytes with pauses between them. Besides not failing,
// what must hold whatever comes: what it holds stays bounded; a paste and a
// mouse report that follow a pause give no typed key; and after any input a
// pause and ESC give the ESC key, so nothing can take the keyboard away,
// not even where a screen empties the keyboard all through the pause.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/key_decoder.h"

namespace {

using namespace std::chrono_literals;
using jotbox::KeyDecoder;
using jotbox::KeyEvent;
using jotbox::KeyKind;
using jotbox::MonoTime;

// Longer than any wait of the decoder at its default lone-ESC wait.
constexpr MonoTime kLongPause = 3s;

void Require(bool holds) {
  if (!holds) std::abort();
}

void RequireBounded(const KeyDecoder& decoder) { Require(decoder.HeldBytes() <= KeyDecoder::kLongestSequence); }

// Feeds bytes after a long pause; every event they give must pass the check.
template <typename Check>
MonoTime FeedAfterAPause(KeyDecoder& decoder, MonoTime now, std::string_view bytes, Check check) {
  now += kLongPause;
  decoder.Expire(now);
  for (const KeyEvent& event : decoder.Feed(bytes, now)) Require(check(event));
  for (const KeyEvent& event : decoder.Expire(now + kLongPause)) Require(check(event));
  RequireBounded(decoder);
  return now + kLongPause;
}

// How often the main screen empties the keyboard: once a marquee step.
constexpr MonoTime kMarqueeStep = 165ms;

// A pause, then ESC: nothing held, and the ESC key alone. The pause may be
// spent by a screen that empties the keyboard at every step.
MonoTime RequireEscapeAfterAPause(KeyDecoder& decoder, MonoTime now, bool flushed = false) {
  const MonoTime pause_end = now + kLongPause;
  for (now += kMarqueeStep; flushed && now < pause_end; now += kMarqueeStep) decoder.DropDecided("", now);
  now = pause_end;
  decoder.Expire(now);
  Require(!decoder.Deadline().has_value());
  Require(decoder.Feed("\x1b", now).empty());
  const std::vector<KeyEvent> escape = decoder.Expire(now + kLongPause);
  Require(escape.size() == 1 && escape[0] == jotbox::CharacterKey(27));
  return now + kLongPause;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  KeyDecoder decoder({});
  MonoTime now = 100s;
  // The first byte says whether the start-up question is still open.
  if (!input.empty() && (input[0] & 1) != 0) decoder.AwaitReplies(now + 3s);
  for (const jotbox::fuzzing::Arrival& arrival : jotbox::fuzzing::Arrivals(input)) {
    now += arrival.pause;
    decoder.Expire(now);
    RequireBounded(decoder);
    decoder.Feed(arrival.bytes, now);
    RequireBounded(decoder);
    // A flush now and then, as the screens ask for.
    if (arrival.bytes.size() % 7 == 3) decoder.DropDecided("", now);
    RequireBounded(decoder);
  }

  now = RequireEscapeAfterAPause(decoder, now);
  // The same input again, the pause after it spent flushing.
  for (const jotbox::fuzzing::Arrival& arrival : jotbox::fuzzing::Arrivals(input)) {
    now += arrival.pause;
    decoder.Expire(now);
    decoder.Feed(arrival.bytes, now);
    RequireBounded(decoder);
  }
  now = RequireEscapeAfterAPause(decoder, now, true);

  // A paste of the input's text bytes: pasted characters only.
  std::string text;
  for (const std::uint8_t byte : input) {
    if (byte != 0x1B) text.push_back(static_cast<char>(byte));
  }
  now = FeedAfterAPause(decoder, now, "\x1b[200~" + text + "\x1b[201~",
                        [](const KeyEvent& event) { return event.kind == KeyKind::kPasted; });
  // A mouse report and a reply: no key.
  const int column = static_cast<int>(size % 80) + 1;
  now = FeedAfterAPause(decoder, now, "\x1b[<0;" + std::to_string(column) + ";5M\x1b[?1u\x1b[?62c",
                        [](const KeyEvent& event) { return jotbox::IsMouseEvent(event); });
  RequireEscapeAfterAPause(decoder, now);
  return 0;
}
