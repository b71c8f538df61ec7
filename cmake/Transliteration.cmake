# The table of nearest forms for characters code page 437 lacks is kept with
# the sources (src/console/text/transliteration_table.inc): every build uses it
# as it is, and needs neither the data it was made from nor a way to run a
# program made for the target.
#
# On request it is made again from the C library's transliteration data (the
# locales package) and Unicode's character data (the unicode-data package):
#   transliteration_table         writes the table over the one in the sources
#   check_transliteration_table   fails when the table made differs from it
set(JOTBOX_TRANSLITERATION_TABLE ${PROJECT_SOURCE_DIR}/src/console/text/transliteration_table.inc)

set(JOTBOX_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH "Unicode's UnicodeData.txt")
set(JOTBOX_GRAPHEME_BREAK /usr/share/unicode/auxiliary/GraphemeBreakProperty.txt
    CACHE FILEPATH "Unicode's GraphemeBreakProperty.txt")
set(JOTBOX_TRANSLIT_DIR /usr/share/i18n/locales CACHE PATH "The folder of the C library's translit_* files")

add_executable(jotbox_make_transliteration_table EXCLUDE_FROM_ALL tools/make_transliteration_table.cpp
                                                                  src/console/text/cp437.cpp)
# A build tool: the language and the warnings, never the sanitizers.
target_compile_features(jotbox_make_transliteration_table PRIVATE cxx_std_20)
target_compile_options(jotbox_make_transliteration_table PRIVATE -Wall -Wextra $<$<BOOL:${JOTBOX_WERROR}>:-Werror>)
target_include_directories(jotbox_make_transliteration_table PRIVATE ${PROJECT_BINARY_DIR}/include/core)

# A data file that is missing is the generator's to name (with the package
# that has it), not make's.
set(made_table ${PROJECT_BINARY_DIR}/transliteration/transliteration_table.inc)
file(GLOB data_files ${JOTBOX_TRANSLIT_DIR}/translit_*)
foreach(data_file IN ITEMS ${JOTBOX_UNICODE_DATA} ${JOTBOX_GRAPHEME_BREAK})
  if(EXISTS ${data_file})
    list(APPEND data_files ${data_file})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${made_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/transliteration
  COMMAND jotbox_make_transliteration_table ${JOTBOX_UNICODE_DATA} ${JOTBOX_GRAPHEME_BREAK} ${JOTBOX_TRANSLIT_DIR}
          ${made_table}
  DEPENDS jotbox_make_transliteration_table ${data_files}
  COMMENT "Making the transliteration table from the data files"
  VERBATIM)
add_custom_target(transliteration_table
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${made_table} ${JOTBOX_TRANSLITERATION_TABLE}
  DEPENDS ${made_table}
  COMMENT "Writing ${JOTBOX_TRANSLITERATION_TABLE}"
  VERBATIM)
add_custom_target(check_transliteration_table
  COMMAND ${CMAKE_COMMAND} -DMADE=${made_table} -DKEPT=${JOTBOX_TRANSLITERATION_TABLE}
          -P ${PROJECT_SOURCE_DIR}/cmake/CompareTransliterationTable.cmake
  DEPENDS ${made_table}
  VERBATIM)
