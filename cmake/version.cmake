# The version of both programs, taken from project(VERSION ...) and nowhere else,
# as a generated header (pvversion) that any folder may include.
#
# Also the places of the installed shared files (font.dat, the sample) and of the
# helper programs that the programs run (pionfit-plot) relative to the installed
# programs, so that an installed or unpacked tree finds its own files wherever it
# was put.
set(PV_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/pionview)
file(RELATIVE_PATH PV_SHARE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${CMAKE_INSTALL_DATADIR}/pionview)
file(RELATIVE_PATH PV_HELPERS_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${PV_HELPER_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pvversion.h.in ${CMAKE_BINARY_DIR}/generated/pvversion.h @ONLY)
add_library(pvversion INTERFACE)
target_include_directories(pvversion INTERFACE ${CMAKE_BINARY_DIR}/generated)
