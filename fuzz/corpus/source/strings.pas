PROGRAM strings;
/* String handling with LENGTH, COPY, INS and DEL */
VAR s, t : STRING;
    n : INTEGER;
BEGIN
  s := 'Hello, world';
  n := LENGTH(s);
  WRITELN(s, ' has ', n, ' characters');
  COPY(t, s, 1, 5);
  WRITELN('COPY(t, s, 1, 5) gives ', t);
  t := ' big';
  INS(t, s, 7);
  WRITELN('INS(t, s, 7) gives ', s);
  DEL(s, 1, 7);
  WRITELN('DEL(s, 1, 7) gives ', s);
END.
