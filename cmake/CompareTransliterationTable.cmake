# Fails when the transliteration table made from the data files (MADE) is not
# the one kept with the sources (KEPT).
#
#   cmake -DMADE=made.inc -DKEPT=kept.inc -P CompareTransliterationTable.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MADE} ${KEPT} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${KEPT} is not the table the data files give (${MADE}): "
                      "make it again with the transliteration_table target and commit it")
endif()
message(STATUS "The transliteration table is the one the data files give")
