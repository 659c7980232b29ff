# The Debian package of an installation (cpack -G DEB in the build folder). Its
# run-time dependencies are read off the installed programs by dpkg-shlibdeps; its
# maintainer is PV_MAINTAINER (the top-level CMakeLists.txt), as in the copyright
# file and the changelog under usr/share/doc/pionview (doc/).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pionview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and fitter for pion-production cross-sections")
set(CPACK_PACKAGE_DESCRIPTION
    "pionview draws double-differential pion-production cross-sections, the\nSanford-Wang model and its fit; pionfit gives the same analysis, fits with\nerrors and figures for papers on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
