# The cross build for Windows (cmake/mingw-w64-x86_64.cmake): the Windows
# program baudlift.exe from the same core, and the test programs that run
# its layer under wine.
set(BAUDLIFT_WIN32_SOURCES
  src/platform/dos_stamp.cpp
  src/platform/file_store.cpp
  src/platform/folder_store_win32.cpp
  src/platform/host_options.cpp
  src/platform/host_start.cpp
  src/platform/host_start_win32.cpp
  src/platform/image_file_win32.cpp
  src/platform/image_store.cpp
  src/platform/platform_win32.cpp
  src/platform/win32_errors.cpp
)
list(TRANSFORM BAUDLIFT_WIN32_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

add_executable(baudlift_win32 src/platform/main_win32.cpp ${BAUDLIFT_WIN32_SOURCES})
set_target_properties(baudlift_win32 PROPERTIES OUTPUT_NAME baudlift)
target_compile_options(baudlift_win32 PRIVATE ${BAUDLIFT_WARNINGS} -municode)
target_link_options(baudlift_win32 PRIVATE -municode)
target_link_libraries(baudlift_win32 PRIVATE baudlift_core baudlift_fat)

if(NOT BAUDLIFT_TESTS)
  return()
endif()

# The layer's own tables, and whole runs with any of its calls failing,
# each against the real layer through its call table.
foreach(program win32_platform_tests win32_fault_loop)
  add_executable(${program} tests/win32/${program}.cpp tests/win32/win32_check.cpp
                 tests/fixture_builder.cpp tests/judge.cpp ${BAUDLIFT_WIN32_SOURCES})
  target_include_directories(${program} PRIVATE tests tests/win32)
  # -Wrestrict misreads the string library's own copies at -O2.
  target_compile_options(${program} PRIVATE ${BAUDLIFT_WARNINGS} -Wno-restrict -municode)
  target_link_options(${program} PRIVATE -municode)
  target_link_libraries(${program} PRIVATE baudlift_core baudlift_fat)
endforeach()
