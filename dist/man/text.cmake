# Writes a manual page as a text file that Notepad opens, for Windows, where there is no man: the page
# laid out by groff as man shows it, without bold or underlining, in UTF-8 with a byte order mark and
# CR LF line ends, after a note in the page's language of where Windows keeps what the page names.
#   cmake -DGROFF=groff -DPAGE=pas86.1 -DOUTPUT=pas86.txt [-DLANGUAGE=ru] -P text.cmake
if(LANGUAGE STREQUAL "ru")
  string(CONCAT note
      "Это страница руководства из пакета для Linux. В Windows примеры лежат\n"
      "в папке examples, а руководства студента и преподавателя - в папке docs\n"
      "рядом с pas86.exe; временные папки создаются в %TEMP%, а Ctrl+C прерывает\n"
      "работу, как SIGINT.\n")
else()
  string(CONCAT note
      "This is the manual page of the Linux package. On Windows the examples are\n"
      "in the folder examples and the Russian guides in the folder docs beside\n"
      "pas86.exe; scratch folders are made in %TEMP%, and Ctrl+C stops the work\n"
      "as SIGINT does.\n")
endif()
# -k reads the page's coding line; 78 columns fit a console window of 80.
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -rLL=78n -P-cbou ${PAGE} OUTPUT_VARIABLE text
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff failed for ${PAGE}: ${result} ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${note}\n${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUTPUT} "${bom}${text}")
