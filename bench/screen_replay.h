// The screens of a session as the program draws them, from a run against the
// in-memory host: the splash skipped, a message typed, the keys that finish
// it, then the main screen step by step. The marquee does not depend on the clock, so these are
// the screens a run in a terminal shows, in the same order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/types.h"

namespace jotbox::bench {

struct Screen {
  VideoMemory video;
  CursorState cursor;
};

struct ReplayedSession {
  // Every distinct screen before the main screen: splash, title, title with
  // the message.
  std::vector<Screen> before_main;
  // The first main screen, then one screen per marquee step.
  std::vector<Screen> main;
};

// typed: the keys typed on the title screen; finishing: the keys, typed once
// the title screen shows the others, that take it to the main screen.
ReplayedSession ReplaySession(std::string_view typed, std::string_view finishing, std::size_t main_frames);

}  // namespace jotbox::bench
