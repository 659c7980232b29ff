# Runs pionfit import on the published tables at build time, its warnings and
# notes into a log (IMPORT.txt lists them too); the build fails with the log when
# the import fails. The build tree's font goes beside the data, as in the sample,
# so that the viewer started there has it. Variables: PIONFIT, OUT, PROBMAP,
# TABLES (file names separated by commas), LOG, FONT, STAMP (touched at the end).
string(REPLACE "," ";" TABLES "${TABLES}")
execute_process(
  COMMAND ${PIONFIT} import --force --out ${OUT} --probmap ${PROBMAP} ${TABLES}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE summary
  ERROR_FILE ${LOG})
if(NOT status EQUAL 0)
  file(READ ${LOG} log)
  message(FATAL_ERROR "pionfit import failed (status ${status}):\n${log}")
endif()
file(COPY_FILE ${FONT} ${OUT}/font.dat)
string(STRIP "${summary}" summary)
file(TOUCH ${STAMP})
message(STATUS "published-ta: ${summary} (warnings in ${LOG})")
