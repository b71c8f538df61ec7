// Measures the program in an 80x25 xterm-256color pseudo-terminal and prints
// its tables: bytes per marquee step against the bytes of the cells that
// changed, against a span reference and against a curses program drawing the
// same screens; renderers without diffing; the full frames; then the goals
// with their verdicts: bytes, the CPU share while the marquee runs and while
// the field editor waits, the time to the first frame and the peak memory.
//
//   jotbox_pty_bench [--seconds N] [--program PATH] [--peer PATH]
//
// Byte counts are exact; the marquee runs for at least kLeastSteps steps,
// however short the CPU window. CPU shares are the median of three runs
// measured at the same time; the start time is the median of five runs. The
// bench fails when the renderer, fed the same screens in memory, does not give
// the bytes the program sent for every step.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/text/cp437.h"
#include "frame_stats.h"
#include "host/renderer.h"
#include "host/terminal_capabilities.h"
#include "peer_frames.h"
#include "screen_replay.h"
#include "support/file_test_support.h"
#include "support/output_frames.h"
#include "support/pty_session.h"
#include "system_call_log.h"

namespace jotbox::bench {

namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::FramesIn;
using testing::FrameSpan;
using testing::OutputChunk;
using testing::PtyOptions;
using testing::PtySession;

constexpr std::string_view kMessage = "Night shift: check the boiler, water the plants, lock the doors.";
static_assert(kMessage.size() == 64);

// All but the last character, then the last.
std::string_view MessageTyped() { return kMessage.substr(0, kMessage.size() - 1); }
std::string_view MessageFinishing() { return kMessage.substr(kMessage.size() - 1); }

constexpr std::string_view kRepaint = "\x1b[H\x1b[2J";
constexpr auto kScreenTimeout = 10s;
constexpr int kRepeats = 3;
constexpr int kStartRuns = 5;

// Enough steps for the byte figures to hold a move of the screen, which
// comes once every kCycleSteps steps.
constexpr std::size_t kCycleSteps = 120;
constexpr std::size_t kLeastSteps = 125;
constexpr auto kLeastStepsTimeout = 60s;  // the marquee steps about six times a second

// Goals.
constexpr double kCycleBytesGoal = 28;         // per step over whole cycles
constexpr double kOneCharacterBytesGoal = 25;  // per step that moves the text
constexpr double kScreenMoveBytesGoal = 150;   // per step that moves the screen
constexpr double kMarqueeCpuGoal = 0.5;        // per cent of a core
constexpr double kWaitingCpuGoal = 0.1;        // per cent of a core
constexpr double kFirstFrameGoalMs = 20;
constexpr double kResidentGoalMb = 8;
// The floor of system calls: a step sleeps once and writes once, a key
// also needs the one read that brings it.
constexpr double kStepCallsFloor = 2;
constexpr double kKeyCallsFloor = 3;

// What the bench knows of xterm-256color: how the program draws on it, and
// what it sends before its first frame (alternate screen, keypad and meta
// modes, as the terminal host's set-up sends them).
struct Xterm {
  TerminalCapabilities terminal;
  std::string set_up;
};

const Xterm& XtermTerminal() {
  static const Xterm xterm = [] {
    std::string problem;
    const std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities("xterm-256color", -1, problem);
    if (!capabilities) throw std::runtime_error("xterm-256color: " + problem);
    const std::string set_up = (*capabilities)["smcup"] + (*capabilities)["smkx"] + capabilities->meta_sends_escape_on;
    return Xterm{*capabilities, set_up};
  }();
  return xterm;
}

struct Settings {
  std::chrono::seconds seconds{60};
  std::string program = JOTBOX_PROGRAM;
  std::string peer = JOTBOX_CURSES_PEER;
};

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      settings.seconds = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--program" && i + 1 < argc) {
      settings.program = argv[++i];
    } else if (argument == "--peer" && i + 1 < argc) {
      settings.peer = argv[++i];
    } else {
      throw std::runtime_error("usage: jotbox_pty_bench [--seconds N] [--program PATH] [--peer PATH]");
    }
  }
  return settings;
}

