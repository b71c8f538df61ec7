# Which of the calls the platform layer can take in a system's own form
# (host/posix_calls.cpp): each is looked for here, and where it is missing,
# or with JOTBOX_POSIX_ONLY, the platform layer does the same job with
# POSIX.1-2008 calls. jotbox_system_call_definitions(SOURCE) hands the
# findings to a source file as JOTBOX_HAVE_* (1 or 0).
#
# JOTBOX_POSIX_ONLY also builds the platform layer without _GNU_SOURCE, with
# only what POSIX.1-2008 declares, where the C++ library allows it: libc++
# does for what the platform layer includes (not <mutex> or <thread>);
# libstdc++'s own headers need _GNU_SOURCE on glibc.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# jotbox_check_call(NAME SOURCE): JOTBOX_HAVE_NAME is whether SOURCE builds
# (with glibc's extensions declared), 0 with JOTBOX_POSIX_ONLY.
set(JOTBOX_SYSTEM_CALL_DEFINITIONS "")
set(jotbox_calls_found "")
set(jotbox_calls_replaced "")
macro(jotbox_check_call name source)
  # Windows has a platform layer of its own.
  if(JOTBOX_POSIX_ONLY OR WIN32)
    set(JOTBOX_HAVE_${name} 0)
  else()
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("${source}" JOTBOX_HAVE_${name})
    cmake_pop_check_state()
  endif()
  if(JOTBOX_HAVE_${name})
    list(APPEND JOTBOX_SYSTEM_CALL_DEFINITIONS JOTBOX_HAVE_${name}=1)
    list(APPEND jotbox_calls_found ${name})
  else()
    list(APPEND JOTBOX_SYSTEM_CALL_DEFINITIONS JOTBOX_HAVE_${name}=0)
    list(APPEND jotbox_calls_replaced ${name})
  endif()
endmacro()

jotbox_check_call(RENAMEAT2 [[
#include <cstdio>
#include <fcntl.h>
int main() { return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE); }
]])
jotbox_check_call(PIDFD_OPEN [[
#include <sys/syscall.h>
#include <unistd.h>
int main() { return static_cast<int>(syscall(SYS_pidfd_open, 1, 0)); }
]])
jotbox_check_call(PIPE2 [[
#include <fcntl.h>
#include <unistd.h>
int main() { int fds[2]; return pipe2(fds, O_CLOEXEC | O_NONBLOCK); }
]])
jotbox_check_call(PPOLL [[
#include <poll.h>
int main() { pollfd fd{0, POLLIN, 0}; timespec t{}; return ppoll(&fd, 1, &t, nullptr); }
]])
jotbox_check_call(POSIX_SPAWN_SETSID [[
#include <spawn.h>
int main() { return POSIX_SPAWN_SETSID; }
]])
jotbox_check_call(ST_MTIM [[
#include <sys/stat.h>
int main() { struct stat s{}; return static_cast<int>(s.st_mtim.tv_nsec); }
]])
jotbox_check_call(ST_MTIMESPEC [[
#include <sys/stat.h>
int main() { struct stat s{}; return static_cast<int>(s.st_mtimespec.tv_nsec); }
]])
jotbox_check_call(STATFS_F_TYPE [[
#include <sys/statfs.h>
int main() { struct statfs s{}; return statfs(".", &s) + static_cast<int>(s.f_type); }
]])
jotbox_check_call(AVPHYS_PAGES [[
#include <unistd.h>
int main() { return static_cast<int>(sysconf(_SC_AVPHYS_PAGES)); }
]])
# The tests' own.
jotbox_check_call(CLOSE_RANGE [[
#include <unistd.h>
#include <linux/close_range.h>
int main() { return close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); }
]])
list(JOIN jotbox_calls_found " " found)
list(JOIN jotbox_calls_replaced " " replaced)
if(NOT WIN32)
  message(STATUS "System calls of the system's own: ${found}; done with POSIX calls: ${replaced}")
endif()

function(jotbox_system_call_definitions)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS ${JOTBOX_SYSTEM_CALL_DEFINITIONS})
endfunction()

# The flags that build a platform target with POSIX.1-2008's declarations
# only, where the C++ library's headers allow it.
set(JOTBOX_POSIX_ONLY_FLAGS "")
if(JOTBOX_POSIX_ONLY)
  check_cxx_source_compiles([[
#include <version>
#ifndef _LIBCPP_VERSION
#error libstdc++ (or another C++ library) needs _GNU_SOURCE on glibc
#endif
int main() { return 0; }
]] JOTBOX_STANDARD_LIBRARY_IS_LIBCXX)
  if(JOTBOX_STANDARD_LIBRARY_IS_LIBCXX)
    set(JOTBOX_POSIX_ONLY_FLAGS -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L)
  else()
    message(STATUS "The C++ library needs _GNU_SOURCE: the platform layer keeps the system's declarations, "
                   "and calls only POSIX all the same")
  endif()
endif()
