PROGRAM boris;
/* Задача 3 */
VAR kol, nom, chislo, itog, big : INTEGER;
BEGIN
    WRITE ( 'Сколько чисел? ' ) ;
    READ ( kol ) ;
    itog := 0 ;
    FOR nom := 1 TO kol DO
    BEGIN
        WRITE ( 'Число: ' ) ;
        READ ( chislo ) ;
        itog := itog + chislo ;
        IF nom = 1 THEN BEGIN big := chislo ; END ;
        IF chislo > big THEN BEGIN big := chislo ; END ;
    END ;
    WRITELN ( 'Сумма: ' , itog ) ;
    WRITELN ( 'Наибольшее: ' , big ) ;
END.