// A fresh empty directory for one run, removed afterwards; the program runs
// there, the benchmark itself stays where it is.
class ScratchDirectory : public testing::TemporaryDirectory {
 public:
  ScratchDirectory() : TemporaryDirectory(Use::kLeaveCurrent) {}
};

// The tests' terminal settings, for the program or its peer.
PtyOptions SessionOptions(const std::string& program, const std::string& directory) {
  PtyOptions options = testing::JotBoxOptions(directory);
  options.program = program;
  return options;
}

// Where the first frame starts: after the terminal's set-up.
std::size_t FirstFrameOffset(std::string_view output) {
  const std::string& set_up = XtermTerminal().set_up;
  if (!output.starts_with(set_up)) throw std::runtime_error("the output does not start with the terminal's set-up");
  return set_up.size();
}

// Reads until count whole frames have come from the offset on (by default
// from the first frame on).
void ReadFrames(PtySession& session, std::size_t count, std::optional<std::size_t> from = std::nullopt,
                Clock::duration timeout = kScreenTimeout) {
  const bool got = session.ReadUntil(
      [&](std::string_view out) {
        if (out.size() < XtermTerminal().set_up.size()) return false;
        return FramesIn(session, from ? *from : FirstFrameOffset(out)).size() >= count;
      },
      timeout);
  if (!got) throw std::runtime_error("the program did not draw the expected screen");
}

// Reads until nothing more has come for the quiet time.
void ReadUntilQuiet(PtySession& session, Clock::duration quiet) {
  const Clock::time_point give_up = Clock::now() + kScreenTimeout;
  for (std::size_t seen = session.output().size(); Clock::now() < give_up;) {
    session.ReadFor(quiet);
    if (session.output().size() == seen) return;
    seen = session.output().size();
  }
  throw std::runtime_error("the screen did not settle");
}

// The program's own peak resident memory (VmHWM), in kB, while it runs.
long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  throw std::runtime_error("no VmHWM for the program");
}

void EndSession(PtySession& session) {
  session.Signal(SIGTERM);
  if (!session.WaitForExit(kScreenTimeout)) throw std::runtime_error("the program did not end");
}

// --- The runs ------------------------------------------------------------------------

struct MarqueeRun {
  std::string output;
  std::vector<OutputChunk> chunks;
  std::size_t main_offset = 0;        // where the output stood when the message was finished
  std::size_t window_end_offset = 0;  // where it stood when the steps counted ended
  double cpu_percent = 0;
  long peak_resident_kb = 0;
};

// The splash skipped, the message typed (its 64th character fills the field
// and takes the program to the main screen); the marquee runs for the
// measured time and at least kLeastSteps steps; then a full repaint is asked
// for, as after a resize.
MarqueeRun RunMarquee(const Settings& settings) {
  ScratchDirectory directory;
  PtySession session(SessionOptions(settings.program, directory.path()));
  if (!session.ToTitleScreen()) throw std::runtime_error("the program did not show its title screen");
  session.Type(MessageTyped());
  ReadUntilQuiet(session, 300ms);
  MarqueeRun run;
  run.main_offset = session.output().size();
  session.Type(MessageFinishing());
  ReadFrames(session, 1, run.main_offset);

  const Clock::duration cpu_before = session.CpuTime();
  const Clock::time_point start = Clock::now();
  session.ReadFor(settings.seconds);
  const Clock::duration cpu = session.CpuTime() - cpu_before;
  const Clock::duration elapsed = Clock::now() - start;
  run.cpu_percent = 100.0 * std::chrono::duration<double>(cpu) / std::chrono::duration<double>(elapsed);
  ReadFrames(session, kLeastSteps + 1, run.main_offset, kLeastStepsTimeout);
  run.window_end_offset = session.output().size();

  session.Signal(SIGWINCH);
  const bool repainted = session.ReadUntil(
      [&](std::string_view out) {
        const std::vector<FrameSpan> frames = FramesIn(session, run.window_end_offset);
        return std::any_of(frames.begin(), frames.end(), [&](const FrameSpan& frame) {
          return out.substr(frame.begin, frame.size()).find(kRepaint) != std::string_view::npos;
        });
      },
      kScreenTimeout);
  if (!repainted) throw std::runtime_error("no repaint after SIGWINCH");
  run.peak_resident_kb = PeakResidentKb(session.pid());
  session.Type("\x1b");
  if (!session.WaitForExit(kScreenTimeout)) throw std::runtime_error("ESC did not end the program");
  run.output = session.output();
  run.chunks = session.chunks();
  return run;
}

