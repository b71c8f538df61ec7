// The file system of the platform the program is built for: the one the
// program and the real-file tests share.
#pragma once

#include "console/files/file_system.h"

namespace jotbox {

FileSystem& ThisSystemsFiles();

}  // namespace jotbox
