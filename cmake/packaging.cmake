# What `cmake --install` puts where, and the packages CPack makes of it:
# `cpack -G DEB` (dependencies from dpkg-shlibdeps) and `cpack -G TGZ`.
include(GNUInstallDirs)

file(STRINGS ${CMAKE_SOURCE_DIR}/src/app/version.h BAUDLIFT_VERSION_LINE REGEX "VersionText\\[\\] = ")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" BAUDLIFT_VERSION "${BAUDLIFT_VERSION_LINE}")

install(TARGETS baudlift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/baudlift.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${BAUDLIFT_TXT} DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET baudlift_exe)
  install(FILES ${BAUDLIFT_EXE} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
endif()
if(TARGET baudlift_disk_images)
  install(FILES ${BAUDLIFT_IMAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME baudlift)
set(CPACK_PACKAGE_VERSION ${BAUDLIFT_VERSION})
set(CPACK_PACKAGE_VENDOR "BAUDLIFT developers")
set(CPACK_PACKAGE_CONTACT "BAUDLIFT developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patch the PC-98 Windows 3.x serial driver COMM.DRV for 38400 bps")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "BAUDLIFT patches the MS-Windows 3.x serial driver COMM.DRV of NEC PC-98\n"
  "machines on disk so that it accepts 38400 bps, and undoes that patch\n"
  "again. The package holds the host program baudlift, which works on a\n"
  "COMM.DRV copied out of a PC-98 disk or disk image, and BAUDLIFT.EXE for\n"
  "PC-98 DOS with its guide, also on floppy images for emulators, Gotek\n"
  "drives and real machines.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS mtools)
include(CPack)