// The title screen's field editor waiting for a key that never comes.
double RunWaiting(const Settings& settings) {
  ScratchDirectory directory;
  PtySession session(SessionOptions(settings.program, directory.path()));
  if (!session.ToTitleScreen()) throw std::runtime_error("the program did not show its title screen");
  ReadUntilQuiet(session, 200ms);
  const Clock::duration cpu_before = session.CpuTime();
  const Clock::time_point start = Clock::now();
  session.ReadFor(settings.seconds);
  const Clock::duration cpu = session.CpuTime() - cpu_before;
  const Clock::duration elapsed = Clock::now() - start;
  EndSession(session);
  return 100.0 * std::chrono::duration<double>(cpu) / std::chrono::duration<double>(elapsed);
}

// From just before the start to the arrival of the splash frame's last byte.
double RunStart(const Settings& settings) {
  ScratchDirectory directory;
  PtySession session(SessionOptions(settings.program, directory.path()));
  ReadFrames(session, 1);
  const FrameSpan splash = FramesIn(session, FirstFrameOffset(session.output())).front();
  const Clock::duration first_frame = session.ArrivalOf(splash.end - 1) - session.started();
  EndSession(session);
  return std::chrono::duration<double, std::milli>(first_frame).count();
}

// --- System calls ------------------------------------------------------------------------

struct CallCounts {
  SystemCallCounts marquee;
  std::size_t steps = 0;
  SystemCallCounts typing;
  std::size_t keys = 0;
};

constexpr auto kCountedMarquee = 10s;
constexpr std::string_view kCountedKeys = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
// How long after its last output the program is surely asleep again.
constexpr auto kSettle = 30ms;

// The process the tracer runs, once it has started it.
pid_t TracedChild(pid_t tracer) {
  for (int tries = 0; tries < 100; ++tries) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    pid_t child = 0;
    if (children >> child) return child;
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("strace started no program");
}

// The program under strace: its calls while the marquee runs, counted over
// whole steps (each window opens and closes while the program sleeps, just
// after a step was drawn), then while keys are typed one at a time into a
// new note, each once the screen has settled after the one before.
std::optional<CallCounts> RunCountingCalls(const Settings& settings) {
  const std::string strace = FindStrace();
  if (strace.empty()) return std::nullopt;
  ScratchDirectory directory;
  const ScratchDirectory logs;
  const std::string log = logs.path() + "/calls.log";
  PtyOptions options = SessionOptions(strace, directory.path());
  options.arguments = {"-qq", "-ttt", "-o", log, "--", settings.program};
  PtySession session(options);
  if (!session.ToTitleScreen()) throw std::runtime_error("the program did not show its title screen");
  session.Type(MessageTyped());
  ReadUntilQuiet(session, 300ms);
  session.Type(MessageFinishing());
  const auto after_next_step = [&] {
    ReadFrames(session, 1, session.output().size());
    session.ReadFor(kSettle);
    return std::pair{session.output().size(), std::chrono::system_clock::now()};
  };
  after_next_step();
  const auto [marquee_from, marquee_start] = after_next_step();
  session.ReadFor(kCountedMarquee);
  const auto [marquee_to, marquee_end] = after_next_step();
  CallCounts counts;
  for (const FrameSpan& frame : FramesIn(session, marquee_from)) counts.steps += frame.end <= marquee_to ? 1 : 0;

  session.Type(" ");  // a new note
  ReadUntilQuiet(session, 300ms);
  const auto typing_start = std::chrono::system_clock::now();
  for (const char key : kCountedKeys) {
    const std::size_t before = session.output().size();
    session.Type(std::string_view(&key, 1));
    if (!session.ReadUntil([&](std::string_view out) { return out.size() > before; }, kScreenTimeout)) {
      throw std::runtime_error("a typed key did not reach the screen");
    }
    ReadUntilQuiet(session, kSettle);
  }
  const auto typing_end = std::chrono::system_clock::now();
  counts.keys = kCountedKeys.size();

  kill(TracedChild(session.pid()), SIGTERM);
  if (!session.WaitForExit(kScreenTimeout)) throw std::runtime_error("the program did not end");
  counts.marquee = CountCallsIn(log, marquee_start, marquee_end);
  counts.typing = CountCallsIn(log, typing_start, typing_end);
  return counts;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs the same measurement several times at once.
template <typename Result>
std::vector<Result> InParallel(int count, const std::function<Result()>& measure) {
  std::vector<std::optional<Result>> results(static_cast<std::size_t>(count));
  std::vector<std::string> failures(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      try {
        results[i] = measure();
      } catch (const std::exception& failure) {
        failures[i] = failure.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<Result> out;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i]) throw std::runtime_error(failures[i]);
    out.push_back(*results[i]);
  }
  return out;
}

