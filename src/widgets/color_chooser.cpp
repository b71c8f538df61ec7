#include "widgets/color_chooser.h"

#include <cstdio>
#include <optional>

#include "console/device/boxes.h"

namespace jotbox {

namespace {

// Sixteen foreground rows plus a frame row above and below make 18; eight background groups of
// four cells plus a frame column at each side make 34.
constexpr int kChartRows = 18;
constexpr int kChartColumns = 34;
constexpr int kAttributeCount = 128;
constexpr int kLastAttribute = kAttributeCount - 1;

// The frame is a double-line box with shade cells beside the samples.
constexpr BoxCharacters kFrame = BoxStyle(kDoubleLine);
constexpr std::uint8_t kShade = 177;
constexpr std::uint8_t kBlank = 32;

// The marker: the sample blinks, and its shade cell points at it.
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kMarkerArrow = 17;
constexpr std::uint8_t kMarkerArrowAttribute = 112;

// Replaces the low byte alone: 0x011E with the low byte 0x3F becomes 0x013F.
std::int16_t WithLowByte(std::int16_t value, std::uint8_t low) {
  return static_cast<std::int16_t>((value & 0xFF00) | low);
}

void SetMode(std::int16_t& Mode, ChooseColorMode mode) { Mode = WithLowByte(Mode, static_cast<std::uint8_t>(mode)); }

int Foreground(int attribute) { return attribute % 16; }
int Background(int attribute) { return attribute / 16; }

// The chart on the screen, placed at an origin. A cell that falls off the
// screen is left out rather than wrapped into a neighbouring row.
class Chart {
 public:
  Chart(Console& console, int origin_row, int origin_column, std::uint8_t frame_attribute)
      : console_(console), origin_row_(origin_row), origin_column_(origin_column), frame_attribute_(frame_attribute) {}

  void DrawFrame() {
    DrawFrameRow(0, kFrame.top_left, kFrame.horizontal, kFrame.top_right);
    for (int row = 1; row <= kChartRows - 2; ++row) DrawShadeRow(row);
    DrawFrameRow(kChartRows - 1, kFrame.bottom_left, kFrame.horizontal, kFrame.bottom_right);
  }

  void DrawSamples() {
    for (int attribute = 0; attribute < kAttributeCount; ++attribute) {
      DrawSample(attribute, static_cast<std::uint8_t>(attribute));
    }
  }

  void PutMarker(int attribute) {
    // The blink bit changes only how the sample is drawn: sample 30 gets attribute 158 but still
    // reads 30.
    DrawSample(attribute, static_cast<std::uint8_t>(attribute | kBlinkBit));
    PutShadeCell(attribute, kMarkerArrow, kMarkerArrowAttribute);
  }

  void TakeMarkerAway(int attribute) {
    DrawSample(attribute, static_cast<std::uint8_t>(attribute));
    PutShadeCell(attribute, kShade, frame_attribute_);
  }

  // The attribute whose sample, or shade cell beside it, holds the cell.
  std::optional<int> AttributeAt(int row, int column) const {
    // Frame cells belong to no attribute and match nothing. With the origin at row 1, column 24, a
    // click in row 16, columns 29 to 32, gives 30.
    for (int attribute = 0; attribute < kAttributeCount; ++attribute) {
      const int first_column = origin_column_ + SampleColumnOffset(attribute);
      if (row == origin_row_ + SampleRowOffset(attribute) && column >= first_column && column <= first_column + 3) {
        return attribute;
      }
    }
    return std::nullopt;
  }

 private:
  // A sample's three cells start here; its shade cell follows them.
  static int SampleRowOffset(int attribute) { return 1 + Foreground(attribute); }
  // Attribute 30 has background 1 and foreground 14, so its sample starts at column offset 5 and
  // row offset 15.
  static int SampleColumnOffset(int attribute) { return 1 + 4 * Background(attribute); }

  void PutCell(int row_offset, int column_offset, std::uint8_t character, std::uint8_t attribute) {
    console_.PutCell(origin_row_ + row_offset, origin_column_ + column_offset, character, attribute);
  }

  void DrawFrameRow(int row_offset, std::uint8_t left, std::uint8_t middle, std::uint8_t right) {
    PutCell(row_offset, 0, left, frame_attribute_);
    for (int column = 1; column <= kChartColumns - 2; ++column) PutCell(row_offset, column, middle, frame_attribute_);
    PutCell(row_offset, kChartColumns - 1, right, frame_attribute_);
  }

