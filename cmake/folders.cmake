# Each folder of src/ is one library of its sources (a program's main.cpp
# aside): a file joins its library by being in the folder. The DOS program
# and the page compile the same folders with their own compilers, from the
# lists baudlift_folder_sources gives.

# baudlift_folder_sources(OUT FOLDER...): the sources of the folders under
# src/, relative to the tree's top, in a fixed order.
function(baudlift_folder_sources out)
  set(sources)
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.S)
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    list(SORT found)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# baudlift_folder_library(NAME FOLDER [OBJECT|STATIC]): the folder's
# library, compiled without exceptions and RTTI, as every source of the
# program is.
function(baudlift_folder_library name folder)
  set(kind OBJECT)
  if(ARGC GREATER 2)
    set(kind ${ARGV2})
  endif()
  baudlift_folder_sources(sources ${folder})
  add_library(${name} ${kind} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
endfunction()

# baudlift_cross_objects(OUT LABEL COMPILER WORK FLAGS flag... SOURCES
# source...): the sources (relative to the tree's top) compiled by another
# compiler than the host's into objects in WORK, one custom command each, for
# the DOS program and the page. Each object's depfile names the headers it
# read, so that a changed header rebuilds it (Ninja ignores
# IMPLICIT_DEPENDS).
function(baudlift_cross_objects out label compiler work)
  cmake_parse_arguments(PARSE_ARGV 4 cross "" "" "FLAGS;SOURCES")
  set(objects)
  foreach(source ${cross_SOURCES})
    string(REPLACE "/" "_" object "${source}")
    set(object "${work}/${object}.o")
    add_custom_command(OUTPUT "${object}"
      COMMAND "${compiler}" ${cross_FLAGS} -MD -MF "${object}.d" -c "${CMAKE_SOURCE_DIR}/${source}" -o "${object}"
      DEPENDS "${CMAKE_SOURCE_DIR}/${source}"
      DEPFILE "${object}.d"
      COMMENT "${label}: ${source}"
      VERBATIM)
    list(APPEND objects "${object}")
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