// --- The curses peer -------------------------------------------------------------------

PeerFrame PeerFrameOf(const Screen& screen, const TerminalCapabilities& terminal) {
  PeerFrame frame;
  frame.cursor_row = screen.cursor.row;
  frame.cursor_column = screen.cursor.column;
  frame.cursor_visible = screen.cursor.visible ? 1 : 0;
  for (std::size_t n = 0; n < screen.video.size(); ++n) {
    const Cell& cell = screen.video[n];
    const CellLook look = LookOf(cell.attribute, DisplayKind::kColour, terminal.colour_count);
    PeerCell& out = frame.cells[n];
    out.codepoint = look.hidden ? U' ' : Cp437ToUnicode(cell.character);
    out.foreground = look.foreground;
    out.background = look.background;
    out.flags = static_cast<std::uint8_t>((look.bold ? kBold : 0) | (look.underline ? kUnderline : 0) |
                                          (look.blink ? kBlink : 0) | (look.reverse ? kReverse : 0));
  }
  return frame;
}

void WriteFrames(const std::string& path, const std::vector<Screen>& screens, const TerminalCapabilities& terminal) {
  std::ofstream out(path, std::ios::binary);
  const PeerFramesHeader header{kPeerFramesMagic, static_cast<std::uint32_t>(screens.size())};
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  for (const Screen& screen : screens) {
    const PeerFrame frame = PeerFrameOf(screen, terminal);
    out.write(reinterpret_cast<const char*>(&frame), sizeof frame);
  }
  if (!out.flush()) throw std::runtime_error(path + ": cannot write the frames");
}

// The bytes the curses peer sends for each screen, the first with its
// terminal set-up, when it draws them one refresh each in a pseudo-terminal
// like the program's. The peer tells where each refresh ended; what the
// terminal received must add up to what the peer says it wrote.
std::vector<std::size_t> RunPeer(const Settings& settings, const std::vector<Screen>& screens,
                                 const TerminalCapabilities& terminal) {
  ScratchDirectory directory;
  const std::string frames_path = directory.path() + "/frames";
  const std::string report_path = directory.path() + "/report";
  WriteFrames(frames_path, screens, terminal);
  PtyOptions pty = SessionOptions(settings.peer, directory.path());
  pty.arguments = {frames_path, report_path};
  PtySession session(pty);
  if (!session.WaitForExit(kScreenTimeout * 6)) throw std::runtime_error("the curses peer did not end");
  if (testing::ExitStatusOf(session.wait_status()) != 0) {
    throw std::runtime_error("the curses peer failed: " + session.error_output());
  }
  std::ifstream report(report_path);
  std::vector<long long> written;
  for (long long bytes = 0; report >> bytes;) written.push_back(bytes);
  // Before the start, after each screen, after the end.
  if (written.size() != screens.size() + 2) throw std::runtime_error("the curses peer's report is cut short");
  if (static_cast<long long>(session.output().size()) != written.back() - written.front()) {
    throw std::runtime_error("the curses peer's terminal received " + std::to_string(session.output().size()) +
                             " bytes, the peer wrote " + std::to_string(written.back() - written.front()));
  }
  std::vector<std::size_t> bytes;
  for (std::size_t k = 0; k < screens.size(); ++k)
    bytes.push_back(static_cast<std::size_t>(written[k + 1] - written[k]));
  return bytes;
}

