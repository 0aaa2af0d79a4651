# Makes the Windows package, run as `cmake -P` with SOURCE (the tree), OUTPUT
# (the ZIP), WORK (a scratch folder), ZIP (the zip program), FILES (files
# taken as they are) and TEXTS (texts given CR LF line ends), each entry
# PATH or PATH=NAME, NAME perhaps in a folder (DOS/BAUDLIFT.EXE), the lists
# separated by "|". The entries are sorted, and every
# stamp is SOURCE_DATE_EPOCH or else the last commit's date, so that one
# commit always gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  # An unpacked source tree without its history: the README's stamp.
  if(failed OR epoch STREQUAL "")
    file(TIMESTAMP ${SOURCE}/README.md epoch "%s" UTC)
  endif()
endif()
# 1980-01-01, the first date a ZIP entry can hold.
if(epoch LESS 315532800)
  set(epoch 315532800)
endif()

set(stage ${WORK}/files)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${stage})
set(names)
string(REPLACE "|" ";" FILES "${FILES}")
string(REPLACE "|" ";" TEXTS "${TEXTS}")
# An entry's file and its name in the package.
macro(take_entry entry)
  if(${entry} MATCHES "^(.*)=(.*)$")
    set(path ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
  else()
    set(path ${${entry}})
    get_filename_component(name ${path} NAME)
  endif()
  get_filename_component(folder ${stage}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
endmacro()
foreach(entry IN LISTS FILES)
  take_entry(entry)
  file(COPY_FILE ${path} ${stage}/${name})
  list(APPEND names ${name})
endforeach()
foreach(entry IN LISTS TEXTS)
  take_entry(entry)
  file(READ ${path} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${name} "${text}")
  list(APPEND names ${name})
endforeach()
# No two names equal without regard to case: Windows would keep one.
set(folded)
foreach(name IN LISTS names)
  string(TOUPPER ${name} upper)
  list(FIND folded ${upper} seen)
  if(NOT seen EQUAL -1)
    message(FATAL_ERROR "The Windows package would hold two names equal without regard to case: ${name}")
  endif()
  list(APPEND folded ${upper})
endforeach()
list(SORT names)
foreach(name IN LISTS names)
  file(CHMOD ${stage}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND touch -d @${epoch} ${stage}/${name} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# zip stores local time: UTC here. -X leaves out the owner and the extra
# stamps, -D the folder entries.
set(ENV{TZ} UTC)
execute_process(COMMAND ${ZIP} -X -D -q ${WORK}/package.zip ${names}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${WORK}/package.zip ${OUTPUT} ONLY_IF_DIFFERENT)
