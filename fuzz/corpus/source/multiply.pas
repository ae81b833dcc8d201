PROGRAM multiply;
/* The multiplication table, with two nested loops */
VAR i, j, p : INTEGER;
BEGIN
  FOR i := 1 TO 9 DO BEGIN
    FOR j := 1 TO 9 DO BEGIN
      p := i * j;
      WRITE(p, ' ');
    END;
    WRITELN;
  END;
END.
