/*
 * Runs the program under test on a virtual clock, feeding it keys from a list sorted by arrival
 * time and keeping its screens and print jobs for the test to read. The clock now_ moves only in
 * SleepUntil and Print, which jump ahead instead of waiting. A scheduled end leaves Present,
 * CollectKeys or SleepUntil as an exception. The free functions turn a video memory into text and
 * hold that text against a golden file.
 */
#include "support/test_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "console/text/cp437.h"

namespace jotbox::testing {

void TestHost::Type(std::string_view characters) {
  for (char c : characters) Type(CharacterKey(static_cast<std::uint8_t>(c)));
}

void TestHost::TypeKeys(std::initializer_list<std::int16_t> key_codes) {
  for (std::int16_t code : key_codes) Type(KeyFromCode(code));
}

void TestHost::PasteAt(MonoTime when, std::string_view text) {
  // A line break arrives as 13, the carriage return, because the program's line key is not '\n'.
  for (char c : text) AddKeyAt(when, PastedCharacter(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
}

void TestHost::AddKeyAt(MonoTime when, KeyEvent event) {
  // upper_bound puts a new key behind those with the same time, so "abc" typed at one moment stays
  // in order; lower_bound would give "cba".
  auto it = std::upper_bound(scripted_.begin(), scripted_.end(), when,
                             [](MonoTime t, const ScriptedKey& k) { return t < k.when; });
  scripted_.insert(it, ScriptedKey{when, event});
}

void TestHost::At(MonoTime when, std::function<void()> step) { steps_.push_back({when, std::move(step)}); }

void TestHost::RunDueSteps() {
  // A step may schedule another; each is taken out before it runs.
  for (auto it = steps_.begin(); it != steps_.end();) {
    if (it->when <= now_) {
      // The step is moved out and erased first, since it may call At, whose push_back can
      // invalidate every iterator into steps_. For the same reason the scan starts again from the
      // front afterwards, so due steps run in the order they were added, whatever their times.
      const std::function<void()> step = std::move(it->step);
      it = steps_.erase(it);
      step();
      it = steps_.begin();
    } else {
      ++it;
    }
  }
}

void TestHost::EndIfDue() {
  if (!end_ || end_->when > now_) return;
  const EndReason reason = end_->reason;
  // Cleared before the throw, so that host calls made while the program shuts down do not throw a
  // second time.
  end_.reset();
  throw EndFromOutside(reason);
}

void TestHost::Present(const VideoMemory& video, const CursorState& cursor) {
  // Checked first, so a screen offered after the end is neither kept nor counted.
  EndIfDue();
  presented_ = video;
  presented_cursor_ = cursor;
  ++present_count_;
}

void TestHost::CollectKeys(std::deque<KeyEvent>& queue) {
  EndIfDue();
  while (!scripted_.empty() && scripted_.front().when <= now_) {
    queue.push_back(scripted_.front().event);
    scripted_.pop_front();
  }
}

void TestHost::DiscardPendingKeys() {
  // Keys of the script that have arrived were collected already; later ones
  // are still to be typed.
}

void TestHost::SleepUntil(std::optional<MonoTime> deadline) {
  ++sleep_count_;
  std::optional<MonoTime> next_key;
  // The list is sorted, so the first key later than now_ is the next one. Keys already due do not
  // count as a reason to wake.
  for (const ScriptedKey& k : scripted_) {
    if (k.when > now_) {
      next_key = k.when;
      break;
    }
  }
  // The end also wakes the program: at 1 s, with a key at 3 s, a deadline at 5 s and the end at 2
  // s, the clock stops at 2 s and EndIfDue throws.
  if (end_ && end_->when > now_ && (!next_key || end_->when < *next_key)) next_key = end_->when;
  if (!deadline && !next_key) throw ScriptExhausted();
  MonoTime wake = deadline ? *deadline : *next_key;
  if (next_key && *next_key < wake) wake = *next_key;
  // A deadline already past leaves the clock where it is; it never runs backwards.
  if (wake > now_) now_ = wake;
  EndIfDue();
  RunDueSteps();
}

PrintResult TestHost::Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) {
  presented_at_print_ = presented_;
  // With the clock at 1 s, a job of 5 s and a deadline at 4 s, done is 6 s and stop is 4 s: keys
  // up to 4 s go to the handler, then the job times out. A deadline equal to done still lets the
  // job finish.
  const MonoTime done = now_ + print_duration_;
  const MonoTime stop = std::min(done, deadline);
  while (!scripted_.empty() && scripted_.front().when <= stop) {
    // Keys that come during a job are used up here and do not reach CollectKeys. When the handler
    // returns true, the job is cancelled at that key's time.
    const ScriptedKey key = scripted_.front();
    scripted_.pop_front();
    now_ = std::max(now_, key.when);
    if (typed(key.event)) {
      ++unfinished_jobs_;
      return {PrintOutcome::kCancelled, {}};
    }
  }
  if (deadline < done) {
    now_ = std::max(now_, deadline);
    ++unfinished_jobs_;
    return {PrintOutcome::kTimedOut, {}};
  }
  now_ = std::max(now_, done);
  // A failure is reported only after the job's full time has passed, and counts neither as a
  // printed nor as an unfinished job.
  if (!printer_failure_.empty()) return {PrintOutcome::kFailed, printer_failure_};
  print_jobs_.emplace_back(lines.begin(), lines.end());
  return {};
}

void RecordingHost::Present(const VideoMemory& video, const CursorState& cursor) {
  // Called first because it may throw the scheduled end; the frame is then not recorded.
  TestHost::Present(video, cursor);
  frames.push_back(video);
  cursors.push_back(cursor);
}

KeyEvent KeyFromCode(std::int16_t code) {
  return code < 0 ? ExtendedKey(static_cast<std::uint8_t>(-code)) : CharacterKey(static_cast<std::uint8_t>(code));
}

std::vector<KeyEvent> NearestFormKeys(std::string_view codes, KeyKind kind) {
  std::vector<KeyEvent> keys;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    KeyEvent key{static_cast<std::uint8_t>(codes[i]), 0, kind};
    // Counts down to 0 on the last key: "EUR" gives 2, 1, 0.
    key.rest_of_form = static_cast<std::uint8_t>(codes.size() - 1 - i);
    keys.push_back(key);
  }
  return keys;
}

const Cell& CellAt(const VideoMemory& video, int row, int column) {
  return video[static_cast<std::size_t>(CellNumber(row, column))];
}

Cell& CellAt(VideoMemory& video, int row, int column) {
  return video[static_cast<std::size_t>(CellNumber(row, column))];
}

std::vector<std::string> ScreenText(const VideoMemory& video) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) rows.push_back(RowText(video, r));
  return rows;
}

