# The cross build for Windows (cmake/mingw-w64-x86_64.cmake): the Windows
# program baudlift.exe from the same core, and the test programs that run
# its layer under wine.
baudlift_folder_library(baudlift_platform_win32 platform/win32)
foreach(library baudlift_platform_win32 ${BAUDLIFT_HOST_PLATFORM})
  target_compile_options(${library} PRIVATE -municode)
endforeach()

# Its version information and manifest (long paths, the Windows versions it
# is made for), compiled by windres.
enable_language(RC)
string(REPLACE "." "," BAUDLIFT_RC_VERSION "${BAUDLIFT_VERSION},0,0")
set(BAUDLIFT_MANIFEST ${CMAKE_BINARY_DIR}/baudlift.manifest)
configure_file(src/platform/win32/baudlift.manifest.in ${BAUDLIFT_MANIFEST} @ONLY)
configure_file(src/platform/win32/baudlift.rc.in ${CMAKE_BINARY_DIR}/baudlift.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/baudlift.rc PROPERTIES OBJECT_DEPENDS ${BAUDLIFT_MANIFEST})

add_executable(baudlift_win32 src/platform/win32/main.cpp ${CMAKE_BINARY_DIR}/baudlift.rc)
set_target_properties(baudlift_win32 PROPERTIES OUTPUT_NAME baudlift)
target_compile_options(baudlift_win32 PRIVATE -municode)
target_link_options(baudlift_win32 PRIVATE -municode)
target_link_libraries(baudlift_win32 PRIVATE baudlift_platform_win32 ${BAUDLIFT_HOST_PLATFORM}
                      baudlift_core baudlift_fat)

if(NOT BAUDLIFT_TESTS)
  return()
endif()

# The Windows layer's test programs (tests/platform/win32), with the
# helpers they share with the other suites (tests/support).
add_subdirectory(tests/support)
add_subdirectory(tests/platform/win32)
