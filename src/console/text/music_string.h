// Music strings: L, O, T, P, N, < and >, notes A-G with # + - and dots.
#pragma once

#include <string_view>
#include <vector>

#include "console/device/types.h"

namespace jotbox {

// The tones a music string stands for, as the speaker would play them. Not
// reached: the one tune is the field editor's refusal of a non-digit, and no
// field of the program takes digits only.
std::vector<Tone> ParseMusicString(std::string_view music);

}  // namespace jotbox
