# What `cmake --install` puts where, and the packages CPack makes of it:
# `cpack -G DEB` (dependencies from dpkg-shlibdeps) and `cpack -G TGZ`.
include(GNUInstallDirs)

set(BAUDLIFT_MAINTAINER "the BAUDLIFT authors <baudlift@users.noreply.invalid>"
    CACHE STRING "The Maintainer field of the Debian package and the changelog's signature")

# The host program as Debian builds its programs: fortified calls, a strong
# stack protector, a position-independent executable with read-only
# relocations bound at start; no build folder's path left in its debug
# information (which the build id covers) or its macros, so that any folder
# gives the same bytes. The coverage build's paths stay whole.
list(TRANSFORM BAUDLIFT_CORE_FOLDERS PREPEND baudlift_ OUTPUT_VARIABLE BAUDLIFT_CORE_LIBRARIES)
foreach(target baudlift ${BAUDLIFT_CORE_LIBRARIES} baudlift_fat baudlift_platform_posix
               ${BAUDLIFT_HOST_PLATFORM})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  foreach(folder ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    target_compile_options(${target} PRIVATE -fdebug-prefix-map=${folder}=. -fmacro-prefix-map=${folder}=.)
  endforeach()
endforeach()
target_link_options(baudlift PRIVATE -Wl,-z,relro,-z,now)

# The Debian changelog and copyright from CHANGELOG.md and LICENSE, both
# files of the package's documentation folder.
set(BAUDLIFT_DEB_DOCS ${CMAKE_BINARY_DIR}/debian-docs)
add_custom_command(OUTPUT ${BAUDLIFT_DEB_DOCS}/changelog.gz ${BAUDLIFT_DEB_DOCS}/copyright
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make_debian_docs.sh ${CMAKE_SOURCE_DIR} ${BAUDLIFT_VERSION}
          ${BAUDLIFT_MAINTAINER} ${BAUDLIFT_DEB_DOCS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_debian_docs.sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Debian changelog and copyright"
  VERBATIM)
add_custom_target(baudlift_debian_docs ALL DEPENDS ${BAUDLIFT_DEB_DOCS}/changelog.gz)

# Folders made by the install get the usual mode, not one from the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS baudlift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The man page names the install folders, so it is set at install time,
# when the prefix is known (also a prefix given to `cmake --install`).
install(CODE "
  set(BAUDLIFT_MAN_TEMPLATE \"${CMAKE_SOURCE_DIR}/docs/baudlift.1.in\")
  set(BAUDLIFT_MAN_WORK \"${CMAKE_BINARY_DIR}/man\")
  set(BAUDLIFT_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(BAUDLIFT_DATADIR \"${CMAKE_INSTALL_DATADIR}/baudlift\")
  set(BAUDLIFT_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(BAUDLIFT_VERSION \"${BAUDLIFT_VERSION}\")")
install(SCRIPT cmake/install_man_page.cmake)
install(FILES docs/README.user.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)
install(FILES ${BAUDLIFT_DEB_DOCS}/changelog.gz ${BAUDLIFT_DEB_DOCS}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${BAUDLIFT_GUIDES} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# BAUDLIFT.EXE and what carries it to a PC-98. A package without them would
# be a package of another content under the same version: CPack refuses.
set(BAUDLIFT_PACKAGE_MISSING)
if(TARGET baudlift_exe)
  install(FILES ${BAUDLIFT_EXE} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
else()
  list(APPEND BAUDLIFT_PACKAGE_MISSING "BAUDLIFT.EXE (needs clang++ and GNU ld)")
endif()
if(TARGET baudlift_disk_images)
  install(FILES ${BAUDLIFT_IMAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
else()
  list(APPEND BAUDLIFT_PACKAGE_MISSING "the floppy images (need BAUDLIFT.EXE and mtools)")
endif()
if(TARGET baudlift_lzh)
  install(FILES ${BAUDLIFT_LZH} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
else()
  list(APPEND BAUDLIFT_PACKAGE_MISSING "BAUDLIFT.LZH (needs BAUDLIFT.EXE and lha from jlha-utils)")
endif()
if(TARGET baudlift_web)
  install(FILES ${BAUDLIFT_WEB_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift/web)
  install(FILES ${BAUDLIFT_WEB_SINGLE_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/baudlift)
else()
  list(APPEND BAUDLIFT_PACKAGE_MISSING "the browser page (needs clang++ and wasm-ld from lld)")
endif()

# Read by cpack itself: the refusal, the packages' time stamps (the last
# commit's date unless SOURCE_DATE_EPOCH is set) and the tarball's prefix.
list(JOIN BAUDLIFT_PACKAGE_MISSING "; " BAUDLIFT_PACKAGE_MISSING)
configure_file(cmake/cpack_project.cmake.in ${CMAKE_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME baudlift)
set(CPACK_PACKAGE_VERSION ${BAUDLIFT_VERSION})
set(CPACK_PACKAGE_VENDOR "the BAUDLIFT authors")
set(CPACK_PACKAGE_CONTACT "${BAUDLIFT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patch the PC-98 Windows 3.x serial driver COMM.DRV for 38400 bps")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "BAUDLIFT patches the MS-Windows 3.x serial driver COMM.DRV of NEC PC-98\n"
  "machines on disk so that it accepts 38400 bps, and undoes that patch\n"
  "again. The package holds the host program baudlift, which works on a\n"
  "COMM.DRV copied out of a PC-98 disk or disk image, and BAUDLIFT.EXE for\n"
  "PC-98 DOS with its guides, also in an LZH archive and on floppy images\n"
  "for emulators, Gotek drives and real machines.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BAUDLIFT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS mtools)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
