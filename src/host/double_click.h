// Tells a double click from a click, the same on every platform: a second
// left press on the same cell soon after the first. The console then lets
// one through only where its first press was taken on the same screen.
#pragma once

#include <chrono>
#include <optional>

#include "console/device/types.h"

namespace jotbox {

class DoubleClickDetector {
 public:
  // A second press on the same cell this soon after the first is a double
  // click.
  static constexpr std::chrono::milliseconds kDoubleClickTime{400};

  // The left press on a cell (a kClick event) that came at the given time:
  // the click itself, or a double click when it repeats the first press of
  // a pair. A third press starts a new pair.
  KeyEvent Press(KeyEvent click, MonoTime now);

 private:
  // The press a second one on its cell would pair with, and when it came.
  std::optional<KeyEvent> first_press_;
  MonoTime first_press_time_{};
};

}  // namespace jotbox
