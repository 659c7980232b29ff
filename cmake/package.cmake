# The Debian package of an installation (cpack -G DEB in the build folder). Its
# run-time dependencies are read off the installed programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pionview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pionview project authors <pionview@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and fitter for pion-production cross-sections")
set(CPACK_PACKAGE_DESCRIPTION
    "pionview draws pion-production cross-sections, the Sanford-Wang model and its fit;\n pionfit gives the same analysis on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
