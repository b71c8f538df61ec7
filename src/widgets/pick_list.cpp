#include "widgets/pick_list.h"

#include <algorithm>
#include <optional>

namespace jotbox {

namespace {

constexpr std::uint8_t kBlank = 32;

// A fresh list from the arguments. Counts the items cannot back, and a start
// outside them, are brought within range so that no slot reads past the items.
void StartAfresh(PickListState& state, std::span<const std::string> ListItems, std::int16_t StartItem,
                 std::int16_t ItemCount, std::int16_t NormalAttr, std::int16_t HighlightAttr, std::int16_t Rows,
                 std::int16_t Columns, std::int16_t Gap, std::int16_t TopRow, std::int16_t LeftColumn) {
  state.has_run = true;
  // Only a view is kept: the caller's strings must still exist, unmoved, when a later call resumes
  // the list.
  state.items = ListItems;
  state.item_width = ListItems.empty() ? 0 : static_cast<int>(ListItems.front().size());
  // At least 1 each, because the rows divide in SlotRow and SlotColumn and the page size divides
  // below.
  state.rows = std::max<int>(Rows, 1);
  state.columns = std::max<int>(Columns, 1);
  state.page_size = state.rows * state.columns;
  state.gap = Gap;
  state.top_row = TopRow;
  state.left_column = LeftColumn;
  state.normal_attribute = LowByte(NormalAttr);
  state.highlight_attribute = LowByte(HighlightAttr);
  state.item_count = std::clamp<int>(ItemCount, 0, static_cast<int>(ListItems.size()));
  // An empty list still gets highlight 1; DrawPage then finds no item for it and shows blank
  // slots.
  state.highlighted_item = std::clamp<int>(StartItem, 1, std::max(state.item_count, 1));
  // Starts on the whole page that holds the highlight: with 5 rows, 2 columns and start item 13,
  // 13 - 12 % 10 = 11.
  state.top_item = state.highlighted_item - (state.highlighted_item - 1) % state.page_size;
}

int SlotRow(const PickListState& state, int slot) { return state.top_row + slot % state.rows; }

// Slots run down a column before going on to the next: with 5 rows, slot 7 is the third row of the
// second column.
int SlotColumn(const PickListState& state, int slot) {
  return state.left_column + (slot / state.rows) * (state.item_width + state.gap);
}

// The item's first W characters; a shorter item is padded with blanks.
std::string ShownText(const std::string& item, int width) {
  std::string text = item.substr(0, static_cast<std::size_t>(width));
  text.resize(static_cast<std::size_t>(width), static_cast<char>(kBlank));
  return text;
}

// Writes each slot to its full width, blank ones too, so that nothing of the page shown before
// stays behind. The gaps between columns are not written.
void DrawPage(Console& console, const PickListState& state) {
  for (int slot = 0; slot < state.page_size; ++slot) {
    const int item = state.top_item + slot;
    CellWriter writer = console.WriterAt(SlotRow(state, slot), SlotColumn(state, slot));
    if (item <= state.item_count) {
      const std::uint8_t attribute =
          item == state.highlighted_item ? state.highlight_attribute : state.normal_attribute;
      writer.WriteRun(ShownText(state.items[static_cast<std::size_t>(item - 1)], state.item_width), state.item_width,
                      attribute);
    } else {
      writer.FillRun(kBlank, state.normal_attribute, state.item_width);
    }
  }
}

// Scrolls by one column's worth when the highlight has left the page.
void KeepHighlightOnPage(PickListState& state) {
  // One step is enough, as no arrow moves further than one column. With 5 rows, 2 columns and top
  // item 1, Right from 8 gives 13; 13 - 1 >= 10, so the top becomes 6.
  if (state.highlighted_item - state.top_item >= state.page_size) state.top_item += state.rows;
  if (state.highlighted_item < state.top_item) state.top_item -= state.rows;
}

// Applies an arrow key; false when the key changes nothing and needs no redraw.
bool MoveHighlight(PickListState& state, std::uint8_t scan_code) {
  switch (scan_code) {
    case scan::kDown:
      if (state.highlighted_item >= state.item_count) return false;
      ++state.highlighted_item;
      break;
    case scan::kUp:
      if (state.highlighted_item <= 1) return false;
      --state.highlighted_item;
      break;
    case scan::kRight:
      // Stops at the last item when the next column is shorter; the inner max keeps the highlight
      // at 1 in an empty list.
      state.highlighted_item = std::min(state.highlighted_item + state.rows, std::max(state.item_count, 1));
      break;
    case scan::kLeft:
      if (state.highlighted_item <= state.rows) {
        state.highlighted_item = 1;
        state.top_item = 1;
      } else {
        state.highlighted_item -= state.rows;
      }
      break;
  }
  KeepHighlightOnPage(state);
  return true;
}

// The item shown in the slot that holds the cell, found by the slots' own places.
std::optional<int> ItemAt(const PickListState& state, int row, int column) {
  // Ending at the item count leaves blank slots without an item; a click in a gap finds none
  // either.
  for (int slot = 0; slot < state.page_size && state.top_item + slot <= state.item_count; ++slot) {
    const int first_column = SlotColumn(state, slot);
    if (row == SlotRow(state, slot) && column >= first_column && column < first_column + state.item_width) {
      return state.top_item + slot;
    }
  }
  return std::nullopt;
}

// Must be asked before MoveHighlight, which has no default case and would report a redraw for any
// other key.
bool IsArrowKey(std::uint8_t scan_code) {
  return scan_code == scan::kDown || scan_code == scan::kUp || scan_code == scan::kRight || scan_code == scan::kLeft;
}

// A click on an item highlights it, a double click there ends the list as
// ENTER, a click on a key the caller shows ends it as that key. Gives the
// key that ends the list; none when it goes on.
std::optional<std::int16_t> ActOnClick(Console& console, PickListState& state, const KeyEvent& event,
                                       const ShownKeyAt& key_at) {
  if (const std::optional<int> item = ItemAt(state, event.row, event.column)) {
    if (*item != state.highlighted_item) {
      state.highlighted_item = *item;
      DrawPage(console, state);
    }
    if (event.kind == KeyKind::kDoubleClick) return key::kEnter;
    return std::nullopt;
  }
  const std::int16_t key_code = key_at ? key_at(event.row, event.column) : std::int16_t{0};
  if (key_code != 0) return key_code;
  return std::nullopt;
}

// What one event does to the list; the key that ends it, none when it goes on.
std::optional<std::int16_t> ActOn(Console& console, PickListState& state, const KeyEvent& event,
                                  const ShownKeyAt& key_at) {
  switch (event.kind) {
    case KeyKind::kPasted: return std::nullopt;
    case KeyKind::kWheelUp:
    case KeyKind::kWheelDown:
      if (MoveHighlight(state, event.kind == KeyKind::kWheelUp ? scan::kUp : scan::kDown)) DrawPage(console, state);
      return std::nullopt;
    case KeyKind::kClick:
    case KeyKind::kDoubleClick: return ActOnClick(console, state, event, key_at);
    case KeyKind::kTyped: break;
  }
  if (event.character_code == 0 && IsArrowKey(event.scan_code)) {
    if (MoveHighlight(state, event.scan_code)) DrawPage(console, state);
    return std::nullopt;
  }
  return KeyCodeOf(event);
}

}  // namespace

void PickList(Console& console, PickListState& state, std::span<const std::string> ListItems, std::int16_t StartItem,
              std::int16_t& ItemCount, std::int16_t& ExitKey, std::int16_t NormalAttr, std::int16_t HighlightAttr,
              std::int16_t Rows, std::int16_t Columns, std::int16_t Gap, std::int16_t TopRow, std::int16_t LeftColumn,
              const ShownKeyAt& KeyAt) {
  // Resuming before any list was shown has nothing to resume: start afresh.
  if (ExitKey != kResumePickList || !state.has_run) {
    StartAfresh(state, ListItems, StartItem, ItemCount, NormalAttr, HighlightAttr, Rows, Columns, Gap, TopRow,
                LeftColumn);
  }
  DrawPage(console, state);
  auto end_with = [&](std::int16_t key_code) {
    ExitKey = key_code;
    ItemCount = static_cast<std::int16_t>(state.highlighted_item);
  };
  for (;;) {
    if (const std::optional<std::int16_t> key_code = ActOn(console, state, console.ReadKeyEvent(), KeyAt)) {
      return end_with(*key_code);
    }
  }
}

}  // namespace jotbox