// --- The figures ---------------------------------------------------------------------

// One marquee step: what the program sent, the references, the others.
struct Step {
  std::size_t sent = 0;
  std::size_t changed_cells = 0;
  std::size_t span_reference = 0;
  std::size_t peer = 0;
  std::size_t repaint = 0;     // the program's own full repaint of the screen
  std::size_t every_cell = 0;  // every cell with all its colours
  bool one_row = false;        // the text moves on by one character
};

// The mean of one measure over some of the steps.
struct StepSelection {
  std::string what;
  std::vector<const Step*> steps;

  double Mean(std::size_t Step::*measure) const {
    double sum = 0;
    for (const Step* step : steps) sum += static_cast<double>(step->*measure);
    return steps.empty() ? 0 : sum / static_cast<double>(steps.size());
  }
};

struct StepFigures {
  std::vector<Step> steps;
  std::size_t first_main_frame = 0;  // coming from the title screen
  std::size_t full_main_frame = 0;   // a repaint of the main screen
  std::size_t splash_frame = 0;
  std::size_t peer_first_frame = 0;  // with its terminal set-up

  StepSelection Every() const {
    return Select("every step", [](const Step&, std::size_t) { return true; });
  }
  // The first whole cycles: each holds one move of the screen.
  StepSelection WholeCycles() const {
    const std::size_t end = steps.size() / kCycleSteps * kCycleSteps;
    return Select("whole 120-step cycles", [end](const Step&, std::size_t k) { return k < end; });
  }
  StepSelection OneCharacter() const {
    return Select("moving the text one character", [](const Step& step, std::size_t) { return step.one_row; });
  }
  StepSelection ScreenMoves() const {
    return Select("moving the screen four rows down", [](const Step& step, std::size_t) { return !step.one_row; });
  }

 private:
  StepSelection Select(std::string what, const std::function<bool(const Step&, std::size_t)>& keep) const {
    StepSelection selection{std::move(what), {}};
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (keep(steps[k], k)) selection.steps.push_back(&steps[k]);
    }
    return selection;
  }
};

// The bytes the renderer gives for every screen of the replay, main screens only.
std::vector<std::string> ReplayedMainFrames(const ReplayedSession& replay, const TerminalCapabilities& terminal) {
  Renderer renderer(terminal, DisplayKind::kColour);
  for (const Screen& screen : replay.before_main) renderer.Render(screen.video, screen.cursor);
  std::vector<std::string> frames;
  for (const Screen& screen : replay.main) frames.push_back(renderer.Render(screen.video, screen.cursor));
  return frames;
}

// Bytes shown with their control codes spelt out, for a failure message.
std::string Visible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 200)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return bytes.size() > 200 ? out + "..." : out;
}

// The renderer, fed the replayed screens, must give the very bytes the
// program sent for every step: otherwise the frames found in the output are
// not the steps they are taken for, and no figure can be trusted. Whole
// frames are compared, so this holds whatever sequences a frame is made of.
void CheckReplay(const std::vector<std::string>& replayed, const std::vector<std::string_view>& recorded) {
  std::size_t mismatches = 0;
  std::size_t first = 0;
  for (std::size_t k = 1; k < recorded.size(); ++k) {
    if (replayed[k] == recorded[k]) continue;
    if (mismatches++ == 0) first = k;
  }
  if (mismatches == 0) return;
  throw std::runtime_error("the frames do not match the replay: " + std::to_string(mismatches) + " of " +
                           std::to_string(recorded.size() - 1) + " steps differ, the first is step " +
                           std::to_string(first) + "\n  sent:     " + Visible(recorded[first]) +
                           "\n  replayed: " + Visible(replayed[first]));
}

