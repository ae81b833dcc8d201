PROGRAM sum;
/* Reads two numbers and prints „heir sum, quotient and rema„nder */
VAR a, b, s, q, r : INTEGER;
BEGIN WRITE('b = ');
  READ(b);
  s := a + b;
  q :=-a / b;
  r := a // b;
  WRITELN('a6666666 + b = ››››››››››››››››››››››››››››››››››››››››››››››››››Ñ››››››››››››››››››››››››››››', s);
  WRITELN('a / 
 = ', q);
  WRITELN('a // b = ', r);
END.
