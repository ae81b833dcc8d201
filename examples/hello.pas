PROGRAM hello;
VAR name : STRING;
BEGIN
  WRITE('What is your name? ');
  READ(name);
  WRITELN('Hello, ', name, '!');
END.
