# shellcheck shell=bash
# End-to-end harness for a real xterm on a virtual X display, sourced by the
# test scripts after harness.sh: the program runs in an 80x25 xterm of its
# own on an Xvfb display of its own; xdotool presses keys and the mouse, and
# the screen is read by xterm's own screen dump, so that every e2e_wait_* of
# harness.sh reads the xterm.
#
#   x_start [XTERM-OPTION]... -- CMD [ARG]...   start CMD in the xterm
#   x_keys KEY...                   xdotool key (Escape, F3, space, x, ...)
#   x_type TEXT                     type TEXT
#   x_click ROW COLUMN              press and release the left button on a cell
#   x_double_click ROW COLUMN       two quick presses on a cell
#   x_wheel up|down ROW COLUMN      one step of the wheel over a cell
#   x_paste TEXT                    TEXT as the selection, pasted by Shift and the middle button
#   x_selection                     what the primary selection holds
#   x_has_selection                 whether it holds anything (to wait for)
#   x_cell_of TEXT                  "ROW COLUMN" of the first cell of TEXT on the screen

for tool in Xvfb xterm xdotool xclip; do
  command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool is not installed"
done

X_PIDS=()
# The xterm goes first, then its display. Either may be gone already (an
# xterm whose display went ends with it): that is no failure of the case.
x_teardown() {
  local i
  for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do kill "${X_PIDS[i]}" 2>/dev/null || true; done
  e2e_teardown
}
e2e_on_exit x_teardown

x_window_found() {
  X_WINDOW=$(xdotool search --pid "${X_PIDS[1]}" 2>/dev/null | head -n 1) && [ -n "$X_WINDOW" ]
}

x_start() {
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  mkdir -p "$E2E_DIR/dumps"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_DIR/display" >/dev/null 2>&1 &
  X_PIDS+=($!)
  e2e_wait_until "Xvfb did not start" test -s "$E2E_DIR/display"
  DISPLAY=":$(cat "$E2E_DIR/display")"
  export DISPLAY
  e2e_write_runner
  # No border inside or around the cells, so that a cell's pixels follow from
  # the window's size; Ctrl-F12 is taken by xterm for the screen dump; pasted
  # control characters reach the program, as from a careless copy.
  xterm -b 0 -bw 0 -geometry 80x25+0+0 -u8 -fn fixed \
    -xrm "XTerm*printFileImmediate: $E2E_DIR/dumps/screen" \
    -xrm 'XTerm*VT100.translations: #override Ctrl<Key>F12: print-immediate()' \
    -xrm 'XTerm*allowPasteControls: true' \
    "${options[@]}" -e sh "$E2E_DIR/runner.sh" "$E2E_DIR" "$@" 2>/dev/null &
  X_PIDS+=($!)
  e2e_wait_until "the xterm window did not appear" x_window_found
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$X_WINDOW")
  X_CELL_WIDTH=$(($(sed -n 's/^WIDTH=//p' <<<"$geometry") / 80))
  X_CELL_HEIGHT=$(($(sed -n 's/^HEIGHT=//p' <<<"$geometry") / 25))
  # The keyboard follows the pointer: there is no window manager.
  xdotool mousemove --window "$X_WINDOW" 1 1
}

# The first dump xterm has written whole (25 lines), in X_DUMP.
x_dump_written() {
  local dumps=("$E2E_DIR"/dumps/screen*)
  X_DUMP=${dumps[0]}
  [ -f "$X_DUMP" ] && [ "$(wc -l <"$X_DUMP")" -ge 25 ]
}

# The screen as text, from xterm's own dump (one file per dump).
e2e_screen() {
  xdotool mousemove --window "$X_WINDOW" 1 1 key ctrl+F12
  local deadline
  deadline=$(e2e_deadline)
  until x_dump_written; do
    e2e_timed_out "$deadline" && { echo "(no screen dump)"; return 0; }
    sleep 0.02
  done
  cat "$X_DUMP"
  rm -f "$X_DUMP"
}
e2e_screen_colours() { e2e_screen; }

x_keys() { xdotool key "$@"; }
x_type() { xdotool type --delay 20 "$1"; }

x_move_to() {
  xdotool mousemove --window "$X_WINDOW" $((($2 - 1) * X_CELL_WIDTH + X_CELL_WIDTH / 2)) \
    $((($1 - 1) * X_CELL_HEIGHT + X_CELL_HEIGHT / 2))
}
x_click() { x_move_to "$1" "$2" && xdotool click 1; }
x_double_click() { x_move_to "$1" "$2" && xdotool click --repeat 2 --delay 60 1; }
x_wheel() {
  local button=5
  [ "$1" = up ] && button=4
  x_move_to "$2" "$3" && xdotool click "$button"
}
x_paste() {
  printf '%s' "$1" | xclip -selection primary -i
  x_move_to 1 1 && xdotool keydown shift click 2 keyup shift
}
x_selection() { xclip -selection primary -o 2>/dev/null; }
x_has_selection() { [ -n "$(x_selection)" ]; }

x_cell_of() {
  local screen line row=0 before
  screen=$(e2e_screen)
  while IFS= read -r line; do
    row=$((row + 1))
    case $line in
      *"$1"*)
        before=${line%%"$1"*}
        echo "$row $((${#before} + 1))"
        return 0
        ;;
    esac
  done <<<"$screen"
  e2e_fail "not on the screen: $1"
}
