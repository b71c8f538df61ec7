# The hardening a distribution's packages carry by default: stack protector,
# stack clash protection, control-flow protection where the target has it,
# fortified library calls where optimising, PIE, and immediate binding with a
# read-only relocation table. Linking jotbox_hardening gives a target all of it.
#
# A packager's own choice in the flags from the environment (CXXFLAGS) wins:
# a protection that those flags already set, on or off, is left to them.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(jotbox_hardening INTERFACE)

# Each flag with the pattern of the packager's flags that decide it instead.
foreach(flag_and_family IN ITEMS
    "-fstack-protector-strong|-f(no-)?stack-protector"
    "-fstack-clash-protection|-f(no-)?stack-clash-protection"
    "-fcf-protection|-f(no-)?cf-protection")
  string(REPLACE "|" ";" flag_and_family "${flag_and_family}")
  list(GET flag_and_family 0 flag)
  list(GET flag_and_family 1 family)
  if(CMAKE_CXX_FLAGS MATCHES "(^| )${family}")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "JOTBOX_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    target_compile_options(jotbox_hardening INTERFACE ${flag})
  endif()
endforeach()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" JOTBOX_HAS_RELRO_NOW)
if(JOTBOX_HAS_RELRO_NOW)
  target_link_options(jotbox_hardening INTERFACE LINKER:-z,relro,-z,now)
endif()

# Position-independent code for every target that links this one, and PIE
# for its executables where the tool chain can link them; a static binary
# (JOTBOX_STATIC) is linked at a fixed address.
if(NOT JOTBOX_STATIC)
  check_pie_supported(LANGUAGES CXX)
  set_target_properties(jotbox_hardening PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
endif()

# Fortified calls need the optimiser (glibc warns without it), and they get in
# the way of the sanitizers' own checks.
if(NOT JOTBOX_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(jotbox_hardening INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
