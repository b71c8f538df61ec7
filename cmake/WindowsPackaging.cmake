# The Windows release zip (cpack -G ZIP in the build directory):
# jotbox.exe, the README, the licence and the manual as plain text, in one
# folder. The program links only Windows' own DLLs (the toolchain links the
# rest in), which the package test checks.
include_guard(GLOBAL)
include(ManualPage)

# The manual page laid out as UTF-8 text, without the overstriking of bold and
# underlined words that a terminal's pager reads (groff, in groff-base);
# without groff the program builds all the same, and the zip lacks it.
find_program(JOTBOX_GROFF groff)
if(JOTBOX_GROFF)
  set(JOTBOX_MANUAL_TEXT ${PROJECT_BINARY_DIR}/man/jotbox.txt)
  add_custom_command(
    OUTPUT ${JOTBOX_MANUAL_TEXT}
    COMMAND ${JOTBOX_GROFF} -man -Tutf8 -P-c -P-b -P-u ${PROJECT_BINARY_DIR}/man/jotbox.1 > ${JOTBOX_MANUAL_TEXT}
    DEPENDS ${PROJECT_BINARY_DIR}/man/jotbox.1
    COMMENT "Laying out the manual as text")
  add_custom_target(jotbox_manual_text ALL DEPENDS ${JOTBOX_MANUAL_TEXT})
  install(FILES ${JOTBOX_MANUAL_TEXT} DESTINATION . COMPONENT jotbox)
else()
  message(WARNING "groff is missing: the release zip will lack the manual (install groff-base)")
endif()

install(TARGETS jotbox RUNTIME DESTINATION . COMPONENT jotbox)
install(FILES README.md LICENSE DESTINATION . COMPONENT jotbox)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
include(CPack)
