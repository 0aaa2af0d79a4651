# Installs the man page, set for the prefix it is installed under and
# compressed as Debian keeps man pages. Run by `cmake --install` (and so by
# cpack) with BAUDLIFT_MAN_TEMPLATE, BAUDLIFT_MAN_WORK and the folders
# below the prefix set.
set(BAUDLIFT_FULL_DATADIR ${CMAKE_INSTALL_PREFIX}/${BAUDLIFT_DATADIR})
set(BAUDLIFT_FULL_DOCDIR ${CMAKE_INSTALL_PREFIX}/${BAUDLIFT_DOCDIR})
# A folder of its own for each destination, since installs and packages
# for other prefixes may be made at the same time.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(work ${BAUDLIFT_MAN_WORK}/${destination})
configure_file(${BAUDLIFT_MAN_TEMPLATE} ${work}/baudlift.1 @ONLY)
execute_process(COMMAND gzip -9 -n -c ${work}/baudlift.1 OUTPUT_FILE ${work}/baudlift.1.gz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot compress the man page: gzip ended with ${result}")
endif()
file(INSTALL ${work}/baudlift.1.gz DESTINATION ${CMAKE_INSTALL_PREFIX}/${BAUDLIFT_MANDIR}/man1)
