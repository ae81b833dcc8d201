# The manual pages pas86(1), asm86(1) and dos86(1), made by help2man from each tool's --help and
# --version, so that they say what the tool says, and from one include file per tool with what --help
# does not tell; pas86's messages come from the compiler's own table. In English and in Russian
# (PAS86_LANG=ru asks the tools for their Russian help). Installed compressed.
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
file(MAKE_DIRECTORY ${man_dir} ${man_dir}/ru)

# The English pages in man/, the Russian ones, from the tools' Russian help and include files of their
# own, in man/ru/; installed where man looks for each language.
set(pages "")
foreach(language en ru)
  if(language STREQUAL "en")
    set(source ${man_source})
    set(out ${man_dir})
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(source ${man_source}/${language})
    set(out ${man_dir}/${language})
    set(destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endif()
  add_custom_command(
    OUTPUT ${out}/pas86-messages.h2m
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/compiler/report/errors.cpp
            -DOUTPUT=${out}/pas86-messages.h2m -DLANGUAGE=${language} -P ${man_source}/messages.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/compiler/report/errors.cpp ${man_source}/messages.cmake
    COMMENT "Listing pas86's messages for its manual page (${language})"
    VERBATIM)
  foreach(tool ${programs})
    set(includes ${source}/${tool}.h2m)
    if(tool STREQUAL "pas86")
      list(APPEND includes ${out}/pas86-messages.h2m)
    endif()
    add_custom_command(
      OUTPUT ${out}/${tool}.1 ${out}/${tool}.1.gz
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DHELP_OF=${man_source}/help-of.sh
              -DTOOL=$<TARGET_FILE:${tool}> "-DINCLUDES=${includes}" -DOUTPUT=${out}/${tool}.1
              -DLANGUAGE=${language} -P ${man_source}/manpage.cmake
      COMMAND ${GZIP} -9nkf ${out}/${tool}.1
      DEPENDS ${tool} ${includes} ${man_source}/help-of.sh ${man_source}/manpage.cmake
      COMMENT "Writing the manual page ${tool}(1) (${language})"
      VERBATIM)
    list(APPEND pages ${out}/${tool}.1)
    install(FILES ${out}/${tool}.1.gz DESTINATION ${destination})
  endforeach()
endforeach()
add_custom_target(manpages ALL DEPENDS ${pages})
