# The Debian packages of an installation (cpack -G DEB in the build folder): pionview
# (the programs, their files and the sample) and python3-pionfit (the Python module,
# python/), one per install component. Their run-time dependencies are read off the
# installed programs and module by dpkg-shlibdeps; the module's package also needs the
# interpreter it was built for and NumPy. Their maintainer is PV_MAINTAINER (the
# top-level CMakeLists.txt), as in the copyright files and the changelogs under
# usr/share/doc/<package> (doc/).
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
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL pionview python)
set(CPACK_DEBIAN_PIONVIEW_PACKAGE_NAME pionview)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pionfit)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Each package's description follows the summary line both share.
set(CPACK_COMPONENT_PIONVIEW_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "The Python module pionfit: data folders, the Sanford-Wang model, chi-squares,\nyields and fits of pionview's analysis with NumPy arrays, the same numbers as\nthe pionfit program.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${PV_PYTHON_VERSION}), python3 (<< ${PV_PYTHON_NEXT}), python3-numpy")
include(CPack)
