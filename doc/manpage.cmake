# Makes one manual page: the hand-written template with the reference sections that
# the program prints from its own command line (--manpage: SYNOPSIS, then OPTIONS and,
# for a program with commands, COMMANDS) put in place of @SYNOPSIS@ and @OPTIONS@, and
# the version in place of @PROJECT_VERSION@; then the page gzipped as Debian installs
# manual pages (gzip -9n: no name or time stamp, the same bytes on every build).
#
#   cmake -DPROGRAM=prog -DTEMPLATE=prog.1.in -DOUTPUT=prog.1 -DPROJECT_VERSION=x.y.z
#         -P manpage.cmake                                   (writes prog.1 and prog.1.gz)
execute_process(COMMAND ${PROGRAM} --manpage OUTPUT_VARIABLE sections RESULT_VARIABLE status)
string(FIND "${sections}" "\n.SH OPTIONS\n" split)
if(NOT status EQUAL 0 OR split EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} --manpage ended with ${status} and printed:\n${sections}")
endif()
math(EXPR rest "${split} + 1")
string(SUBSTRING "${sections}" 0 ${rest} SYNOPSIS)
string(SUBSTRING "${sections}" ${rest} -1 OPTIONS)
string(STRIP "${SYNOPSIS}" SYNOPSIS)
string(STRIP "${OPTIONS}" OPTIONS)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
execute_process(COMMAND gzip -9n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed")
endif()
