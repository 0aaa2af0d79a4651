# BAUDLIFT.EXE: the core and the DOS platform layer compiled as 16-bit
# real-mode code by clang, linked flat at 0100h by GNU ld, and given its MZ
# header by make_mz. Skipped with a notice where the tools are missing.
find_program(BAUDLIFT_DOS_CLANG NAMES clang++ clang++-14)
find_program(BAUDLIFT_DOS_LD NAMES ld.bfd ld)
find_program(BAUDLIFT_DOS_OBJCOPY NAMES objcopy)
if(NOT BAUDLIFT_DOS_CLANG OR NOT BAUDLIFT_DOS_LD OR NOT BAUDLIFT_DOS_OBJCOPY)
  message(STATUS "BAUDLIFT.EXE not built: needs clang++, GNU ld and objcopy")
  return()
endif()

# The one definition of how DOS code is compiled, also used by the check
# that the core builds freestanding (tests/emulators/CMakeLists.txt).
set(BAUDLIFT_DOS_FLAGS
  -std=c++20 -m16 -march=i386 -Oz -mregparm=3 -ffunction-sections -fdata-sections -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics -nostdlib
  ${BAUDLIFT_WARNINGS} -I${CMAKE_SOURCE_DIR}/src)
set(BAUDLIFT_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
file(MAKE_DIRECTORY ${BAUDLIFT_DOS_DIR})

baudlift_folder_sources(BAUDLIFT_DOS_PLATFORM_SOURCES platform/common platform/dos)
baudlift_cross_objects(BAUDLIFT_DOS_OBJECTS DOS "${BAUDLIFT_DOS_CLANG}" "${BAUDLIFT_DOS_DIR}"
  FLAGS ${BAUDLIFT_DOS_FLAGS}
  SOURCES ${BAUDLIFT_CORE_SOURCES} ${BAUDLIFT_DOS_PLATFORM_SOURCES})

add_executable(make_mz tools/make_mz.cpp)

set(BAUDLIFT_EXE ${CMAKE_BINARY_DIR}/BAUDLIFT.EXE)
# Linked as ELF first: the linker drops unused sections (the host programs'
# probe, for one) only when it writes ELF, not when it writes a flat binary.
add_custom_command(OUTPUT ${BAUDLIFT_EXE}
  COMMAND ${BAUDLIFT_DOS_LD} -m elf_i386 --gc-sections --no-warn-rwx-segments
          -T ${CMAKE_SOURCE_DIR}/src/platform/dos/link.ld
          -Map ${BAUDLIFT_DOS_DIR}/baudlift.map -o ${BAUDLIFT_DOS_DIR}/baudlift.elf
          ${BAUDLIFT_DOS_OBJECTS}
  COMMAND ${BAUDLIFT_DOS_OBJCOPY} -O binary ${BAUDLIFT_DOS_DIR}/baudlift.elf ${BAUDLIFT_DOS_DIR}/baudlift.bin
  COMMAND make_mz ${BAUDLIFT_DOS_DIR}/baudlift.bin ${BAUDLIFT_EXE}
  DEPENDS ${BAUDLIFT_DOS_OBJECTS} ${CMAKE_SOURCE_DIR}/src/platform/dos/link.ld make_mz
  COMMENT "DOS: linking BAUDLIFT.EXE"
  VERBATIM)
add_custom_target(baudlift_exe ALL DEPENDS ${BAUDLIFT_EXE})
