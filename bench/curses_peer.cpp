// A curses program that draws the screens it is given one after another, each
// with one refresh: the peer against which the renderer's bytes are weighed.
// It writes what curses sends to its terminal and nothing else; the number of
// bytes it has written (from /proc/self/io) before the start, after each
// refresh and after the end goes to the report file, one number a line.
//
//   jotbox_curses_peer FRAMES REPORT
//
// Line insertion and deletion are allowed (idlok), as an editor allows them;
// character insertion and deletion are curses' default.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "peer_frames.h"

namespace {

using jotbox::bench::PeerCell;
using jotbox::bench::PeerFrame;
using jotbox::bench::PeerFramesHeader;

std::vector<PeerFrame> ReadFrames(const char* path) {
  std::ifstream in(path, std::ios::binary);
  PeerFramesHeader header;
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.magic != jotbox::bench::kPeerFramesMagic) {
    throw std::runtime_error(std::string(path) + ": not a frames file");
  }
  std::vector<PeerFrame> frames(header.count);
  if (!in.read(reinterpret_cast<char*>(frames.data()),
               static_cast<std::streamsize>(sizeof(PeerFrame) * frames.size()))) {
    throw std::runtime_error(std::string(path) + ": cut short");
  }
  return frames;
}

// Bytes this process has written so far, to any descriptor.
long long BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  throw std::runtime_error("/proc/self/io has no wchar");
}

// One colour pair for each foreground (-1 to 15) and background (-1 to 7);
// pair 0 is the terminal's own colours.
short PairOf(int foreground, int background) { return static_cast<short>((foreground + 1) + 17 * (background + 1)); }

void InitPairs() {
  start_color();
  use_default_colors();
  for (int background = -1; background <= 7; ++background) {
    for (int foreground = -1; foreground <= 15; ++foreground) {
      if (PairOf(foreground, background) != 0) init_pair(PairOf(foreground, background), foreground, background);
    }
  }
}

cchar_t CursesCell(const PeerCell& cell) {
  attr_t attributes = A_NORMAL;
  if (cell.flags & jotbox::bench::kBold) attributes |= A_BOLD;
  if (cell.flags & jotbox::bench::kUnderline) attributes |= A_UNDERLINE;
  if (cell.flags & jotbox::bench::kBlink) attributes |= A_BLINK;
  if (cell.flags & jotbox::bench::kReverse) attributes |= A_REVERSE;
  const wchar_t text[2] = {static_cast<wchar_t>(cell.codepoint), L'\0'};
  cchar_t out;
  setcchar(&out, text, attributes, PairOf(cell.foreground, cell.background), nullptr);
  return out;
}

void Draw(const PeerFrame& frame) {
  std::vector<cchar_t> row(jotbox::bench::kPeerColumns);
  for (int r = 0; r < jotbox::bench::kPeerRows; ++r) {
    for (int c = 0; c < jotbox::bench::kPeerColumns; ++c) {
      row[static_cast<std::size_t>(c)] = CursesCell(frame.cells[r * jotbox::bench::kPeerColumns + c]);
    }
    mvadd_wchnstr(r, 0, row.data(), jotbox::bench::kPeerColumns);
  }
  if (frame.cursor_visible) move(frame.cursor_row - 1, frame.cursor_column - 1);
}

int Run(const char* frames_path, const char* report_path) {
  const std::vector<PeerFrame> frames = ReadFrames(frames_path);
  std::setlocale(LC_ALL, "");
  std::vector<long long> written{BytesWritten()};
  initscr();
  raw();
  noecho();
  nonl();
  typeahead(-1);  // never cut a refresh short for input
  idlok(stdscr, TRUE);
  InitPairs();
  int cursor_shown = -1;
  for (const PeerFrame& frame : frames) {
    if (frame.cursor_visible != cursor_shown) {
      cursor_shown = frame.cursor_visible;
      leaveok(stdscr, cursor_shown ? FALSE : TRUE);
      curs_set(cursor_shown ? 1 : 0);
    }
    Draw(frame);
    refresh();
    std::fflush(stdout);
    written.push_back(BytesWritten());
  }
  endwin();
  std::fflush(stdout);
  written.push_back(BytesWritten());
  std::FILE* report = std::fopen(report_path, "w");
  if (report == nullptr) throw std::runtime_error(std::string(report_path) + ": cannot write");
  for (long long bytes : written) std::fprintf(report, "%lld\n", bytes);
  return std::fclose(report) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jotbox_curses_peer FRAMES REPORT\n");
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& failure) {
    endwin();
    std::fprintf(stderr, "jotbox_curses_peer: %s\n", failure.what());
    return 1;
  }
}
