# Cross-builds jotbox.exe for 64-bit Windows on Linux with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix: its C++ library has std::thread and the
# time zones).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(JOTBOX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JOTBOX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JOTBOX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${JOTBOX_MINGW_PREFIX}-windres)
# Every program is linked with the C++ runtime, libgcc, winpthread and the
# stack protector's library inside it, so that it needs only the DLLs of
# Windows itself.
# (-fstack-protector when linking brings in that library, libssp).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fstack-protector-strong")
# GCC 12 cannot describe the stack probes of stack clash protection in
# Windows' unwind tables (it stops with an internal error); Windows probes
# its stacks by guard pages of its own.
set(CMAKE_CXX_FLAGS_INIT -fno-stack-clash-protection)
set(CMAKE_FIND_ROOT_PATH /usr/${JOTBOX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs built (the tests, and the transliteration table's generator
# when it is asked for) run under wine64 through one script: it makes the
# Wine prefix once, keeps Wine's own messages out, and exits 77 (a skipped
# test) where wine64 is missing.
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/wine64.sh)
