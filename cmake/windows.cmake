# The Windows x64 program baudlift.exe, cross-built by a second configure of
# this tree with cmake/mingw-w64-x86_64.cmake when the MinGW-w64 compiler is
# there, and the Windows package made of it (cmake/windows_zip.cmake).
find_program(BAUDLIFT_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT BAUDLIFT_MINGW_CXX)
  message(STATUS "Windows program not built: needs x86_64-w64-mingw32-g++")
  return()
endif()

include(ExternalProject)
set(BAUDLIFT_WIN32_DIR ${CMAKE_BINARY_DIR}/win32)
set(BAUDLIFT_WIN32_EXE ${BAUDLIFT_WIN32_DIR}/baudlift.exe)
set(BAUDLIFT_WIN32_PLATFORM_TESTS ${BAUDLIFT_WIN32_DIR}/win32_platform_tests.exe)
set(BAUDLIFT_WIN32_FAULT_LOOP ${BAUDLIFT_WIN32_DIR}/win32_fault_loop.exe)
# Built on every build: the inner build knows best what changed.
ExternalProject_Add(baudlift_windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${BAUDLIFT_WIN32_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DBAUDLIFT_TESTS=${BAUDLIFT_TESTS}
    -DBAUDLIFT_DOS=OFF
    -DBAUDLIFT_WERROR=${BAUDLIFT_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${BAUDLIFT_WIN32_EXE} ${BAUDLIFT_WIN32_PLATFORM_TESTS} ${BAUDLIFT_WIN32_FAULT_LOOP}
  USES_TERMINAL_BUILD ON)

# The package, no two of its names equal without regard to case, since
# Windows keeps only one of them: the Windows program baudlift.exe at the
# top; the DOS program with its guides and the LICENSE they name in the
# folder DOS, and on the floppy images and in BAUDLIFT.LZH; the user's
# README and the licence as Windows text.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/base/version.h BAUDLIFT_WIN32_VERSION_LINE REGEX "VersionText\\[\\] = ")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" BAUDLIFT_WIN32_VERSION "${BAUDLIFT_WIN32_VERSION_LINE}")
set(BAUDLIFT_WIN64_ZIP ${CMAKE_BINARY_DIR}/baudlift-${BAUDLIFT_WIN32_VERSION}-win64.zip)

find_program(BAUDLIFT_ZIP zip)
if(NOT BAUDLIFT_ZIP)
  message(STATUS "Windows package not made: needs zip")
  return()
endif()
set(BAUDLIFT_WIN64_FILES "${BAUDLIFT_WIN32_EXE}")
set(BAUDLIFT_WIN64_DEPENDS baudlift_windows baudlift_guide)
foreach(guide ${BAUDLIFT_GUIDES})
  get_filename_component(name ${guide} NAME)
  list(APPEND BAUDLIFT_WIN64_FILES "${guide}=DOS/${name}")
endforeach()
if(TARGET baudlift_exe)
  list(APPEND BAUDLIFT_WIN64_FILES "${BAUDLIFT_EXE}=DOS/BAUDLIFT.EXE")
  list(APPEND BAUDLIFT_WIN64_DEPENDS baudlift_exe)
endif()
if(TARGET baudlift_disk_images)
  list(APPEND BAUDLIFT_WIN64_FILES ${BAUDLIFT_IMAGES})
  list(APPEND BAUDLIFT_WIN64_DEPENDS baudlift_disk_images)
endif()
if(TARGET baudlift_lzh)
  list(APPEND BAUDLIFT_WIN64_FILES ${BAUDLIFT_LZH})
  list(APPEND BAUDLIFT_WIN64_DEPENDS baudlift_lzh)
endif()
# The user's README, its list of disk images the README's table.
set(BAUDLIFT_WINDOWS_README ${CMAKE_BINARY_DIR}/README.windows.txt)
add_custom_command(OUTPUT ${BAUDLIFT_WINDOWS_README}
  COMMAND make_guide ascii ${CMAKE_SOURCE_DIR}/docs/README.windows.txt.in ${BAUDLIFT_GUIDE_SOURCES}
          ${BAUDLIFT_WINDOWS_README}
  DEPENDS make_guide ${CMAKE_SOURCE_DIR}/docs/README.windows.txt.in ${BAUDLIFT_GUIDE_SOURCES}
  COMMENT "Setting the Windows package's README.TXT"
  VERBATIM)
add_custom_target(baudlift_windows_readme DEPENDS ${BAUDLIFT_WINDOWS_README})
list(APPEND BAUDLIFT_WIN64_FILES "${BAUDLIFT_WINDOWS_README}=README.TXT")
list(APPEND BAUDLIFT_WIN64_DEPENDS baudlift_windows_readme)
set(BAUDLIFT_WIN64_TEXTS)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  list(APPEND BAUDLIFT_WIN64_TEXTS "${CMAKE_SOURCE_DIR}/LICENSE=LICENSE.TXT"
       "${CMAKE_SOURCE_DIR}/LICENSE=DOS/LICENSE")
endif()
string(REPLACE ";" "|" BAUDLIFT_WIN64_FILES_ARG "${BAUDLIFT_WIN64_FILES}")
string(REPLACE ";" "|" BAUDLIFT_WIN64_TEXTS_ARG "${BAUDLIFT_WIN64_TEXTS}")
# Made on every build, as its stamps follow SOURCE_DATE_EPOCH or the last
# commit; the script leaves the package alone when its bytes stay the same.
add_custom_target(baudlift_win64_zip ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTPUT=${BAUDLIFT_WIN64_ZIP}
          -DWORK=${CMAKE_BINARY_DIR}/win64-package -DZIP=${BAUDLIFT_ZIP}
          "-DFILES=${BAUDLIFT_WIN64_FILES_ARG}" "-DTEXTS=${BAUDLIFT_WIN64_TEXTS_ARG}"
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_zip.cmake
  BYPRODUCTS ${BAUDLIFT_WIN64_ZIP}
  COMMENT "Windows package baudlift-${BAUDLIFT_WIN32_VERSION}-win64.zip"
  VERBATIM)
add_dependencies(baudlift_win64_zip ${BAUDLIFT_WIN64_DEPENDS})
