# Proves that BAUDLIFT.EXE follows the headers it is built from: a copy of
# the sources is built, one text in a header is changed, and the next build
# must compile again and give a different EXE.
#
#   cmake -DSOURCE=DIR -DWORK=DIR -DCOMPILER=CXX -P dos_rebuild_check.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(GLOB items RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(item ${items})
  if(NOT item MATCHES "^(build.*|\\..*|tests|scratch)$")
    file(COPY ${SOURCE}/${item} DESTINATION ${WORK}/source)
  endif()
endforeach()
set(build ${WORK}/build)
run(${CMAKE_COMMAND} -S ${WORK}/source -B ${build} -G Ninja -DCMAKE_CXX_COMPILER=${COMPILER} -DBAUDLIFT_TESTS=OFF)
run(${CMAKE_COMMAND} --build ${build} --target baudlift_exe)
file(SHA256 ${build}/BAUDLIFT.EXE before)

set(header ${WORK}/source/src/base/texts.h)
file(READ ${header} texts)
string(FIND "${texts}" "[] = \"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no text found in ${header}")
endif()
math(EXPR at "${at} + 6")
string(SUBSTRING "${texts}" 0 ${at} head)
string(SUBSTRING "${texts}" ${at} -1 tail)
file(WRITE ${header} "${head}#${tail}")

run(${CMAKE_COMMAND} --build ${build} --target baudlift_exe)
file(SHA256 ${build}/BAUDLIFT.EXE after)
if(before STREQUAL after)
  message(FATAL_ERROR "BAUDLIFT.EXE was not rebuilt after a change in src/base/texts.h")
endif()
message(STATUS "a text changed in src/base/texts.h: BAUDLIFT.EXE rebuilt")
file(REMOVE_RECURSE ${WORK})
