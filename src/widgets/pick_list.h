// The scrolling pick list: consecutive items shown in columns of slots, a
// highlight moved over them with the arrow keys, and any other key handed back
// to the caller together with the highlighted item.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "console/device/console.h"

namespace jotbox {

// ExitKey on entry: resume the previous list.
inline constexpr std::int16_t kResumePickList = 3;

// What a pick list keeps from one call to the next for the resume mode (ExitKey 3). One per run, created by
// the shell and handed down (no globals).
struct PickListState {
  bool has_run = false;                    // a list has been shown, so there is something to resume
  std::span<const std::string> items;      // item 1 is items[0]
  int item_width = 0;                      // W: cells per item, the length of the first item
  int rows = 1;                            // R: rows of each column
  int columns = 1;                         // columns side by side
  int page_size = 1;                       // P = R x columns: slots on a page
  int gap = 0;                             // blank cells between two columns
  int top_row = 1;                         // screen row of the first slot
  int left_column = 1;                     // screen column of the first slot
  std::uint8_t normal_attribute = 7;       // items not highlighted, and blank slots
  std::uint8_t highlight_attribute = 112;  // the highlighted item
  int item_count = 0;                      // N: the number of items
  int highlighted_item = 1;                // the highlighted item, 1 to N
  int top_item = 1;                        // the item in slot 0, always 1 + a multiple of R
};

// The key that the caller's screen shows at a cell (row, column), 0 for none.
using ShownKeyAt = std::function<std::int16_t(int row, int column)>;

// Shows the list and returns when a key other than Up, Down, Left or Right is
// pressed: ExitKey then holds its key code and ItemCount the highlighted item.
// ExitKey 3 (kResumePickList) on entry resumes the previous list (items,
// geometry, colours, highlight and page) and reads no other argument.
//
// A key already waiting at entry is read as any other: one that is no arrow
// (the F3 that chose the browser, were it left there) ends the list at once
// as its exit key. Columns and Gap serve lists of several columns; not
// reached: the browser's list has one.
//
// The mouse: a click on an item highlights it, a double click on it ends the
// list as ENTER; the wheel moves the highlight as Up and Down; a click on a
// key the caller shows (KeyAt) ends the list as that key. A paste is nothing.
void PickList(Console& console, PickListState& state,
              std::span<const std::string> ListItems /* ListItems[0] is the first item */, std::int16_t StartItem,
              std::int16_t& ItemCount, std::int16_t& ExitKey, std::int16_t NormalAttr, std::int16_t HighlightAttr,
              std::int16_t Rows, std::int16_t Columns, std::int16_t Gap, std::int16_t TopRow, std::int16_t LeftColumn,
              const ShownKeyAt& KeyAt = {});

}  // namespace jotbox
