# Read by cpack for each package it makes: the .tar.gz holds bin/, share/ at its top, to be
# unpacked under any prefix (the program finds its texts in ../share/tavorn beside it); the .deb
# installs under the prefix the tree was configured with.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
