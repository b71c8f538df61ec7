# Installing and packaging. `cmake --install` puts the program, its manual
# page, desktop entry and icon, the licence and the README where the FHS
# expects them. CPack makes the Debian package from the same installation
# (cpack -G DEB in the build directory), with the licence as a Debian
# copyright file and a changelog made from CHANGELOG.md, and the release
# source tarball (cpack --config CPackSourceConfig.cmake).
include_guard(GLOBAL)
include(GNUInstallDirs)

set(JOTBOX_PACKAGE_MAINTAINER
  "JOT-BOX maintainers <maintainers@users.noreply.c-seed-24162815.example>"
  CACHE STRING "Maintainer named in the Debian package")
# Debian keeps a package's documents in /usr/share/doc/PACKAGE whatever the
# installation's own CMAKE_INSTALL_DOCDIR says.
set(JOTBOX_DEBIAN_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# Debian wants manual pages and changelogs compressed. gzip -n leaves out the
# file name and time stamp, so the same text always gives the same bytes.
find_program(JOTBOX_GZIP gzip REQUIRED)
function(jotbox_gzip source compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${JOTBOX_GZIP} -9nc ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${compressed}")
endfunction()

# --- What every installation holds ----------------------------------------
install(TARGETS jotbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT jotbox)

include(ManualPage)
set(JOTBOX_MANPAGE ${PROJECT_BINARY_DIR}/man/jotbox.1.gz)
jotbox_gzip(${PROJECT_BINARY_DIR}/man/jotbox.1 ${JOTBOX_MANPAGE})
install(FILES ${JOTBOX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT jotbox)

install(FILES desktop/jotbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT jotbox)
install(FILES desktop/jotbox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT jotbox)
# The Debian package carries these in its own form instead (below).
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documents)

# --- What only the Debian package holds -----------------------------------
# Debian compresses the documents of more than 4 kB.
set(JOTBOX_DEBIAN_README ${PROJECT_BINARY_DIR}/debian/README.md.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
jotbox_gzip(${PROJECT_SOURCE_DIR}/README.md ${JOTBOX_DEBIAN_README})

# The machine-readable copyright file, with the licence's own text.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright "${licence_text}")
set(copyright ${CMAKE_MATCH_1})
string(STRIP "${licence_text}" licence_text)
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: JOT-BOX
Upstream-Contact: ${JOTBOX_PACKAGE_MAINTAINER}

Files: *
Copyright: ${copyright}
License: Expat
Comment: SPDX-License-Identifier: MIT

License: Expat
 ${licence_text}
")

set(JOTBOX_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_command(
  OUTPUT ${JOTBOX_DEBIAN_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${JOTBOX_DEBIAN_CHANGELOG}
          -DPACKAGE=${PROJECT_NAME} -DMAINTAINER=${JOTBOX_PACKAGE_MAINTAINER}
          -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Making the Debian changelog from CHANGELOG.md"
  VERBATIM)
jotbox_gzip(${JOTBOX_DEBIAN_CHANGELOG} ${JOTBOX_DEBIAN_CHANGELOG}.gz)
add_custom_target(jotbox_documents ALL DEPENDS ${JOTBOX_MANPAGE} ${JOTBOX_DEBIAN_CHANGELOG}.gz ${JOTBOX_DEBIAN_README})

install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${JOTBOX_DEBIAN_CHANGELOG}.gz ${JOTBOX_DEBIAN_README}
  DESTINATION ${JOTBOX_DEBIAN_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# --- Debian package ---------------------------------------------------------
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${JOTBOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Debian shows the description as written, so its lines are broken here.
set(CPACK_PACKAGE_DESCRIPTION [=[
JOT-BOX shows a splash screen, takes a short message that scrolls as a
marquee in a frame, and lets you post, view, print and delete numbered
notes. Notes are files note1.jbx, note2.jbx, ... in the current
directory, 1042 bytes each (code page 437). Printing goes to the default
CUPS queue through lp. It needs a terminal of at least 80 columns by 25
rows.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RPM_PACKAGE_LICENSE MIT)

set(CPACK_GENERATOR DEB)
# The program's own files and the Debian forms of the documents.
set(CPACK_INSTALL_CMAKE_PROJECTS
  ${PROJECT_BINARY_DIR} ${PROJECT_NAME} jotbox /
  ${PROJECT_BINARY_DIR} ${PROJECT_NAME} debian /)
# A stripped binary keeps the package small; the build tree keeps the debug one.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links (libc, libstdc++, tinfo) become Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lp comes from the CUPS client; without it everything but printing works.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)

# --- Release source tarball -------------------------------------------------
# jotbox-X.Y.Z.tar.gz: the source tree with everything at the top of one
# folder, without build trees and the repository's own files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_root "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_root}/\\.git"
  "^${source_root}/\\.ci/"
  "^${source_root}/\\.cache/"
  "^${source_root}/build[^/]*/"
  "^${source_root}/compile_commands\\.json$"
  "\\.swp$"
  "~$")
# A build tree inside the source tree is build output whatever its name.
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_in_source)
if(binary_in_source AND NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" binary_root "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_root}/")
endif()

include(CPack)
