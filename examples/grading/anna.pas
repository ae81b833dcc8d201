PROGRAM anna;
/* Сумма и наибольшее из n чисел */
VAR n, i, x, sum, max : INTEGER;
BEGIN
  WRITE('Сколько чисел? ');
  READ(n);
  sum := 0;
  FOR i := 1 TO n DO BEGIN
    WRITE('Число: ');
    READ(x);
    sum := sum + x;
    IF i = 1 THEN BEGIN
      max := x;
    END;
    IF x > max THEN BEGIN
      max := x;
    END;
  END;
  WRITELN('Сумма: ', sum);
  WRITELN('Наибольшее: ', max);
END.
