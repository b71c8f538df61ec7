// The terminal host's answer to a new terminal size: below 80x25 the screen
// hides behind a notice and keys are dropped.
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
  too_small_ = size.rows < kRows || size.columns < kColumns;
  if (too_small_) arrived_.clear();
}

}  // namespace jotbox
