PROGRAM strloop;
/* String procedures in a loop: the speed of the emulated machine on DEL, COPY and INS */
VAR s, t, u : STRING;
    i, n : INTEGER;
BEGIN
  n := 0;
  FOR i := 1 TO 30000 DO BEGIN
    s := 'The quick brown fox jumps over the lazy dog';
    COPY(t, s, 5, 11);
    DEL(s, 1, 4);
    u := ' very';
    INS(u, s, 6);
    n := n + LENGTH(s) - LENGTH(t);
  END;
  WRITELN('n = ', n, ' s = ', s);
END.
