# The user's guides for DOS, BAUDLIFT.TXT in English and BAUDLIFT.JPN in
# Japanese, set from docs/BAUDLIFT.TXT.in and docs/BAUDLIFT.JPN.in, the
# README's tables, CHANGELOG.md and LICENSE (tools/make_guide.cpp); and,
# with BAUDLIFT.EXE, the forms PC-98 users pass DOS programs around in: with
# mtools the four floppy images (tools/make_disk_images.sh), with lha
# BAUDLIFT.LZH (tools/make_lzh.sh).
add_executable(make_guide tools/make_guide.cpp)

set(BAUDLIFT_GUIDE_SOURCES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE)
set(BAUDLIFT_TXT ${CMAKE_BINARY_DIR}/BAUDLIFT.TXT)
add_custom_command(OUTPUT ${BAUDLIFT_TXT}
  COMMAND make_guide ascii ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.TXT.in ${BAUDLIFT_GUIDE_SOURCES} ${BAUDLIFT_TXT}
  DEPENDS make_guide ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.TXT.in ${BAUDLIFT_GUIDE_SOURCES}
  COMMENT "Setting the DOS guide BAUDLIFT.TXT"
  VERBATIM)
set(BAUDLIFT_JPN ${CMAKE_BINARY_DIR}/BAUDLIFT.JPN)
add_custom_command(OUTPUT ${BAUDLIFT_JPN}
  COMMAND make_guide shift_jis ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.JPN.in ${BAUDLIFT_GUIDE_SOURCES} ${BAUDLIFT_JPN}
  DEPENDS make_guide ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.JPN.in ${BAUDLIFT_GUIDE_SOURCES}
  COMMENT "Setting the Japanese DOS guide BAUDLIFT.JPN"
  VERBATIM)
set(BAUDLIFT_GUIDES ${BAUDLIFT_TXT} ${BAUDLIFT_JPN})
add_custom_target(baudlift_guide ALL DEPENDS ${BAUDLIFT_GUIDES})

if(NOT TARGET baudlift_exe)
  message(STATUS "Floppy images and BAUDLIFT.LZH not built: need BAUDLIFT.EXE")
  return()
endif()
set(BAUDLIFT_DOS_FILES ${BAUDLIFT_EXE} ${BAUDLIFT_GUIDES})

find_program(BAUDLIFT_MFORMAT mformat)
find_program(BAUDLIFT_MCOPY mcopy)
if(BAUDLIFT_MFORMAT AND BAUDLIFT_MCOPY)
  # The boot sector code, assembled by the DOS toolchain at the offset it
  # runs from: right after the BIOS parameter block.
  set(BAUDLIFT_BOOT_CODE)
  foreach(machine pc98 ibm)
    set(source ${CMAKE_SOURCE_DIR}/tools/boot/boot_${machine}.S)
    set(object ${BAUDLIFT_DOS_DIR}/boot_${machine}.o)
    set(code ${BAUDLIFT_DOS_DIR}/boot_${machine}.bin)
    add_custom_command(OUTPUT ${code}
      COMMAND ${BAUDLIFT_DOS_CLANG} -m16 -march=i386 -DBAUDLIFT_VERSION="${BAUDLIFT_VERSION}"
              -I${CMAKE_SOURCE_DIR}/tools/boot -c ${source} -o ${object}
      COMMAND ${BAUDLIFT_DOS_LD} -m elf_i386 --oformat binary -Ttext=0x3E -e _start -o ${code} ${object}
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/tools/boot/boot_message.inc
      COMMENT "Boot sector code for the ${machine} floppy"
      VERBATIM)
    list(APPEND BAUDLIFT_BOOT_CODE ${code})
  endforeach()
  list(GET BAUDLIFT_BOOT_CODE 0 BAUDLIFT_BOOT_PC98)
  list(GET BAUDLIFT_BOOT_CODE 1 BAUDLIFT_BOOT_IBM)
  add_executable(make_d88 tools/make_d88.cpp)

  # Run on every build, since the stamps follow SOURCE_DATE_EPOCH or the
  # last commit; the script leaves an image alone when its bytes stay the
  # same.
  set(BAUDLIFT_IMAGES ${CMAKE_BINARY_DIR}/BAUDLIFT.HDM ${CMAKE_BINARY_DIR}/BAUDLIFT.FDI
                      ${CMAKE_BINARY_DIR}/BAUDLIFT.D88 ${CMAKE_BINARY_DIR}/BAUDLIFT.IMG)
  add_custom_target(baudlift_disk_images ALL
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make_disk_images.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${BAUDLIFT_BOOT_CODE} $<TARGET_FILE:make_d88> ${BAUDLIFT_DOS_FILES}
    BYPRODUCTS ${BAUDLIFT_IMAGES}
    DEPENDS ${BAUDLIFT_DOS_FILES} ${BAUDLIFT_BOOT_CODE} ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/tools/make_disk_images.sh
    COMMENT "Floppy images BAUDLIFT.HDM, BAUDLIFT.FDI, BAUDLIFT.D88 and BAUDLIFT.IMG"
    VERBATIM)
  add_dependencies(baudlift_disk_images baudlift_exe baudlift_guide make_d88)
else()
  message(STATUS "Floppy images not built: need mtools")
endif()

find_program(BAUDLIFT_LHA lha)
if(BAUDLIFT_LHA)
  set(BAUDLIFT_LZH ${CMAKE_BINARY_DIR}/BAUDLIFT.LZH)
  add_custom_target(baudlift_lzh ALL
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make_lzh.sh ${CMAKE_SOURCE_DIR} ${BAUDLIFT_LZH} ${BAUDLIFT_DOS_FILES}
    BYPRODUCTS ${BAUDLIFT_LZH}
    DEPENDS ${BAUDLIFT_DOS_FILES} ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/tools/make_lzh.sh
    COMMENT "Archive BAUDLIFT.LZH"
    VERBATIM)
  add_dependencies(baudlift_lzh baudlift_exe baudlift_guide)
else()
  message(STATUS "BAUDLIFT.LZH not built: needs lha (jlha-utils)")
endif()
