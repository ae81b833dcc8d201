// The message texts the tests expect, as the console shows them (UTF-8), without the line number.
// Error 40 spells the first letter of "oтсутствует" with a Latin o.
#pragma once

// Holds the texts of errors 1 to 42 as character arrays, which a test joins with a line number to
// form the message it expects. Each text ends in a space for that reason: kError32 followed by "3"
// ends in "! 3". One side of such a join must be a std::string, as in std::string(kError32) + "3",
// since an array and a literal cannot be added. Being inline, each constant is one object however
// many source files include it.
inline constexpr char kError1[] = "Ошибка 1  ! Неверный тип ! ";
inline constexpr char kError2[] = "Ошибка 2  ! PROGRAM отсутствует ! ";
inline constexpr char kError3[] = "Ошибка 3  ! Неверный разделитель ! ";
inline constexpr char kError4[] = "Ошибка 4  ! Отсутствует разделитель ! ";
inline constexpr char kError5[] = "Ошибка 5  ! Имя программы неверно ! ";
inline constexpr char kError6[] = "Ошибка 6  ! Объявление переменных отсутствует ! ";
inline constexpr char kError7[] = "Ошибка 7  ! Раздел переменных отсутствует ! ";
inline constexpr char kError8[] = "Ошибка 8  ! Отсутствует идентификатор ! ";
inline constexpr char kError9[] = "Ошибка 9  ! Незакрытый литерал ! ";
// From here on one space separates the number from the first "!", where errors 1 to 9 have two;
// this keeps that mark in the same column.
inline constexpr char kError10[] = "Ошибка 10 ! Слишком длинное имя ! ";
inline constexpr char kError11[] = "Ошибка 11 ! Незакрытый комментарий ! ";
inline constexpr char kError12[] = "Ошибка 12 ! Недопустимый символ ! ";
inline constexpr char kError13[] = "Ошибка 13 ! Ошибка открытия файла ! ";
inline constexpr char kError14[] = "Ошибка 14 ! Повторный идентификатор ! ";
inline constexpr char kError15[] = "Ошибка 15 ! Неизвестный идентификатор ! ";
inline constexpr char kError16[] = "Ошибка 16 ! Это же имя программы ! ";
inline constexpr char kError17[] = "Ошибка 17 ! Присутствует разделитель ! ";
inline constexpr char kError18[] = "Ошибка 18 ! \":=\" отсутствует ! ";
inline constexpr char kError19[] = "Ошибка 19 ! Неверный синтаксис ! ";
inline constexpr char kError20[] = "Ошибка 20 ! Неверное выражение ! ";
inline constexpr char kError21[] = "Ошибка 21 ! THEN отсутствует ! ";
// No space stands before the last "!" here, nor in errors 31, 37 and 39, while the other texts
// have one. Tests take the spacing from these constants, so evening it out would change what they
// expect.
inline constexpr char kError22[] = "Ошибка 22 ! Отсутствует идентификатор или служебное слово! ";
inline constexpr char kError23[] = "Ошибка 23 ! BEGIN отсутствует ! ";
inline constexpr char kError24[] = "Ошибка 24 ! END отсутствует ! ";
inline constexpr char kError25[] = "Ошибка 25 ! Конец файла отсутствует ! ";
inline constexpr char kError26[] = "Ошибка 26 ! \";\" отсутствует ! ";
inline constexpr char kError27[] = "Ошибка 27 ! Переменная цикла отсутствует ! ";
inline constexpr char kError28[] = "Ошибка 28 ! TO отсутствует ! ";
inline constexpr char kError29[] = "Ошибка 29 ! Ограничение отсутствует ! ";
inline constexpr char kError30[] = "Ошибка 30 ! DO отсутствует ! ";
inline constexpr char kError31[] = "Ошибка 31 ! Отсутствует идентификатор, литерал или служебное слово! ";
inline constexpr char kError32[] = "Ошибка 32 ! \"(\" отсутствует ! ";
inline constexpr char kError33[] = "Ошибка 33 ! \")\" отсутствует ! ";
inline constexpr char kError34[] = "Ошибка 34 ! Несоответствие типов ! ";
inline constexpr char kError35[] = "Ошибка 35 ! \"[\" отсутствует ! ";
inline constexpr char kError36[] = "Ошибка 36 ! \"]\" отсутствует ! ";
inline constexpr char kError37[] = "Ошибка 37 ! Отсутствует идентификатор типа STRING! ";
// The "or" is English amid the Russian words and belongs to the expected text.
inline constexpr char kError38[] = "Ошибка 38 ! Индекс должен быть INTEGER or BYTE ! ";
inline constexpr char kError39[] = "Ошибка 39 ! Параметр LENGTH - идентификатор типа STRING! ";
inline constexpr char kError40[] = "Ошибка 40 ! \",\" oтсутствует ! ";
inline constexpr char kError41[] = "Ошибка 41 ! Переполнение таблицы имен ! ";
inline constexpr char kError42[] = "Ошибка 42 ! Программа не помещается в сегмент кода ! ";
