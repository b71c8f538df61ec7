// Measures the program in an 80x25 xterm-256color pseudo-terminal and prints a
// table: bytes per marquee step against the least they could be and against a
// renderer without diffing, the full frames, the CPU share while the marquee
// runs and while the field editor waits, the time to the first frame and the
// peak resident memory.
//
//   jotbox_pty_bench [--seconds N] [--program PATH]
//
// Byte counts are exact. CPU shares are the median of three runs measured at
// the same time; the start time is the median of five runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame_stats.h"
#include "host/renderer.h"
#include "host/terminal_capabilities.h"
#include "reliability/output_frames.h"
#include "reliability/pty_session.h"
#include "screen_replay.h"

namespace jotbox::bench {

namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::FrameSpan;
using testing::FramesIn;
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

// Goals.
constexpr double kStepRatioGoal = 1.1;
constexpr double kMarqueeCpuGoal = 0.5;   // per cent of a core
constexpr double kWaitingCpuGoal = 0.1;   // per cent of a core
constexpr double kFirstFrameGoalMs = 20;
constexpr double kResidentGoalMb = 8;

// What the bench knows of xterm-256color: how the program draws on it, and
// what it sends before its first frame (alternate screen, keypad and meta
// modes, as the terminal host's set-up sends them).
struct Xterm {
  RenderOptions render;
  std::string set_up;
};

const Xterm& XtermTerminal() {
  static const Xterm xterm = [] {
    std::string problem;
    const std::optional<TerminalCapabilities> capabilities =
        LoadTerminalCapabilities("xterm-256color", -1, problem);
    if (!capabilities) throw std::runtime_error("xterm-256color: " + problem);
    return Xterm{RenderOptionsFor(*capabilities, DisplayKind::Colour),
                 capabilities->alternate_screen_on + capabilities->keypad_transmit_on +
                     capabilities->meta_sends_escape_on};
  }();
  return xterm;
}

struct Settings {
  std::chrono::seconds seconds{60};
  std::string program = JOTBOX_PROGRAM;
};

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      settings.seconds = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--program" && i + 1 < argc) {
      settings.program = argv[++i];
    } else {
      throw std::runtime_error("usage: jotbox_pty_bench [--seconds N] [--program PATH]");
    }
  }
  return settings;
}

// A fresh empty directory for one run, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/jotbox-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

