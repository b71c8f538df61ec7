/*
 * Splits an attribute byte into a CellLook by one of two rule sets, colour or monochrome, then
 * writes the difference between two looks as SGR parameters joined by semicolons. No state is kept
 * here, so the look to change from comes from the caller. The hidden flag adds no parameter: two
 * looks that differ only in it give an empty string.
 */
#include "host/cell_look.h"

#include <array>

namespace jotbox {

namespace {

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey) as
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<std::int8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::string ForegroundParameter(int colour) {
  if (colour < 0) return "39";
  if (colour < 8) return std::to_string(30 + colour);
  // Bright colours have a range of their own: 11 gives 90 + 11 - 8 = "93".
  return std::to_string(90 + colour - 8);
}

std::string BackgroundParameter(int colour) {
  if (colour < 0) return "49";
  return std::to_string(40 + colour);
}

void AddParameter(std::string& parameters, std::string_view parameter) {
  if (!parameters.empty()) parameters += ';';
  parameters += parameter;
}

void AddSwitch(std::string& parameters, bool from, bool to, std::string_view on, std::string_view off) {
  if (from != to) AddParameter(parameters, to ? on : off);
}

CellLook ColourLook(std::uint8_t attribute, bool bright_colours) {
  const int foreground = attribute & 0x0F;
  const bool bright = (foreground & 0x08) != 0;
  CellLook look;
  // Attribute 0x1E has foreground 14: its low bits 6 map to 3, and the bright bit makes that 11,
  // or 3 in bold. Background 1 maps to 4.
  look.foreground = kPcToAnsi[static_cast<std::size_t>(foreground & 0x07)];
  if (bright) {
    if (bright_colours) {
      look.foreground = static_cast<std::int8_t>(look.foreground + 8);
    } else {
      look.bold = true;
    }
  }
  look.background = kPcToAnsi[static_cast<std::size_t>((attribute >> 4) & 0x07)];
  look.blink = (attribute & 0x80) != 0;
  return look;
}

CellLook MonochromeLook(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  CellLook look;
  // Tested before bold and blink are read, so 0x08 and 0x80 give the same hidden look as 0x00.
  if (foreground == 0 && background == 0) {
    look.hidden = true;
    return look;
  }
  look.bold = (attribute & 0x08) != 0;
  look.blink = (attribute & 0x80) != 0;
  if (foreground == 0 && background == 7) {
    look.reverse = true;
  } else if (foreground == 1) {
    look.underline = true;
  }
  return look;
}

}  // namespace

std::string LookChange(const CellLook& from, const CellLook& to) {
  std::string parameters;
  // Each switch has its own off code instead of a full reset, which would also lose the colours
  // and switches that stay.
  AddSwitch(parameters, from.bold, to.bold, "1", "22");
  AddSwitch(parameters, from.underline, to.underline, "4", "24");
  AddSwitch(parameters, from.blink, to.blink, "5", "25");
  AddSwitch(parameters, from.reverse, to.reverse, "7", "27");
  if (from.foreground != to.foreground) AddParameter(parameters, ForegroundParameter(to.foreground));
  if (from.background != to.background) AddParameter(parameters, BackgroundParameter(to.background));
  return parameters;
}

bool ColoursOnly(const CellLook& look) { return !look.bold && !look.underline && !look.blink && !look.reverse; }

CellLook LookOf(std::uint8_t attribute, DisplayKind kind, int colour_count) {
  return kind == DisplayKind::kMonochrome ? MonochromeLook(attribute) : ColourLook(attribute, colour_count >= 16);
}

}  // namespace jotbox