StepFigures ComputeStepFigures(const Settings& settings, const MarqueeRun& run) {
  const std::string_view output = run.output;
  const auto bytes_of = [&](const FrameSpan& frame) { return output.substr(frame.begin, frame.size()); };
  // The program has ended: every frame has come whole.
  const std::vector<FrameSpan> frames =
      FramesIn(output, run.chunks, Clock::time_point::max(), FirstFrameOffset(output));
  if (frames.empty()) throw std::runtime_error("no frame");
  StepFigures figures;
  figures.splash_frame = frames.front().size();
  // The frames from the finishing key to the end of the counted steps.
  std::vector<std::string_view> main;
  for (const FrameSpan& frame : frames) {
    if (frame.begin >= run.main_offset && frame.begin < run.window_end_offset) main.push_back(bytes_of(frame));
    if (frame.begin >= run.window_end_offset && bytes_of(frame).find(kRepaint) != std::string_view::npos) {
      figures.full_main_frame = frame.size();
      break;
    }
  }
  if (main.size() < 2) throw std::runtime_error("the marquee did not move");
  if (main.front().data() != output.data() + run.main_offset) {
    throw std::runtime_error("the main screen did not come as a frame");
  }
  if (figures.full_main_frame == 0) throw std::runtime_error("no full frame after the measured time");
  figures.first_main_frame = main.front().size();

  // The screens of the steps, to know what changed in each.
  const ReplayedSession replay = ReplaySession(MessageTyped(), MessageFinishing(), main.size());
  if (replay.main.size() != main.size()) throw std::runtime_error("the replay ended early");
  const TerminalCapabilities& terminal = XtermTerminal().terminal;
  CheckReplay(ReplayedMainFrames(replay, terminal), main);
  const std::vector<std::size_t> peer = RunPeer(settings, replay.main, terminal);
  figures.peer_first_frame = peer.front();

  Renderer repainter(terminal, DisplayKind::kColour);
  for (std::size_t k = 1; k < main.size(); ++k) {
    const Screen& before = replay.main[k - 1];
    const Screen& after = replay.main[k];
    repainter.Invalidate();
    figures.steps.push_back(Step{
        .sent = main[k].size(),
        .changed_cells = ChangedCellBytes(before.video, after.video),
        .span_reference = SpanReferenceBytes(before.video, after.video),
        .peer = peer[k],
        .repaint = repainter.Render(after.video, after.cursor).size(),
        .every_cell = EveryCellFrame(after.video, terminal).size(),
        .one_row = ChangesOneRow(before.video, after.video),
    });
  }
  return figures;
}

// --- The tables ------------------------------------------------------------------------

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Verdict(bool met) { return met ? "met" : "not met"; }

void PrintRow(const std::vector<std::string>& cells, const std::vector<int>& widths) {
  std::string line = "|";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    char cell[128];
    std::snprintf(cell, sizeof cell, " %-*s |", widths[i], cells[i].c_str());
    line += cell;
  }
  std::puts(line.c_str());
}

void PrintRule(const std::vector<int>& widths) {
  std::string line = "|";
  for (int width : widths) line += std::string(static_cast<std::size_t>(width) + 2, '-') + "|";
  std::puts(line.c_str());
}

const std::vector<int> kStepWidths{40, 8, 13, 6, 14, 6, 11, 6};

void PrintStepRow(const StepSelection& selection) {
  if (selection.steps.empty()) return;
  const double sent = selection.Mean(&Step::sent);
  const double changed = selection.Mean(&Step::changed_cells);
  const double span = selection.Mean(&Step::span_reference);
  const double peer = selection.Mean(&Step::peer);
  PrintRow({selection.what + " (" + std::to_string(selection.steps.size()) + ")", Fixed(sent, 1), Fixed(changed, 1),
            Fixed(sent / changed, 2), Fixed(span, 1), Fixed(sent / span, 2), Fixed(peer, 1), Fixed(peer / sent, 2)},
           kStepWidths);
}

void PrintStepTable(const StepFigures& figures) {
  std::puts("Bytes per marquee step (mean):\n");
  PrintRow({"steps", "JOT-BOX", "changed cells", "ratio", "span reference", "ratio", "curses peer", "ratio"},
           kStepWidths);
  PrintRule(kStepWidths);
  PrintStepRow(figures.Every());
  PrintStepRow(figures.WholeCycles());
  PrintStepRow(figures.OneCharacter());
  PrintStepRow(figures.ScreenMoves());
  std::puts(
      "\nchanged cells: the UTF-8 bytes of the cells that changed, no moves, no colours (the least for a\n"
      "renderer that writes each changed cell); span reference: one CUP, then every cell from the first\n"
      "changed cell to the last; ratios JOT-BOX / reference. curses peer: an ncurses program drawing the\n"
      "same screens, one refresh each; ratio peer / JOT-BOX.\n");
}