  void DrawShadeRow(int row_offset) {
    PutCell(row_offset, 0, kFrame.vertical, frame_attribute_);
    for (int group = 0; group < 8; ++group) {
      // These blanks are placeholders for the samples. Group 0 fills offsets 1 to 4 and group 7
      // offsets 29 to 32, just before the right frame at 33.
      for (int cell = 1; cell <= 3; ++cell) PutCell(row_offset, 4 * group + cell, kBlank, frame_attribute_);
      PutCell(row_offset, 4 * group + 4, kShade, frame_attribute_);
    }
    PutCell(row_offset, kChartColumns - 1, kFrame.vertical, frame_attribute_);
  }

  // The attribute's number right-aligned in the three cells of its group.
  void DrawSample(int attribute, std::uint8_t shown_attribute) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%3d", attribute);
    const int row_offset = SampleRowOffset(attribute);
    const int first_column = SampleColumnOffset(attribute);
    for (int cell = 0; cell < 3; ++cell) {
      PutCell(row_offset, first_column + cell, static_cast<std::uint8_t>(digits[cell]), shown_attribute);
    }
  }

  void PutShadeCell(int attribute, std::uint8_t character, std::uint8_t cell_attribute) {
    PutCell(SampleRowOffset(attribute), SampleColumnOffset(attribute) + 3, character, cell_attribute);
  }

  Console& console_;
  int origin_row_;
  int origin_column_;
  std::uint8_t frame_attribute_;
};

// Where a movement key takes the current attribute; other keys leave it.
int MovedAttribute(int current, std::int16_t key_code) {
  switch (key_code) {
    // Up and down follow the numbers, so going up from 16 reaches 15, the bottom of the group to
    // the left.
    case key::kUp: return current == 0 ? kLastAttribute : current - 1;
    case key::kDown: return current == kLastAttribute ? 0 : current + 1;
    case key::kLeft:
      if (current >= 16) return current - 16;
      // Leaving the first group wraps to the last one, a row higher: 5 becomes 116. From 0 there
      // is no higher row, so it goes to 127.
      return current == 0 ? kLastAttribute : current + 111;
    case key::kRight:
      if (current < 112) return current + 16;
      // The reverse of the wrap to the left: 116 becomes 5, and 127 becomes 0.
      return current == kLastAttribute ? 0 : current - 111;
    case key::kHome: return 0;
    case key::kEnd: return kLastAttribute;
    case key::kPageUp: return current - Foreground(current);
    case key::kPageDown: return current + 15 - Foreground(current);
    default: return current;
  }
}

}  // namespace

void ChooseColor(Console& console, std::int16_t& Attr, std::int16_t FrameAttr, std::int16_t& Mode) {
  Chart chart(console, console.CursorRow(), console.CursorColumn(), LowByte(FrameAttr));
  int current = LowByte(Attr) & ~kBlinkBit;

  chart.DrawFrame();
  chart.DrawSamples();
  if (LowByte(Mode) == static_cast<std::uint8_t>(ChooseColorMode::kDrawOnly)) return;

  chart.PutMarker(current);
  auto take_current = [&] {
    Attr = WithLowByte(Attr, static_cast<std::uint8_t>(current));
    SetMode(Mode, ChooseColorMode::kChosen);
  };
  for (;;) {
    const KeyEvent event = console.ReadKeyEvent();
    // A paste chooses nothing; the wheel and a click beside the chart neither.
    if (event.kind == KeyKind::kPasted || event.kind == KeyKind::kWheelUp || event.kind == KeyKind::kWheelDown) {
      continue;
    }
    if (IsClick(event)) {
      const std::optional<int> clicked = chart.AttributeAt(event.row, event.column);
      if (!clicked) continue;
      chart.TakeMarkerAway(current);
      chart.PutMarker(*clicked);
      current = *clicked;
      if (event.kind == KeyKind::kClick) continue;
      return take_current();  // a double click takes the colour as ENTER does
    }
    if (event.character_code == key::kEnter) return take_current();
    if (event.character_code == key::kEscape) {
      SetMode(Mode, ChooseColorMode::kCancelled);
      return;
    }
    // Any other key moves the marker by the table, or not at all: the F1 or
    // F2 still waiting from the main screen among them.
    const int moved = MovedAttribute(current, KeyCodeOf(event));
    chart.TakeMarkerAway(current);
    chart.PutMarker(moved);
    current = moved;
  }
}

}  // namespace jotbox
