# The hardening a distribution's packages carry by default: stack protector,
# stack clash protection, control-flow protection where the target has it,
# fortified library calls where optimising, PIE, and immediate binding with a
# read-only relocation table.
#
# These go in front of the flags from the environment (CXXFLAGS, LDFLAGS), so
# that a packager's own choice, coming later on the command line, wins.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(jotbox_hardening_compile_flags)
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "JOTBOX_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    list(APPEND jotbox_hardening_compile_flags ${flag})
  endif()
endforeach()
list(JOIN jotbox_hardening_compile_flags " " jotbox_hardening_compile_flags)
set(CMAKE_CXX_FLAGS "${jotbox_hardening_compile_flags} ${CMAKE_CXX_FLAGS}")

check_linker_flag(CXX "LINKER:-z,relro,-z,now" JOTBOX_HAS_RELRO_NOW)
if(JOTBOX_HAS_RELRO_NOW)
  add_link_options(LINKER:-z,relro,-z,now)
endif()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Fortified calls need the optimiser (glibc warns without it), and they get in
# the way of the sanitizers' own checks; a _FORTIFY_SOURCE from the
# environment is left as it is.
if(NOT JOTBOX_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
