# BAUDLIFT.TXT, the user's guide for DOS, set from docs/BAUDLIFT.TXT.in and
# the README's tables; and, with BAUDLIFT.EXE and mtools, the three floppy
# images that carry both (see tools/make_disk_images.sh).
add_executable(make_guide tools/make_guide.cpp)
target_compile_options(make_guide PRIVATE ${BAUDLIFT_WARNINGS})

set(BAUDLIFT_TXT ${CMAKE_BINARY_DIR}/BAUDLIFT.TXT)
add_custom_command(OUTPUT ${BAUDLIFT_TXT}
  COMMAND make_guide ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.TXT.in ${CMAKE_SOURCE_DIR}/README.md ${BAUDLIFT_TXT}
  DEPENDS make_guide ${CMAKE_SOURCE_DIR}/docs/BAUDLIFT.TXT.in ${CMAKE_SOURCE_DIR}/README.md
  COMMENT "Setting the DOS guide BAUDLIFT.TXT"
  VERBATIM)
add_custom_target(baudlift_guide ALL DEPENDS ${BAUDLIFT_TXT})

find_program(BAUDLIFT_MFORMAT mformat)
find_program(BAUDLIFT_MCOPY mcopy)
if(NOT TARGET baudlift_exe OR NOT BAUDLIFT_MFORMAT OR NOT BAUDLIFT_MCOPY)
  message(STATUS "Floppy images not built: need BAUDLIFT.EXE and mtools")
  return()
endif()

# Run on every build, since the stamps follow SOURCE_DATE_EPOCH or the last
# commit; the script leaves an image alone when its bytes stay the same.
set(BAUDLIFT_IMAGES ${CMAKE_BINARY_DIR}/BAUDLIFT.HDM ${CMAKE_BINARY_DIR}/BAUDLIFT.FDI
                    ${CMAKE_BINARY_DIR}/BAUDLIFT.IMG)
add_custom_target(baudlift_disk_images ALL
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make_disk_images.sh ${CMAKE_SOURCE_DIR} ${BAUDLIFT_EXE} ${BAUDLIFT_TXT}
          ${CMAKE_BINARY_DIR}
  BYPRODUCTS ${BAUDLIFT_IMAGES}
  DEPENDS ${BAUDLIFT_EXE} ${BAUDLIFT_TXT} ${CMAKE_SOURCE_DIR}/tools/make_disk_images.sh
  COMMENT "Floppy images BAUDLIFT.HDM, BAUDLIFT.FDI and BAUDLIFT.IMG"
  VERBATIM)
add_dependencies(baudlift_disk_images baudlift_exe baudlift_guide)
