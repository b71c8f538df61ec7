/*
 * Builds a ready-made capability set for a console that takes VT sequences, and expands the
 * parameters in such capability strings. The set starts from the fallbacks in kStringCapabilities,
 * is overlaid with the strings fixed here, and then gets its colour, erase and UTF-8 settings.
 * Expansion walks a string once, with a small stack between pushing a parameter and printing it.
 */
#include "host/windows/vt_capabilities.h"

#include <string_view>
#include <vector>

namespace jotbox {

namespace {

// clang-format off
struct FixedString {
  Capability capability;
  const char* value;
};
constexpr FixedString kConsoleStrings[] = {
    {"smcup", "\x1b[?1049h"},  {"rmcup", "\x1b[?1049l"},
    {"civis", "\x1b[?25l"},    {"cnorm", "\x1b[?25h"},
    {"Ss", "\x1b[%p1%d q"},    {"Se", "\x1b[0 q"},
    {"dch1", "\x1b[P"},        {"dch", "\x1b[%p1%dP"},
    {"ich1", "\x1b[@"},        {"ich", "\x1b[%p1%d@"},
    {"dl1", "\x1b[M"},         {"dl", "\x1b[%p1%dM"},
    {"il1", "\x1b[L"},         {"il", "\x1b[%p1%dL"},
    {"ind", "\n"},             {"indn", "\x1b[%p1%dS"},
    {"ri", "\x1bM"},           {"rin", "\x1b[%p1%dT"},
    {"csr", "\x1b[%i%p1%d;%p2%dr"},
};
// clang-format on

}  // namespace

TerminalCapabilities WindowsConsoleCapabilities() {
  TerminalCapabilities capabilities;
  // Fallbacks go in first, matched by index, so that a capability missing from kConsoleStrings
  // keeps its fallback. Reversing the two loops would overwrite the fixed strings.
  for (std::size_t i = 0; i < capabilities.strings.size(); ++i) {
    capabilities.strings[i] = kStringCapabilities[i].fallback;
  }
  for (const FixedString& fixed : kConsoleStrings) capabilities[fixed.capability] = fixed.value;
  capabilities.colour_count = 16;
  // Erased cells take the default colours, whatever the console does.
  capabilities.background_erase = false;
  capabilities.utf8 = true;
  return capabilities;
}

// The fixed set's strings use only %p1, %p2, %d, %i and %%; anything else
// formats to nothing, as a capability that is not there.
std::string Formatted(const std::string& capability, int first, int second) {
  // The copies let %i raise both numbers from 0-based to 1-based. With 0 and 24, csr's string
  // becomes ESC[1;25r: %i makes them 1 and 25, then each %p pushes one and each %d prints it.
  int parameters[2] = {first, second};
  std::vector<int> stack;
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      out += capability[i];
      continue;
    }
    if (++i == capability.size()) return {};
    switch (capability[i]) {
      case '%': out += '%'; break;
      case 'i':
        ++parameters[0];
        ++parameters[1];
        break;
      case 'p':
        if (++i == capability.size() || (capability[i] != '1' && capability[i] != '2')) return {};
        stack.push_back(parameters[capability[i] - '1']);
        break;
      case 'd':
        if (stack.empty()) return {};
        out += std::to_string(stack.back());
        stack.pop_back();
        break;
      default: return {};
    }
  }
  return out;
}

}  // namespace jotbox
