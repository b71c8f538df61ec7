# Installing and packaging: the manual page next to the binary, and a Debian
# package made by CPack (cpack -G DEB in the build directory).
include_guard(GLOBAL)
include(GNUInstallDirs)

# --- Manual page ---------------------------------------------------------
# Debian wants manual pages compressed. gzip -n leaves out the file name and
# time stamp, so the same page always gives the same bytes.
set(JOTBOX_MANPAGE_SOURCE ${PROJECT_SOURCE_DIR}/man/jotbox.1)
find_program(JOTBOX_GZIP gzip)
if(JOTBOX_GZIP)
  set(JOTBOX_MANPAGE ${PROJECT_BINARY_DIR}/man/jotbox.1.gz)
  add_custom_command(
    OUTPUT ${JOTBOX_MANPAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${JOTBOX_MANPAGE_SOURCE} ${PROJECT_BINARY_DIR}/man/jotbox.1
    COMMAND ${JOTBOX_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/jotbox.1
    DEPENDS ${JOTBOX_MANPAGE_SOURCE}
    COMMENT "Compressing the manual page jotbox.1"
    VERBATIM)
else()
  set(JOTBOX_MANPAGE ${PROJECT_BINARY_DIR}/man/jotbox.1)
  configure_file(${JOTBOX_MANPAGE_SOURCE} ${JOTBOX_MANPAGE} COPYONLY)
endif()
add_custom_target(jotbox_manpage ALL DEPENDS ${JOTBOX_MANPAGE})
install(FILES ${JOTBOX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- Debian package ------------------------------------------------------
set(JOTBOX_PACKAGE_MAINTAINER
  "JOT-BOX maintainers <maintainers@users.noreply.c-seed-24162815.example>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jotbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${JOTBOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven note utility in 80x25 text-mode style")
# Debian shows the description as written, so its lines are broken here.
set(CPACK_PACKAGE_DESCRIPTION [=[
JOT-BOX shows a splash screen, takes a short message that scrolls as a
marquee in a frame, and lets you post, view, print and delete numbered
notes. Notes are files note1.jbx, note2.jbx, ... in the current
directory, 1042 bytes each (code page 437). Printing goes to the default
CUPS queue through lp. It needs a terminal of at least 80 columns by 25
rows.]=])
# A stripped binary keeps the package small; the build tree keeps the debug one.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links (libc, libstdc++, tinfo) become Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lp comes from the CUPS client; without it everything but printing works.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)

include(CPack)
