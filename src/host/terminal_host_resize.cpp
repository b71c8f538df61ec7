// The terminal host's answer to a new terminal size: below 80x25 the screen
// hides behind a notice and keys are dropped.
#include <algorithm>
#include <utility>

#include "host/terminal_host.h"

namespace jotbox {

void TerminalHost::UpdateSize() {
  // What came before the new size was typed behind the notice: it is dropped
  // as such before a terminal grown back lets keys through again.
  if (too_small_) {
    CatchUp();
    if (!TakeInput()) throw EndFromOutside(EndReason::kHangUp);
  }
  const Tty::Size size = tty_.QuerySize().value_or(Tty::Size{kRows, kColumns});
  renderer_.SetTerminalSize(size.rows, size.columns);
  const bool was_too_small = too_small_;
  too_small_ = size.rows < kRows || size.columns < kColumns;
  if (too_small_) {
    paste_lost_ = paste_lost_ || std::any_of(arrived_.begin(), arrived_.end(),
                                             [](const KeyEvent& key) { return key.kind == KeyKind::kPasted; });
    arrived_.clear();
  } else if (was_too_small && std::exchange(paste_lost_, false)) {
    arrived_.push_back(LostPaste());
  }
}

}  // namespace jotbox
