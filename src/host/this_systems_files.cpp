// The services and the program over this system's own files, for the tests
// and tools that hand no file system in. The program itself is handed its
// file system by main.
#include "console/file_services.h"
#include "host/posix_file_system.h"
#include "shell/jotbox.h"

namespace jotbox {

FileServices::FileServices(FileErrorState& errors) : FileServices(errors, ThisSystemsFiles()) {}

JotBox::JotBox(Console& console) : JotBox(console, ThisSystemsFiles()) {}

}  // namespace jotbox
