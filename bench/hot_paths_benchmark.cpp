// The hot paths in isolation: a full screen through the renderer, one
// marquee step of the main screen against the in-memory host, and loading a
// text file of the largest size the loader takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "console/device/console.h"
#include "console/device/string_array.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "host/renderer.h"
#include "host/terminal_capabilities.h"
#include "loader/fast_file.h"
#include "shell/jotbox.h"
#include "support/ansi_terminal.h"
#include "support/file_test_support.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

constexpr std::string_view kMessage = "Night shift: check the boiler, water the plants, lock the doors.";
constexpr int kLargestText = 65535;

// Every cell a different character and attribute from the one before.
VideoMemory VariedScreen(unsigned seed) {
  std::mt19937 random(seed);
  VideoMemory video;
  for (Cell& cell : video) {
    cell.character = static_cast<std::uint8_t>(32 + random() % 200);
    cell.attribute = static_cast<std::uint8_t>(random());
  }
  return video;
}

CursorState HiddenCursor() {
  CursorState cursor;
  cursor.visible = false;
  return cursor;
}

// The terminal's contents unknown each time: every cell is sent.
void BM_RendererFullRepaint(benchmark::State& state) {
  Renderer renderer{testing::AnsiTerminal()};
  const VideoMemory video = VariedScreen(1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    const std::string out = renderer.Render(video, HiddenCursor());
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RendererFullRepaint);

// Two screens that differ in every cell, each drawn over the other.
void BM_RendererEveryCellChanged(benchmark::State& state) {
  Renderer renderer{testing::AnsiTerminal()};
  const VideoMemory screens[2] = {VariedScreen(1), VariedScreen(2)};
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::string out = renderer.Render(screens[turn ^= 1], HiddenCursor());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RendererEveryCellChanged);

// One step: draw the main screen, wait 3 ticks (the virtual clock jumps),
// look at the keyboard.
void BM_MarqueeStep(benchmark::State& state) {
  testing::TestHost host;
  Console console(host);
  JotBox program(console, ThisSystemsFiles());
  const std::string text = std::string(kMessage) + ".... ";
  const std::int16_t row = 4;
  for (auto _ : state) program.MainScreen(text, row);
}
BENCHMARK(BM_MarqueeStep);

// The same step drawn and rendered for a terminal: what one step costs the
// program in all. Argument 1: with the editing operations of xterm-256color's
// entry (the text moved by deleting and inserting characters); 0: without.
void BM_MarqueeStepRendered(benchmark::State& state) {
  TerminalCapabilities terminal = testing::AnsiTerminal();
  if (state.range(0) != 0) {
    std::string problem;
    const std::optional<TerminalCapabilities> xterm = LoadTerminalCapabilities("xterm-256color", -1, problem);
    if (!xterm) {
      state.SkipWithError(problem.c_str());
      return;
    }
    testing::CopyEditingOperations(*xterm, terminal);
  }
  testing::TestHost host;
  Console console(host);
  JotBox program(console, ThisSystemsFiles());
  Renderer renderer{terminal};
  const std::string text = std::string(kMessage) + ".... ";
  const std::int16_t row = 4;
  std::size_t bytes = 0;
  for (auto _ : state) {
    program.MainScreen(text, row);
    const std::string out = renderer.Render(console.video(), console.cursor());
    bytes += out.size();
  }
  state.counters["bytes_per_step"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MarqueeStepRendered)->ArgName("editing")->Arg(0)->Arg(1);

// A file of 65,535 bytes in lines of up to 80 characters, in a directory of
// its own that is the current one while the benchmark runs.
class LargeTextFile {
 public:
  LargeTextFile() {
    std::string text;
    std::mt19937 random(7);
    while (text.size() < kLargestText) {
      const std::size_t length = random() % 80;
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
      text += "\r\n";
    }
    text.resize(kLargestText);
    std::ofstream(name(), std::ios::binary) << text;
  }
  static std::string name() { return "large.txt"; }

 private:
  testing::TemporaryDirectory directory_;
};

void BM_LoadTextFile64K(benchmark::State& state) {
  const LargeTextFile file;
  FileErrorState errors;
  FileServices files(errors, ThisSystemsFiles());
  FastFile loader(files);
  std::int16_t lines = 0;
  for (auto _ : state) {
    lines = loader.LoadTextFile(LargeTextFile::name());
    benchmark::DoNotOptimize(lines);
  }
  if (lines == 0) state.SkipWithError("the file did not load");
  state.counters["lines"] = lines;
}
BENCHMARK(BM_LoadTextFile64K);

// The load and the split into lines, as the browser asks for them.
void BM_LoadAndFetchLines64K(benchmark::State& state) {
  const LargeTextFile file;
  FileErrorState errors;
  FileServices files(errors, ThisSystemsFiles());
  testing::TestHost host;
  Console console(host);
  for (auto _ : state) {
    FastFile loader(files);
    const std::int16_t lines = loader.LoadTextFile(LargeTextFile::name());
    StringArray text(1, lines);
    loader.FetchLines(console, text);
    benchmark::DoNotOptimize(text[1].data());
  }
}
BENCHMARK(BM_LoadAndFetchLines64K);

}  // namespace
}  // namespace jotbox
