/*
 * Pairs a left press with the remembered one by cell and time.
 */
#include "host/double_click.h"

namespace jotbox {

KeyEvent DoubleClickDetector::Press(KeyEvent click, MonoTime now) {
  const bool again = first_press_ && first_press_->row == click.row && first_press_->column == click.column &&
                     now - first_press_time_ <= kDoubleClickTime;
  if (again) {
    first_press_.reset();
    return MouseEvent(KeyKind::kDoubleClick, click.row, click.column);
  }
  // A press that does not match replaces the one remembered; exactly 400 ms still matches.
  first_press_ = click;
  first_press_time_ = now;
  return click;
}

}  // namespace jotbox
