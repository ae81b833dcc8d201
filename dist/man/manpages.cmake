# The manual pages pas86(1), asm86(1) and dos86(1), made by help2man from each tool's --help and
# --version, so that they say what the tool says, and from one include file per tool with what --help
# does not tell; pas86's messages come from the compiler's own table. Installed compressed.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(PAS86_FUZZ OR NOT HELP2MAN OR NOT GZIP)
  # The tests check the pages, so only a build with the tests warns of their absence.
  if(PAS86_TESTS AND NOT PAS86_FUZZ)
    message(WARNING "help2man or gzip not found: the manual pages are left out")
  elseif(NOT PAS86_FUZZ)
    message(STATUS "help2man or gzip not found: the manual pages are left out")
  endif()
  return()
endif()

set(man_source ${CMAKE_CURRENT_SOURCE_DIR}/man)
set(man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})
add_custom_command(
  OUTPUT ${man_dir}/pas86-messages.h2m
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/compiler/report/errors.cpp -DOUTPUT=${man_dir}/pas86-messages.h2m
          -P ${man_source}/messages.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/compiler/report/errors.cpp ${man_source}/messages.cmake
  COMMENT "Listing pas86's messages for its manual page"
  VERBATIM)

set(pages "")
foreach(tool ${programs})
  set(includes ${man_source}/${tool}.h2m)
  if(tool STREQUAL "pas86")
    list(APPEND includes ${man_dir}/pas86-messages.h2m)
  endif()
  add_custom_command(
    OUTPUT ${man_dir}/${tool}.1 ${man_dir}/${tool}.1.gz
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DHELP_OF=${man_source}/help-of.sh
            -DTOOL=$<TARGET_FILE:${tool}> "-DINCLUDES=${includes}" -DOUTPUT=${man_dir}/${tool}.1
            -P ${man_source}/manpage.cmake
    COMMAND ${GZIP} -9nkf ${man_dir}/${tool}.1
    DEPENDS ${tool} ${includes} ${man_source}/help-of.sh ${man_source}/manpage.cmake
    COMMENT "Writing the manual page ${tool}(1)"
    VERBATIM)
  list(APPEND pages ${man_dir}/${tool}.1)
  install(FILES ${man_dir}/${tool}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(manpages ALL DEPENDS ${pages})
