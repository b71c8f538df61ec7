// What the program's screens show, to know where it is.
#pragma once

#include <string_view>

namespace jotbox::testing::marks {

constexpr std::string_view kTitleScreen = "Type in the Message";
constexpr std::string_view kMainScreen = "Change Marquee Color";
constexpr std::string_view kColourChooser = "Use Arrow Keys to Move";
constexpr std::string_view kComposer = "Press ESC When Done";
constexpr std::string_view kNoteList = "Use Arrow keys to HighLight";
constexpr std::string_view kNoteView = "Print Note";
constexpr std::string_view kNoteRefused = "CANNOT BE SHOWN";
constexpr std::string_view kNoNotes = "THERE ARE NO NOTES";

}  // namespace jotbox::testing::marks
