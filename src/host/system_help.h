// What the usage says of the platform the program is built for: its
// environment, its exit statuses and its manual.
#pragma once

#include "shell/command_line.h"

namespace jotbox {

const SystemHelp& ThisSystemsHelp();

}  // namespace jotbox
