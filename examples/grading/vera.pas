PROGRAM vera;
/* Сначала все числа в массив, потом сумма и наибольшее */
VAR a : ARRAY[10] OF INTEGER;
    k, j, s, m : INTEGER;
BEGIN
  WRITE('Сколько чисел? ');
  READ(k);
  FOR j := 1 TO k DO BEGIN
    WRITE('Число: ');
    READ(a[j]);
  END;
  s := 0;
  m := 0;
  FOR j := 1 TO k DO BEGIN
    s := s + a[j];
    IF a[j] > m THEN BEGIN
      m := a[j];
    END;
  END;
  WRITELN('Сумма: ', s);
  WRITELN('Наибольшее: ', m);
END.
