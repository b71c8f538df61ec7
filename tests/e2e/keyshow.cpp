// A test program for the terminal host: shows the code of every key it gets,
// a row of colour samples and a row of control-code glyphs. Some control keys
// make it act, so the end-to-end tests can watch the host at work:
//   Ctrl-X  ends it normally (exit status 0)
//   Ctrl-E  ends it with an error stop (status 3 and a message)
//   Ctrl-F  throws an exception (status 2 and a message)
//   Ctrl-G  sounds a tune (the terminal bell)
//   Ctrl-B  is busy for half a second without reading keys
//   Ctrl-D  is busy for a second, then empties the keyboard buffer and says
//           so on row 25
//   Ctrl-L  prints a line through lp
//   Ctrl-W  watches the keyboard as the main screen does from then on: in
//           steps of 3 ticks, emptying the buffer after each step that found
//           no key
//   Insert  switches between the overtype and the insert cursor shape
// With KEYSHOW_LOG set, Ctrl-X first writes every key it got to that file,
// on one line, for terminals whose screen a test cannot read.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/device/console.h"
#include "host/run_in_terminal.h"

namespace jotbox {
namespace {

constexpr std::uint8_t kCtrlB = 2;
constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlE = 5;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kCtrlG = 7;
constexpr std::uint8_t kCtrlL = 12;
constexpr std::uint8_t kCtrlW = 23;
constexpr std::uint8_t kCtrlX = 24;

constexpr int kFirstCodeRow = 5;
constexpr int kLastCodeRow = 24;

// Attributes whose looks the tests check, each shown as its two hex digits.
constexpr std::uint8_t kSamples[] = {0x07, 0x1E, 0x4F, 0x70, 0x8C, 0x01, 0x09, 0x00, 0x0F, 0x2A};

std::string Hex(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

void DrawHeader(Console& console) {
  console.PrintAt("KEYSHOW  Ctrl-X ends", 1, 1, 0x0F);
  int column = 1;
  for (std::uint8_t attribute : kSamples) {
    console.PrintAt(Hex(attribute), 2, static_cast<std::int16_t>(column), attribute);
    column += 3;
  }
  // Control codes and line-drawing characters are glyphs like any other.
  const std::string glyphs = {'\x01', '\x1b', '\x07', '\x0d', '\x0a', '\x00',
                              '\x7f', '\xb0', '\xc4', '\xdb', '\x82', '\x9c'};
  console.PrintAt("GLYPHS:" + glyphs + ":END", 3, 1, 0x07);
}

// The codes so far, blank-separated, wrapped over the code rows; the oldest
// are dropped when the rows are full.
void DrawCodes(Console& console, std::vector<std::string>& codes) {
  std::vector<std::string> lines(1);
  for (const std::string& code : codes) {
    if (lines.back().size() + code.size() + 1 > kColumns) lines.emplace_back();
    lines.back() += code + " ";
  }
  const int room = kLastCodeRow - kFirstCodeRow + 1;
  if (static_cast<int>(lines.size()) > room) {
    codes.erase(codes.begin(), codes.begin() + static_cast<long>(codes.size() / 2));
    DrawCodes(console, codes);
    return;
  }
  for (int row = kFirstCodeRow; row <= kLastCodeRow; ++row) {
    const std::size_t i = static_cast<std::size_t>(row - kFirstCodeRow);
    std::string text = i < lines.size() ? lines[i] : std::string();
    text.resize(kColumns, ' ');
    console.PrintAt(text, static_cast<std::int16_t>(row), 1, 0x07);
  }
}

void ShowLastCode(Console& console, int code, int count) {
  std::string text = "LAST " + std::to_string(code) + " COUNT " + std::to_string(count);
  text.resize(40, ' ');
  console.PrintAt(text, 4, 1, 0x07);
}

// A key as its code; a pasted character as p and its code, a mouse event
// as its kind and its cell.
// Built by appending: GCC 12's optimiser misreads a literal + string as an
// overlapping copy.
std::string Shown(const KeyEvent& event) {
  std::string shown;
  switch (event.kind) {
    case KeyKind::kTyped: return std::to_string(KeyCodeOf(event));
    case KeyKind::kPasted: return shown.append("p").append(std::to_string(KeyCodeOf(event)));
    case KeyKind::kClick: shown = "click"; break;
    case KeyKind::kDoubleClick: shown = "double"; break;
    case KeyKind::kWheelUp: shown = "wheelup"; break;
    case KeyKind::kWheelDown: shown = "wheeldown"; break;
  }
  return shown.append(std::to_string(event.row)).append(",").append(std::to_string(event.column));
}

std::string Joined(const std::vector<std::string>& codes) {
  std::string line;
  for (const std::string& code : codes) line.append(line.empty() ? "" : " ").append(code);
  return line;
}

// The next key, found the way the main screen finds its keys.
KeyEvent WatchForKey(Console& console) {
  for (;;) {
    console.WaitTicks(3);
    if (console.PeekKey() != 0) return console.ReadKeyEvent();
    console.FlushKeyboard();
  }
}

void KeyShow(Host& host) {
  Console console(host);
  console.ClearScreen();
  DrawHeader(console);
  std::vector<std::string> codes;
  std::vector<std::string> all_codes;
  bool insert_shape = false;
  int count = 0;
  bool watching = false;
  console.SetCursorShape(6, 7);
  console.LocateCursor(4, 1);
  for (;;) {
    const KeyEvent event = watching ? WatchForKey(console) : console.ReadKeyEvent();
    const int code = KeyCodeOf(event);
    if (event.character_code == kCtrlX) {
      if (const char* log = std::getenv("KEYSHOW_LOG")) std::ofstream(log) << Joined(all_codes) << "\n";
      return;
    }
    if (event.character_code == kCtrlE) console.EndProgram(3, "keyshow: error stop on request");
    if (event.character_code == kCtrlF) throw std::runtime_error("keyshow: failure on request");
    codes.push_back(Shown(event));
    all_codes.push_back(codes.back());
    DrawCodes(console, codes);
    ShowLastCode(console, code, ++count);
    if (code == key::kInsert) {
      insert_shape = !insert_shape;
      console.SetCursorShape(insert_shape ? 0 : 6, 7);
    }
    if (event.character_code == kCtrlG) console.Play("L16O3EC");
    if (event.character_code == kCtrlW) watching = true;
    console.Present();
    if (event.character_code == kCtrlB) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (event.character_code == kCtrlL) console.PrintOnPrinter("keyshow");
    if (event.character_code == kCtrlD) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      console.FlushKeyboard();
      console.PrintAt("BUFFER EMPTIED", 25, 1, 0x07);
    }
  }
}

}  // namespace
}  // namespace jotbox

int main() { return jotbox::RunInTerminal(jotbox::KeyShow); }
