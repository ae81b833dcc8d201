# Writes a tool's manual page with help2man from its --help and --version and the material of its
# include files; the page says that it is UTF-8, for its Cyrillic.
#   cmake -DHELP2MAN=help2man -DHELP_OF=help-of.sh -DTOOL=bin/pas86 -DINCLUDES="a.h2m;b.h2m"
#         -DOUTPUT=pas86.1 -P manpage.cmake
set(arguments --no-info --locale=C.UTF-8 --output=${OUTPUT}.new)
foreach(include ${INCLUDES})
  list(APPEND arguments --include=${include})
endforeach()
execute_process(COMMAND ${HELP2MAN} ${arguments} "sh ${HELP_OF} ${TOOL}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}: ${result}")
endif()
file(READ ${OUTPUT}.new page)
file(REMOVE ${OUTPUT}.new)
file(WRITE ${OUTPUT} "'\\\" -*- coding: UTF-8 -*-\n${page}")
