# Cross-builds for 64-bit ARM Linux on a Debian machine, with Debian's cross
# compiler (g++-aarch64-linux-gnu) and the target's libraries from its
# multiarch packages (dpkg --add-architecture arm64; libncurses-dev:arm64,
# and libstdc++6:arm64 to run what is built), which sit beside the build
# machine's own: /usr/lib/aarch64-linux-gnu, headers in /usr/include.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64
#
# With the emulator (qemu-user), the build lists the tests' cases and ctest
# runs them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(JOTBOX_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${JOTBOX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${JOTBOX_CROSS_TRIPLET}-g++)
# Libraries are looked for in the target's multiarch folders only: the build
# machine's, in /usr/lib/x86_64-linux-gnu, never fit.
set(CMAKE_LIBRARY_ARCHITECTURE ${JOTBOX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${JOTBOX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
