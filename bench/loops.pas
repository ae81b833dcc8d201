PROGRAM loops;
/* Nested loops: the speed of the emulated machine */
VAR i, j, k, sum : INTEGER;
BEGIN
  sum := 0;
  FOR i := 1 TO 100 DO BEGIN
    FOR j := 1 TO 100 DO BEGIN
      FOR k := 1 TO 100 DO BEGIN
        sum := sum + i * j // 7 - k;
      END;
    END;
  END;
  WRITELN('sum = ', sum);
END.
