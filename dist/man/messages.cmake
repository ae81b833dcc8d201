# Writes the MESSAGES section of pas86(1) from the compiler's own table of error messages, so that the
# manual lists exactly the texts pas86 prints; LANGUAGE=ru writes the Russian page's section.
#   cmake -DSOURCE=compiler/report/errors.cpp -DOUTPUT=messages.h2m [-DLANGUAGE=ru] -P messages.cmake
file(READ "${SOURCE}" source)
# Brackets and semicolons would split or join the items of a CMake list: they stand in for themselves
# as place holders until a message is written out.
string(REPLACE ";" "<semicolon>" source "${source}")
string(REPLACE "[" "<open>" source "${source}")
string(REPLACE "]" "<close>" source "${source}")
string(REGEX MATCHALL "\"Ошибка [0-9]+ +! [^\n]*" lines "${source}")
set(entries "")
set(unnumbered "")
set(expected 1)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "\"Ошибка ([0-9]+) +! (.*[^ ]) *! \"")
    message(FATAL_ERROR "${SOURCE}: a message line not understood: ${line}")
  endif()
  set(number ${CMAKE_MATCH_1})
  set(message "${CMAKE_MATCH_2}")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "${SOURCE}: message ${number} where ${expected} was expected")
  endif()
  string(REPLACE "<semicolon>" ";" message "${message}")
  string(REPLACE "<open>" "[" message "${message}")
  string(REPLACE "<close>" "]" message "${message}")
  string(REPLACE "\\\"" "\"" message "${message}")
  string(REPLACE "\\" "\\e" message "${message}")
  string(APPEND entries ".TP\n.B ${number}\n${message}\n")
  if(line MATCHES "LineCounter::None")
    list(APPEND unnumbered ${number})
  endif()
  math(EXPR expected "${expected} + 1")
endforeach()
if(expected EQUAL 1)
  message(FATAL_ERROR "${SOURCE}: no messages found")
endif()
# "13, 25 and 42" (in Russian "13, 25 и 42")
if(LANGUAGE STREQUAL "ru")
  set(and " и ")
else()
  set(and " and ")
endif()
list(POP_BACK unnumbered last)
list(JOIN unnumbered ", " unnumbered)
if(unnumbered)
  string(APPEND unnumbered "${and}")
endif()
if(LANGUAGE STREQUAL "ru")
  file(WRITE "${OUTPUT}" "[СООБЩЕНИЯ]
Первая ошибка останавливает компилятор одной строкой: \"Ошибка\", номер, сообщение между
восклицательными знаками и номер строки исходного текста (кроме ${unnumbered}${last}), затем
ожидание клавиши и код завершения 1. Консоль показывает их в кодовой странице 866.
${entries}")
else()
  file(WRITE "${OUTPUT}" "[MESSAGES]
The first error stops the compiler with one line, \"Ошибка\", the number, the message between
exclamation marks and the source line's number (none for ${unnumbered}${last}), then a key wait
and exit code 1. The console shows them in code page 866.
${entries}")
endif()
