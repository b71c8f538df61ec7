# The manual page, man/jotbox.1 in the build tree, with its version and date
# filled in; every installation and package carries it.
include_guard(GLOBAL)

# The manual page names the version and the date it was released, the date
# of its entry "## [X.Y.Z] - YYYY-MM-DD" in CHANGELOG.md.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
  REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT release_heading MATCHES "([0-9-]+)$")
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" "
                      "for the project's version: the manual page takes its date from it")
endif()
set(JOTBOX_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
configure_file(${PROJECT_SOURCE_DIR}/man/jotbox.1.in ${PROJECT_BINARY_DIR}/man/jotbox.1 @ONLY)