void PrintOtherTable(const StepFigures& figures) {
  const std::vector<int> widths{58, 8, 14};
  const StepSelection every = figures.Every();
  const double sent = every.Mean(&Step::sent);
  PrintRow({"whole frames", "bytes", "x JOT-BOX step"}, widths);
  PrintRule(widths);
  const double repaint = every.Mean(&Step::repaint);
  const double every_cell = every.Mean(&Step::every_cell);
  PrintRow({"full repaint every step, colours when they change", Fixed(repaint, 1), Fixed(repaint / sent, 1)}, widths);
  PrintRow({"every cell every step, with all its colours", Fixed(every_cell, 1), Fixed(every_cell / sent, 1)}, widths);
  PrintRow({"first full frame of the main screen (after SIGWINCH)", std::to_string(figures.full_main_frame), ""},
           widths);
  PrintRow({"first main screen, drawn over the title", std::to_string(figures.first_main_frame), ""}, widths);
  PrintRow({"curses peer's first main screen, with its set-up", std::to_string(figures.peer_first_frame), ""}, widths);
  PrintRow({"splash frame", std::to_string(figures.splash_frame), ""}, widths);
  std::puts("");
}

struct Measures {
  double marquee_cpu = 0;
  double waiting_cpu = 0;
  double first_frame_ms = 0;
  double resident_mb = 0;
  std::optional<CallCounts> calls;  // none without strace
};

void PrintCallsTable(const CallCounts& calls) {
  const std::vector<int> widths{26, 6, 6, 6, 6, 6, 30};
  std::puts(
      "System calls under strace, the program alone: 10 s of the marquee, then keys typed one at a time\n"
      "into a new note:\n");
  PrintRow({"per", "all", "ppoll", "read", "write", "other", "floor"}, widths);
  PrintRule(widths);
  const auto row = [&](const std::string& what, const SystemCallCounts& counts, std::size_t per, const char* floor) {
    const auto share = [&](std::size_t count) {
      return Fixed(static_cast<double>(count) / static_cast<double>(per), 2);
    };
    const auto count_of = [&](const char* name) {
      const auto found = counts.find(name);
      return found == counts.end() ? std::size_t{0} : found->second;
    };
    const std::size_t named = count_of("ppoll") + count_of("read") + count_of("write");
    PrintRow({what + " (" + std::to_string(per) + ")", share(TotalOf(counts)), share(count_of("ppoll")),
              share(count_of("read")), share(count_of("write")), share(TotalOf(counts) - named), floor},
             widths);
  };
  row("marquee step", calls.marquee, calls.steps, "2: 1 ppoll, 1 write");
  row("typed key", calls.typing, calls.keys, "3: 1 ppoll, 1 read, 1 write");
  std::puts("");
}

