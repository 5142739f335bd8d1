# Read by cpack for each package it makes: the .tar.gz holds bin/, share/ at its top, to be
# unpacked under any prefix (the program finds its texts in ../share/tavorn beside it); the .deb
# installs under the prefix the tree was configured with.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
# A .deb carries a program that loads the system's SQLite and terminfo, so that the system's
# security updates reach it, and says who maintains it.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_TAVORN_STATIC)
    message(FATAL_ERROR "the program is static: configure the .deb's tree with -DTAVORN_STATIC=OFF")
  endif()
  if(CPACK_PACKAGE_CONTACT STREQUAL "")
    message(FATAL_ERROR "no maintainer: configure with -DTAVORN_MAINTAINER=\"Name <address>\"")
  endif()
endif()
