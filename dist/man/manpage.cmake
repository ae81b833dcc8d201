# Writes a tool's manual page with help2man from its --help and --version and the material of its
# include files; the page says that it is UTF-8, for its Cyrillic. LANGUAGE=ru writes the Russian page:
# the tool is asked for its Russian help (PAS86_LANG=ru, in UTF-8), which needs no Russian locale on the
# machine, and the headings that help2man writes are put into Russian.
#   cmake -DHELP2MAN=help2man -DHELP_OF=help-of.sh -DTOOL=bin/pas86 -DINCLUDES="a.h2m;b.h2m"
#         -DOUTPUT=pas86.1 [-DLANGUAGE=ru] -P manpage.cmake
set(arguments --no-info --locale=C.UTF-8 --output=${OUTPUT}.new)
foreach(include ${INCLUDES})
  list(APPEND arguments --include=${include})
endforeach()
if(LANGUAGE STREQUAL "ru")
  set(language PAS86_LANG=ru PAS86_CONSOLE=utf8)
else()
  set(language PAS86_LANG=en)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${language} ${HELP2MAN} ${arguments} "sh ${HELP_OF} ${TOOL}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}: ${result}")
endif()
file(READ ${OUTPUT}.new page)
file(REMOVE ${OUTPUT}.new)
if(LANGUAGE STREQUAL "ru")
  # The headings help2man writes itself, and those of the include files that it orders by their names.
  foreach(heading "NAME|ИМЯ" "SYNOPSIS|ОБЗОР" "DESCRIPTION|ОПИСАНИЕ" "OPTIONS|ПАРАМЕТРЫ"
                  "\"EXIT STATUS\"|\"КОДЫ ЗАВЕРШЕНИЯ\"" "ENVIRONMENT|ОКРУЖЕНИЕ" "FILES|ФАЙЛЫ"
                  "EXAMPLES|ПРИМЕРЫ" "\"SEE ALSO\"|\"СМОТРИТЕ ТАКЖЕ\"")
    string(REPLACE "|" ";" pair "${heading}")
    list(GET pair 0 english)
    list(GET pair 1 russian)
    string(REPLACE "\n.SH ${english}\n" "\n.SH ${russian}\n" page "${page}")
  endforeach()
  string(REPLACE "\"User Commands\"" "\"Команды пользователя\"" page "${page}")
endif()
file(WRITE ${OUTPUT} "'\\\" -*- coding: UTF-8 -*-\n${page}")
