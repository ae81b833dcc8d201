PROGRAM gleb;
/* Первое число сразу, остальные в цикле */
VAR n, i, x, s, m : INTEGER;
BEGIN
  WRITE('Сколько чисел? ');
  READ(n);
  WRITE('Число: ');
  READ(x);
  s := x;
  m := x;
  FOR i := 2 TO n DO BEGIN
    WRITE('Число: ');
    READ(x);
    s := s + x;
    IF x > m THEN m := x;
  END;
  WRITELN('Сумма: ', s);
  WRITELN('Наибольшее: ', m);
END.