std::string RowText(const VideoMemory& video, int row, int first_column, int last_column) {
  std::string out;
  for (int c = first_column; c <= last_column; ++c) {
    // One cell can become several bytes of UTF-8, so a byte offset in the result is not a column.
    AppendUtf8(out, Cp437ToUnicode(CellAt(video, row, c).character));
  }
  return out;
}

std::vector<std::string> ScreenAttributes(const VideoMemory& video) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) {
    std::string line;
    for (int c = 1; c <= kColumns; ++c) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", CellAt(video, r, c).attribute);
      line += hex;
    }
    rows.push_back(line);
  }
  return rows;
}

std::string ScreenDump(const VideoMemory& video) {
  std::string out;
  for (const std::string& row : ScreenText(video)) out += row + "\n";
  out += "\n";
  for (const std::string& row : ScreenAttributes(video)) out += row + "\n";
  return out;
}

bool GoldenUpdateRequested() {
  // Only 1 rewrites: a stray JOTBOX_UPDATE_GOLDEN=0 or empty value must not
  // silently turn every comparison into a pass.
  const char* value = std::getenv("JOTBOX_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

std::string CompareWithGolden(const std::string& dump, const std::string& name) {
  const std::string path = std::string(JOTBOX_GOLDEN_DIR) + "/" + name;
  if (GoldenUpdateRequested()) {
    // Binary mode on writing and reading keeps line ends byte for byte, as the comparison below is
    // exact.
    std::ofstream(path, std::ios::binary) << dump;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "missing golden file " + path + " (run with JOTBOX_UPDATE_GOLDEN=1 to create it)";
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == dump) return {};
  // Name the first differing line to make the failure readable.
  std::istringstream a(expected.str()), b(dump);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    // Comparing ga with gb catches an extra empty line at the end of one text, where la and lb are
    // both empty.
    if (la != lb || ga != gb) {
      return name + " differs at line " + std::to_string(line) + "\n  golden: " + la + "\n  actual: " + lb;
    }
  }
  // Reached when the lines all match but the bytes do not, as when only one text ends in a
  // newline.
  return name + " differs";
}

}  // namespace jotbox::testing