void PrintGoals(const StepFigures& figures, const Measures& measures) {
  const std::vector<int> widths{48, 8, 8, 7};
  std::puts("Goals:\n");
  PrintRow({"measure", "JOT-BOX", "goal", "verdict"}, widths);
  PrintRule(widths);
  const auto bytes_row = [&](const std::string& what, const StepSelection& selection, double goal) {
    const double mean = selection.Mean(&Step::sent);
    const bool met = !selection.steps.empty() && mean <= goal;
    PrintRow({what, selection.steps.empty() ? "none" : Fixed(mean, 1), "<= " + Fixed(goal, 0), Verdict(met)}, widths);
  };
  bytes_row("bytes per step, whole 120-step cycles", figures.WholeCycles(), kCycleBytesGoal);
  bytes_row("bytes per step moving the text one character", figures.OneCharacter(), kOneCharacterBytesGoal);
  bytes_row("bytes per step moving the screen four rows down", figures.ScreenMoves(), kScreenMoveBytesGoal);
  const auto below_row = [&](const std::string& what, double value, int decimals, double goal, int goal_decimals) {
    PrintRow({what, Fixed(value, decimals), "< " + Fixed(goal, goal_decimals), Verdict(value < goal)}, widths);
  };
  below_row("CPU while the marquee runs, % of a core", measures.marquee_cpu, 3, kMarqueeCpuGoal, 1);
  below_row("CPU waiting in the field editor, % of a core", measures.waiting_cpu, 3, kWaitingCpuGoal, 1);
  below_row("start to first splash frame, ms", measures.first_frame_ms, 1, kFirstFrameGoalMs, 0);
  below_row("peak resident memory (VmHWM), MB", measures.resident_mb, 1, kResidentGoalMb, 0);
  const auto calls_row = [&](const std::string& what, std::optional<double> value, double floor) {
    const std::string verdict = value ? Verdict(*value <= floor) : "not counted";
    PrintRow({what, value ? Fixed(*value, 2) : "none", "<= " + Fixed(floor, 0), verdict}, widths);
  };
  const auto per = [](const SystemCallCounts& counts, std::size_t count) {
    if (count == 0) return std::optional<double>();
    return std::optional<double>(static_cast<double>(TotalOf(counts)) / static_cast<double>(count));
  };
  const std::optional<CallCounts>& calls = measures.calls;
  calls_row("system calls per marquee step (strace)", calls ? per(calls->marquee, calls->steps) : std::nullopt,
            kStepCallsFloor);
  calls_row("system calls per typed key (strace)", calls ? per(calls->typing, calls->keys) : std::nullopt,
            kKeyCallsFloor);
}

void PrintTables(const Settings& settings, const StepFigures& figures, const Measures& measures) {
  std::printf("JOT-BOX in an 80x25 xterm-256color pseudo-terminal, 64-character message, %zu steps, CPU over %llds\n\n",
              figures.steps.size(), static_cast<long long>(settings.seconds.count()));
  PrintStepTable(figures);
  PrintOtherTable(figures);
  if (measures.calls) {
    PrintCallsTable(*measures.calls);
  } else {
    std::puts("System calls: not counted, no strace on PATH.\n");
  }
  PrintGoals(figures, measures);
  std::printf(
      "\nCPU: median of %d runs; start: median of %d runs; memory: the program's VmHWM just before it\n"
      "ends, median of %d runs. Frames are told apart by pauses of %lld ms in the output and by their\n"
      "synchronized updates; the renderer fed the replayed screens gives the bytes sent for all %zu steps.\n",
      kRepeats, kStartRuns, kRepeats, static_cast<long long>(testing::kFrameGap.count()), figures.steps.size());
}

int Run(int argc, char** argv) {
  const Settings settings = ParseArguments(argc, argv);
  std::vector<double> first_frames;
  for (int i = 0; i < kStartRuns; ++i) first_frames.push_back(RunStart(settings));

  std::vector<MarqueeRun> marquee_runs;
  std::vector<double> waiting_runs;
  std::string failure;
  std::thread waiting([&] {
    try {
      waiting_runs = InParallel<double>(kRepeats, [&] { return RunWaiting(settings); });
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  std::string marquee_failure;
  try {
    marquee_runs = InParallel<MarqueeRun>(kRepeats, [&] { return RunMarquee(settings); });
  } catch (const std::exception& e) {
    marquee_failure = e.what();
  }
  waiting.join();
  if (!marquee_failure.empty()) throw std::runtime_error(marquee_failure);
  if (!failure.empty()) throw std::runtime_error(failure);

  std::vector<double> marquee_cpu;
  std::vector<long> resident;
  for (const MarqueeRun& run : marquee_runs) {
    marquee_cpu.push_back(run.cpu_percent);
    resident.push_back(run.peak_resident_kb);
  }
  const StepFigures figures = ComputeStepFigures(settings, marquee_runs.front());
  // Alone, after the others: tracing slows the program down.
  const std::optional<CallCounts> calls = RunCountingCalls(settings);
  PrintTables(settings, figures,
              Measures{Median(marquee_cpu), Median(waiting_runs), Median(first_frames),
                       static_cast<double>(Median(resident)) / 1024.0, calls});
  return 0;
}

}  // namespace

}  // namespace jotbox::bench

int main(int argc, char** argv) {
  try {
    return jotbox::bench::Run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "jotbox_pty_bench: %s\n", failure.what());
    return 1;
  }
}
