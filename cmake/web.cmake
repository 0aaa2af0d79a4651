# The browser page in build/web/: the core, the FAT layer, the stores and
# the page's platform (src/platform/web) compiled by clang for wasm32 and linked
# by wasm-ld into baudlift.wasm (made smaller by binaryen's wasm-opt when it
# is there), beside the page's own files from web/; and the same page in one
# file, build/baudlift.html, for opening from disk. Skipped with a notice
# where the tools are missing.
find_program(BAUDLIFT_WASM_CLANG NAMES clang++ clang++-14)
find_program(BAUDLIFT_WASM_LD NAMES wasm-ld wasm-ld-14)
find_program(BAUDLIFT_WASM_OPT NAMES wasm-opt)
if(NOT BAUDLIFT_WASM_CLANG OR NOT BAUDLIFT_WASM_LD OR NOT EXISTS ${CMAKE_SOURCE_DIR}/web/index.html)
  message(STATUS "The browser page not built: needs clang++ and wasm-ld (Debian's lld)")
  return()
endif()

set(BAUDLIFT_WEB_FLAGS
  --target=wasm32 -std=c++20 -Oz -mbulk-memory -ffunction-sections -fdata-sections -ffreestanding
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdlib ${BAUDLIFT_WARNINGS}
  -I${CMAKE_SOURCE_DIR}/src)
# The size the page's module may reach, raw and gzipped: checked by a test
# of its own and printed by tools/bench_web.sh. (The disk formats beyond
# HDI, NHD, FDI and D88 took it past 32 and 16 KiB; the checks of the whole
# volume, the sector cache, the logical drives and the names shown as text
# add about 4.5 KB, 2 KB gzipped; folders at any depth with . and .., whole
# candidate lists and a sector cache that grows a quarter KB more; the new
# entry left to the rename pair's flush, the cache's index of sectors and
# the folder's names in a hash table another 0.9 KB, 0.4 KB gzipped; the
# refusal phrases of the FAT layer and the image store in Japanese as well
# as English about 1.5 KB, 0.8 KB gzipped.)
set(BAUDLIFT_WEB_MAX_BYTES 44032)
set(BAUDLIFT_WEB_MAX_GZIP_BYTES 22016)
set(BAUDLIFT_WEB_WORK ${CMAKE_BINARY_DIR}/web-objects)
set(BAUDLIFT_WEB_DIR ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${BAUDLIFT_WEB_WORK} ${BAUDLIFT_WEB_DIR})

baudlift_folder_sources(BAUDLIFT_WEB_PLATFORM_SOURCES platform/common platform/stores platform/web)
baudlift_cross_objects(BAUDLIFT_WEB_OBJECTS wasm32 "${BAUDLIFT_WASM_CLANG}" "${BAUDLIFT_WEB_WORK}"
  FLAGS ${BAUDLIFT_WEB_FLAGS}
  SOURCES ${BAUDLIFT_CORE_SOURCES} ${BAUDLIFT_FAT_SOURCES} ${BAUDLIFT_WEB_PLATFORM_SOURCES})

set(BAUDLIFT_WASM ${BAUDLIFT_WEB_DIR}/baudlift.wasm)
set(BAUDLIFT_WASM_LINKED ${BAUDLIFT_WEB_WORK}/baudlift.wasm)
set(BAUDLIFT_WASM_STEPS
  COMMAND ${BAUDLIFT_WASM_LD} --no-entry --gc-sections --strip-all -o ${BAUDLIFT_WASM_LINKED}
          ${BAUDLIFT_WEB_OBJECTS})
if(BAUDLIFT_WASM_OPT)
  list(APPEND BAUDLIFT_WASM_STEPS
    COMMAND ${BAUDLIFT_WASM_OPT} -Oz --enable-bulk-memory ${BAUDLIFT_WASM_LINKED} -o ${BAUDLIFT_WASM})
else()
  list(APPEND BAUDLIFT_WASM_STEPS
    COMMAND ${CMAKE_COMMAND} -E copy ${BAUDLIFT_WASM_LINKED} ${BAUDLIFT_WASM})
endif()
add_custom_command(OUTPUT ${BAUDLIFT_WASM}
  ${BAUDLIFT_WASM_STEPS}
  DEPENDS ${BAUDLIFT_WEB_OBJECTS}
  COMMENT "wasm32: linking baudlift.wasm"
  VERBATIM)

set(BAUDLIFT_WEB_PAGE_FILES index.html style.css page.js engine.js worker.js screen.js texts.js zip.js)
set(BAUDLIFT_WEB_FILES ${BAUDLIFT_WASM})
foreach(name ${BAUDLIFT_WEB_PAGE_FILES})
  add_custom_command(OUTPUT ${BAUDLIFT_WEB_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${name} ${BAUDLIFT_WEB_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${name}
    VERBATIM)
  list(APPEND BAUDLIFT_WEB_FILES ${BAUDLIFT_WEB_DIR}/${name})
endforeach()
set(BAUDLIFT_WEB_SINGLE_PAGE ${CMAKE_BINARY_DIR}/baudlift.html)
list(TRANSFORM BAUDLIFT_WEB_PAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE BAUDLIFT_WEB_SOURCES)
add_custom_command(OUTPUT ${BAUDLIFT_WEB_SINGLE_PAGE}
  COMMAND ${CMAKE_COMMAND} -DWEB=${CMAKE_SOURCE_DIR}/web -DMODULE=${BAUDLIFT_WASM}
          -DOUT=${BAUDLIFT_WEB_SINGLE_PAGE} -P ${CMAKE_SOURCE_DIR}/cmake/web_single_page.cmake
  DEPENDS ${BAUDLIFT_WASM} ${BAUDLIFT_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/web_single_page.cmake
  COMMENT "the page in one file: baudlift.html"
  VERBATIM)
add_custom_target(baudlift_web ALL DEPENDS ${BAUDLIFT_WEB_FILES} ${BAUDLIFT_WEB_SINGLE_PAGE})