PtyOptions SessionOptions(const Settings& settings, const std::string& directory) {
  PtyOptions options;
  options.program = settings.program;
  options.working_directory = directory;
  options.environment = {"TERM=xterm-256color", "NO_COLOR=", "LC_ALL=C.UTF-8"};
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
void ReadFrames(PtySession& session, std::size_t count, std::optional<std::size_t> from = std::nullopt) {
  const bool got = session.ReadUntil(
      [&](std::string_view out) {
        if (out.size() < XtermTerminal().set_up.size()) return false;
        return FramesIn(session, from ? *from : FirstFrameOffset(out)).size() >= count;
      },
      kScreenTimeout);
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

void EndSession(PtySession& session) {
  session.Signal(SIGTERM);
  if (!session.WaitForExit(kScreenTimeout)) throw std::runtime_error("the program did not end");
}

// --- The runs ------------------------------------------------------------------------

struct MarqueeRun {
  std::string output;
  std::vector<OutputChunk> chunks;
  std::size_t main_offset = 0;       // where the output stood when the message was finished
  std::size_t window_end_offset = 0;  // where it stood when the measured time ended
  double cpu_percent = 0;
  long max_resident_kb = 0;
};

// The splash skipped, the message typed (its 64th character fills the field
// and takes the program to the main screen); the marquee runs for the
// measured time; then a full repaint is asked for, as after a resize.
MarqueeRun RunMarquee(const Settings& settings) {
  ScratchDirectory directory;
  PtySession session(SessionOptions(settings, directory.path()));
  ReadFrames(session, 1);
  session.Write("x");
  ReadFrames(session, 2);
  session.Write(MessageTyped());
  ReadUntilQuiet(session, 300ms);
  MarqueeRun run;
  run.main_offset = session.output().size();
  session.Write(MessageFinishing());
  ReadFrames(session, 1, run.main_offset);

  const Clock::duration cpu_before = session.CpuTime();
  const Clock::time_point start = Clock::now();
  session.ReadFor(settings.seconds);
  const Clock::duration cpu = session.CpuTime() - cpu_before;
  const Clock::duration elapsed = Clock::now() - start;
  run.window_end_offset = session.output().size();
  run.cpu_percent = 100.0 * std::chrono::duration<double>(cpu) / std::chrono::duration<double>(elapsed);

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
  session.Write("\x1b");
  if (!session.WaitForExit(kScreenTimeout)) throw std::runtime_error("ESC did not end the program");
  run.max_resident_kb = session.usage().ru_maxrss;
  run.output = session.output();
  run.chunks = session.chunks();
  return run;
}

// The title screen's field editor waiting for a key that never comes.
double RunWaiting(const Settings& settings) {
  ScratchDirectory directory;
  PtySession session(SessionOptions(settings, directory.path()));
  ReadFrames(session, 1);
  session.Write("x");
  ReadFrames(session, 2);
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
  PtySession session(SessionOptions(settings, directory.path()));
  ReadFrames(session, 1);
  const FrameSpan splash = FramesIn(session, FirstFrameOffset(session.output())).front();
  const Clock::duration first_frame = session.ArrivalOf(splash.end - 1) - session.started();
  EndSession(session);
  return std::chrono::duration<double, std::milli>(first_frame).count();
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

// --- The figures ---------------------------------------------------------------------

// Bytes sent for a kind of step, and the least each could have cost.
struct ByteSeries {
  std::vector<std::size_t> sent;
  std::vector<std::size_t> minimum;

  void Add(std::size_t bytes, std::size_t least) {
    sent.push_back(bytes);
    minimum.push_back(least);
  }
  std::size_t count() const { return sent.size(); }
  static double Mean(const std::vector<std::size_t>& values) {
    double sum = 0;
    for (std::size_t v : values) sum += static_cast<double>(v);
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
  }
  double MeanSent() const { return Mean(sent); }
  double MeanMinimum() const { return Mean(minimum); }
};

struct StepFigures {
  ByteSeries all;
  ByteSeries ordinary;    // the text moves on by one character
  ByteSeries screen_moves;  // every 120 steps the main screen moves down four rows
  double mean_naive = 0;
  std::size_t first_main_frame = 0;  // coming from the title screen
  std::size_t full_main_frame = 0;   // a repaint of the main screen
  std::size_t splash_frame = 0;
  std::size_t replay_matches = 0;    // steps whose bytes the replay gives exactly
};

// The bytes the renderer gives for every screen of the replay, main screens only.
std::vector<std::string> ReplayedMainFrames(const ReplayedSession& replay, const RenderOptions& options) {
  Renderer renderer(options);
  for (const Screen& screen : replay.before_main) renderer.Render(screen.video, screen.cursor);
  std::vector<std::string> frames;
  for (const Screen& screen : replay.main) frames.push_back(renderer.Render(screen.video, screen.cursor));
  return frames;
}

StepFigures ComputeStepFigures(const MarqueeRun& run) {
  const std::string_view output = run.output;
  const auto bytes_of = [&](const FrameSpan& frame) { return output.substr(frame.begin, frame.size()); };
  // The program has ended: every frame has come whole.
  const std::vector<FrameSpan> frames =
      FramesIn(output, run.chunks, Clock::time_point::max(), FirstFrameOffset(output));
  if (frames.empty()) throw std::runtime_error("no frame");
  StepFigures figures;
  figures.splash_frame = frames.front().size();
  // The frames from the finishing key to the end of the measured time.
  std::vector<FrameSpan> main;
  for (const FrameSpan& frame : frames) {
    if (frame.begin >= run.main_offset && frame.begin < run.window_end_offset) main.push_back(frame);
    if (frame.begin >= run.window_end_offset && bytes_of(frame).find(kRepaint) != std::string_view::npos) {
      figures.full_main_frame = frame.size();
      break;
    }
  }
  if (main.size() < 2) throw std::runtime_error("the marquee did not move");
  if (main.front().begin != run.main_offset) throw std::runtime_error("the main screen did not come as a frame");
  if (figures.full_main_frame == 0) throw std::runtime_error("no full frame after the measured time");
  figures.first_main_frame = main.front().size();

  // The screens of the steps, to know what changed in each.
  const ReplayedSession replay = ReplaySession(MessageTyped(), MessageFinishing(), main.size());
  if (replay.main.size() != main.size()) throw std::runtime_error("the replay ended early");
  const RenderOptions& options = XtermTerminal().render;
  const std::vector<std::string> replayed = ReplayedMainFrames(replay, options);

  double naive = 0;
  for (std::size_t k = 1; k < main.size(); ++k) {
    const VideoMemory& before = replay.main[k - 1].video;
    const VideoMemory& after = replay.main[k].video;
    const std::size_t least = MinimumStepBytes(before, after);
    figures.all.Add(main[k].size(), least);
    (ChangesOneRow(before, after) ? figures.ordinary : figures.screen_moves).Add(main[k].size(), least);
    naive += static_cast<double>(NaiveFrame(after, options).size());
    if (replayed[k] == bytes_of(main[k])) ++figures.replay_matches;
  }
  figures.mean_naive = naive / static_cast<double>(figures.all.count());
  return figures;
}

// --- The table -------------------------------------------------------------------------

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintRow(const std::string& measure, const std::string& value, const std::string& minimum,
              const std::string& ratio, const std::string& goal) {
  std::printf("| %-44s | %-16s | %-13s | %-7s | %-18s |\n", measure.c_str(), value.c_str(), minimum.c_str(),
              ratio.c_str(), goal.c_str());
}

void PrintStepRow(const std::string& what, const ByteSeries& series) {
  if (series.count() == 0) return;
  const double ratio = series.MeanSent() / series.MeanMinimum();
  PrintRow(what + " (" + std::to_string(series.count()) + ")", Fixed(series.MeanSent(), 1),
           Fixed(series.MeanMinimum(), 1), Fixed(ratio, 2), "<= 1.1x, " + Verdict(ratio <= kStepRatioGoal));
}

void PrintTable(const Settings& settings, const StepFigures& steps, double marquee_cpu, double waiting_cpu,
                double first_frame_ms, double resident_mb) {
  std::printf("JOT-BOX in an 80x25 xterm-256color pseudo-terminal, 64-character message, CPU over %llds\n\n",
              static_cast<long long>(settings.seconds.count()));
  PrintRow("measure", "JOT-BOX", "exact minimum", "ratio", "goal");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(18, '-').c_str(),
              std::string(15, '-').c_str(), std::string(9, '-').c_str(), std::string(20, '-').c_str());
  PrintStepRow("bytes per marquee step, every step", steps.all);
  PrintStepRow("  steps moving the text one character", steps.ordinary);
  PrintStepRow("  steps moving the screen four rows down", steps.screen_moves);
  PrintRow("naive renderer (every cell, its colours)", Fixed(steps.mean_naive, 1), Fixed(steps.all.MeanMinimum(), 1),
           Fixed(steps.mean_naive / steps.all.MeanMinimum(), 1), "");
  PrintRow("first full frame of the main screen", std::to_string(steps.full_main_frame), "", "", "");
  PrintRow("first main screen, drawn over the title", std::to_string(steps.first_main_frame), "", "", "");
  PrintRow("splash frame", std::to_string(steps.splash_frame), "", "", "");
  PrintRow("CPU while the marquee runs, % of a core", Fixed(marquee_cpu, 3), "", "",
           "< 0.5 %, " + Verdict(marquee_cpu < kMarqueeCpuGoal));
  PrintRow("CPU waiting in the field editor, % of a core", Fixed(waiting_cpu, 3), "", "",
           "< 0.1 %, " + Verdict(waiting_cpu < kWaitingCpuGoal));
  PrintRow("start to first splash frame, ms", Fixed(first_frame_ms, 1), "", "",
           "< 20 ms, " + Verdict(first_frame_ms < kFirstFrameGoalMs));
  PrintRow("peak resident memory, MB", Fixed(resident_mb, 1), "", "",
           "< 8 MB, " + Verdict(resident_mb < kResidentGoalMb));
  std::printf("\nBytes: mean per step; the minimum is one cursor move (CUP) to the first changed cell, then\n"
              "every cell up to the last changed one. CPU: median of %d runs; start: median of %d runs.\n"
              "Frames are told apart by pauses of %lld ms in the output and by their synchronized updates.\n"
              "The replay against the in-memory host gives the same bytes for %zu of %zu steps.\n",
              kRepeats, kStartRuns, static_cast<long long>(testing::kFrameGap.count()), steps.replay_matches,
              steps.all.count());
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
  marquee_runs = InParallel<MarqueeRun>(kRepeats, [&] { return RunMarquee(settings); });
  waiting.join();
  if (!failure.empty()) throw std::runtime_error(failure);

  std::vector<double> marquee_cpu;
  std::vector<long> resident;
  for (const MarqueeRun& run : marquee_runs) {
    marquee_cpu.push_back(run.cpu_percent);
    resident.push_back(run.max_resident_kb);
  }
  const StepFigures steps = ComputeStepFigures(marquee_runs.front());
  PrintTable(settings, steps, Median(marquee_cpu), Median(waiting_runs), Median(first_frames),
             static_cast<double>(Median(resident)) / 1024.0);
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
