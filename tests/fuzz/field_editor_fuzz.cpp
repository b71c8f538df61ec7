// The field editor fed the events the key decoder makes of arbitrary bytes,
// under rules the input chooses. Whatever comes, a field only ever holds
// printable code page 437 and never more than its length, on the screen and
// in the text it gives back.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>

#include "console/device/console.h"
#include "fuzz_input.h"
#include "host/key_decoder.h"
#include "widgets/field_editor.h"

namespace {

using namespace std::chrono_literals;
using namespace jotbox;

void Require(bool holds) {
  if (!holds) std::abort();
}

// Thrown when the editor waits for an event that will never come.
struct NoMoreEvents {};

// Hands the events over one read at a time and ends the run once they are
// all taken.
class ScriptedHost : public Host {
 public:
  std::deque<std::deque<KeyEvent>> reads;

  DisplayKind GetDisplayKind() override { return DisplayKind::kColour; }
  void Present(const VideoMemory&, const CursorState&) override {}
  void CollectKeys(std::deque<KeyEvent>& queue) override {
    if (reads.empty()) return;
    queue.insert(queue.end(), reads.front().begin(), reads.front().end());
    reads.pop_front();
  }
  void DiscardPendingKeys() override {}
  MonoTime Now() override { return now_; }
  void SleepUntil(std::optional<MonoTime>) override {
    if (reads.empty()) throw NoMoreEvents{};
    now_ += 10ms;
  }
  WallTime GetWallTime() override { return {}; }
  PrintResult Print(std::span<const std::string>, MonoTime, const PrintKeyHandler&) override { return {}; }
  void Sound(std::span<const Tone>) override {}

 private:
  MonoTime now_ = 100s;
};

constexpr std::int16_t kRow = 9;
constexpr std::int16_t kColumn = 8;

void RequirePrintableField(const std::string& text, std::int16_t length) {
  Require(text.size() <= static_cast<std::size_t>(length));
  for (const char c : text) Require(static_cast<std::uint8_t>(c) >= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the field and its rules.
  const auto length = static_cast<std::int16_t>(data[0] % 64 + 1);
  FieldRules rules;
  rules.line_break_is_blank = (data[1] & 1) != 0;
  rules.paste_goes_on = (data[1] & 2) != 0;
  if ((data[1] & 4) != 0) rules.first_cell_length = length;
  const std::int16_t upper_case = (data[1] & 8) != 0 ? 1 : 0;

  ScriptedHost host;
  KeyDecoder decoder({});
  MonoTime now = 100s;
  for (const fuzzing::Arrival& arrival : fuzzing::Arrivals(std::span(data + 2, size - 2))) {
    now += arrival.pause;
    std::deque<KeyEvent> read;
    for (const KeyEvent& event : decoder.Expire(now)) read.push_back(event);
    for (const KeyEvent& event : decoder.Feed(arrival.bytes, now)) read.push_back(event);
    host.reads.push_back(read);
  }
  std::deque<KeyEvent> last;
  for (const KeyEvent& event : decoder.Expire(now + 3s)) last.push_back(event);
  host.reads.push_back(last);

  Console console(host);
  std::string text;
  try {
    for (int field = 0; field < 1000; ++field) {
      console.LocateCursor(kRow, kColumn);
      std::int16_t exit_code = 0;
      EditField(console, text, length, 0, upper_case, exit_code, 0x1E, rules);
      RequirePrintableField(text, length);
      for (int column = kColumn; column < kColumn + length; ++column)
        Require(console.CellAt(kRow, column).character >= 32);
    }
  } catch (const NoMoreEvents&) {
  }
  for (int column = kColumn; column < kColumn + length; ++column) Require(console.CellAt(kRow, column).character >= 32);
  return 0;
}
