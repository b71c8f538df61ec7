// Module JOTBOX: the main program and the main screen with its command dispatch.
#pragma once

#include <cstdint>
#include <string>

#include "console/device/console.h"
#include "console/files/file_services.h"
#include "console/files/file_system.h"
#include "widgets/pick_list.h"

namespace jotbox {

// The colours of a colour display at the start, and again when a colour is
// set to black on black.
constexpr std::int16_t kDefaultMarqueeColor = 63;
constexpr std::int16_t kDefaultBoxColor = 30;
constexpr std::int16_t kDefaultKeyColor = 62;

// The colours of a monochrome display at the start.
constexpr std::int16_t kMonochromeMarqueeColor = 7;
constexpr std::int16_t kMonochromeBoxColor = 7;
constexpr std::int16_t kMonochromeKeyColor = 12;

// The colour-change screen's help box and the chooser's frame: blue on light
// grey; its help texts light blue on cyan.
constexpr std::int16_t kChooserFrameColor = 113;
constexpr std::int16_t kChooserHelpColor = 57;

// What the main screen's last key asks of the main loop.
enum class ShellCommand : std::uint8_t {
  kCarryOn,     // another step of the main screen
  kQuit,        // ESC: the run ends
  kNewMessage,  // F4: back to the title screen
};

// The shell's shared state: lives for the whole run.
struct ShellState {
  std::int16_t MarqueeColor = kDefaultMarqueeColor;
  std::int16_t BoxColor = kDefaultBoxColor;
  std::int16_t KeyColor = kDefaultKeyColor;
  std::string Message;
  std::string MarqueeText;
  std::int16_t MarqueeRow = 4;
  std::int16_t StepCount = 0;
  ShellCommand Command = ShellCommand::kCarryOn;
  std::int16_t ChooserMode = 0;
  // The main screen's own: where the marquee window begins, 1-based.
  std::int16_t ScrollPos = 0;
};

// The key labels' colour for a marquee colour: the marquee's background with a
// bright white foreground, or yellow when the marquee's own is bright white.
std::int16_t DeriveKeyColor(std::int16_t MarqueeColor);

// The marquee string D for a text and a scroll position.
std::string MarqueeWindow(const std::string& Text, std::int16_t ScrollPos);

class JotBox {
 public:
  JotBox(Console& console, FileSystem& file_system);

  // The whole run: start-up, then the title screen and the main loop until ESC.
  void Run();

  // Pieces of the run, in the order it uses them.
  void StartUp();
  void TitleScreen();
  // The main loop until ESC (returns true) or F4 (returns false).
  bool MainLoop();
  void MainScreen(const std::string& Text, std::int16_t Row);

  ShellState& state() { return state_; }

 private:
  void DrawMainScreen(const std::string& Text, std::int16_t Row);
  std::int16_t WaitingKeyCode(std::int16_t Row);
  void DispatchKey(std::int16_t key_code);
  void ColorChangeScreen(std::int16_t& edited_color);

  Console& console_;
  FileErrorState file_errors_;
  FileServices files_;
  PickListState pick_list_;
  ShellState state_;
};

}  // namespace jotbox
