// What the renderer and the hosts make of a terminal's capabilities, wherever
// they came from: the terminfo entry on POSIX, the fixed VT set on Windows.
#include "host/terminal_capabilities.h"

namespace jotbox {

std::string CountedOperation(const TerminalCapabilities& terminal, Capability one_step, Capability counted, int count) {
  const std::string& single = terminal[one_step];
  std::string repeated;
  for (int step = 0; step < count && !single.empty(); ++step) repeated += single;
  std::string numbered = Formatted(terminal[counted], count);
  return repeated.empty() || (!numbered.empty() && numbered.size() < repeated.size()) ? numbered : repeated;
}

std::string CursorShapeString(const TerminalCapabilities& terminal, CursorShape shape) {
  std::string set = Formatted(terminal["Ss"], static_cast<int>(shape));
  if (set.empty() && shape == CursorShape::kDefault) return Formatted(terminal["Se"], 0);
  return set;
}

std::optional<LineDrawingSet> LineDrawingOf(const TerminalCapabilities& terminal) {
  if (terminal.utf8) return std::nullopt;
  return LineDrawingSet{terminal["acsc"], terminal["smacs"], terminal["rmacs"], terminal["enacs"]};
}

DisplayKind ChooseDisplayKind(const TerminalCapabilities& capabilities, const char* no_color) {
  if (capabilities.colour_count < 8) return DisplayKind::kMonochrome;
  if (no_color != nullptr && *no_color != '\0') return DisplayKind::kMonochrome;
  return DisplayKind::kColour;
}

}  // namespace jotbox
