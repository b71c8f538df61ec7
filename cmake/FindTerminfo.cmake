# Finds the terminfo library (setupterm, tigetstr, tparm) and its header
# <term.h>, and defines the imported target Terminfo::Terminfo.
#
# ncurses ships terminfo as a library of its own (tinfo) on most systems;
# where it is built into the curses library, that one is taken instead.
include(FindPackageHandleStandardArgs)

# A static link (JOTBOX_STATIC) takes the static library, which the names
# alone would pass over for the shared one.
find_path(Terminfo_INCLUDE_DIR NAMES term.h)
if(JOTBOX_STATIC)
  find_library(Terminfo_STATIC_LIBRARY NAMES libtinfo.a libncursesw.a libncurses.a)
  set(Terminfo_LIBRARY ${Terminfo_STATIC_LIBRARY})
  mark_as_advanced(Terminfo_STATIC_LIBRARY)
else()
  find_library(Terminfo_LIBRARY NAMES tinfo ncursesw ncurses)
endif()
mark_as_advanced(Terminfo_INCLUDE_DIR Terminfo_LIBRARY)

find_package_handle_standard_args(Terminfo REQUIRED_VARS Terminfo_LIBRARY Terminfo_INCLUDE_DIR)

if(Terminfo_FOUND AND NOT TARGET Terminfo::Terminfo)
  add_library(Terminfo::Terminfo UNKNOWN IMPORTED)
  set_target_properties(Terminfo::Terminfo PROPERTIES
    IMPORTED_LOCATION "${Terminfo_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Terminfo_INCLUDE_DIR}")
endif()
