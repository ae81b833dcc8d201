PROGRAM sum;
/* Reads two numbers and pints their sum, quotient and remainder */
VAR a, b, s, q, r : INTEGER;
BEGIN
  WRITE('a = ');
  READ(a);
  WRITE('b = ');
  READ(b);
  s := a + b;
  q := a / b;
  r := a // b;
  WRITELN('a + b = ', s);
  WRITELN('a / b = ', q);
  WRITELN('a
// b = ', r);
END.
