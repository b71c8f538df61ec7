// The screens handed to the curses peer: one file of fixed-size records that
// the bench writes and the peer reads on the same machine, so the peer needs
// nothing of JOT-BOX but these plain structs. Each cell carries its glyph and
// look already worked out, as the renderer shows them on the terminal.
#pragma once

#include <cstdint>

namespace jotbox::bench {

inline constexpr int kPeerRows = 25;
inline constexpr int kPeerColumns = 80;
inline constexpr std::uint32_t kPeerFramesMagic = 0x4a425846;  // "JBXF"

enum PeerCellFlag : std::uint8_t { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8 };

struct PeerCell {
  std::uint32_t codepoint = U' ';
  std::int8_t foreground = -1;  // ANSI colour 0 to 15; -1 the terminal's own
  std::int8_t background = -1;  // ANSI colour 0 to 7; -1 the terminal's own
  std::uint8_t flags = 0;       // PeerCellFlag bits
  std::uint8_t unused = 0;
};

struct PeerFrame {
  std::int16_t cursor_row = 1;  // 1-based
  std::int16_t cursor_column = 1;
  std::uint8_t cursor_visible = 0;
  std::uint8_t unused[3] = {};
  PeerCell cells[kPeerRows * kPeerColumns];
};

// The file: the magic, the number of frames, then the frames.
struct PeerFramesHeader {
  std::uint32_t magic = kPeerFramesMagic;
  std::uint32_t count = 0;
};

}  // namespace jotbox::bench
