# The table of nearest forms for characters code page 437 lacks, made at build
# time from the C library's transliteration data (the locales package) and
# Unicode's character data (the unicode-data package). The program itself
# reads neither.
set(JOTBOX_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH "Unicode's UnicodeData.txt")
set(JOTBOX_GRAPHEME_BREAK /usr/share/unicode/auxiliary/GraphemeBreakProperty.txt
    CACHE FILEPATH "Unicode's GraphemeBreakProperty.txt")
set(JOTBOX_TRANSLIT_DIR /usr/share/i18n/locales CACHE PATH "The folder of the C library's translit_* files")

foreach(source ${JOTBOX_UNICODE_DATA} ${JOTBOX_GRAPHEME_BREAK} ${JOTBOX_TRANSLIT_DIR}/translit_combining
               ${JOTBOX_TRANSLIT_DIR}/translit_neutral)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing: the transliteration table is made from it. "
                        "Install the unicode-data and locales packages (scripts/install-deps does).")
  endif()
endforeach()
file(GLOB JOTBOX_TRANSLIT_FILES ${JOTBOX_TRANSLIT_DIR}/translit_*)

add_executable(jotbox_make_transliteration_table tools/make_transliteration_table.cpp src/console/text/cp437.cpp)
# A build tool: the language and the warnings, never the sanitizers.
target_compile_features(jotbox_make_transliteration_table PRIVATE cxx_std_20)
target_compile_options(jotbox_make_transliteration_table PRIVATE -Wall -Wextra $<$<BOOL:${JOTBOX_WERROR}>:-Werror>)
target_include_directories(jotbox_make_transliteration_table PRIVATE ${PROJECT_BINARY_DIR}/include/core)

set(JOTBOX_TRANSLITERATION_TABLE ${PROJECT_BINARY_DIR}/generated/console/transliteration_table.inc)
add_custom_command(
  OUTPUT ${JOTBOX_TRANSLITERATION_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/console
  COMMAND jotbox_make_transliteration_table ${JOTBOX_UNICODE_DATA} ${JOTBOX_GRAPHEME_BREAK} ${JOTBOX_TRANSLIT_DIR}
          ${JOTBOX_TRANSLITERATION_TABLE}
  DEPENDS jotbox_make_transliteration_table ${JOTBOX_UNICODE_DATA} ${JOTBOX_GRAPHEME_BREAK} ${JOTBOX_TRANSLIT_FILES}
  COMMENT "Making the transliteration table"
  VERBATIM)
