PROGRAM hello;
VAR person : STRING;
BEGIN
  WRITE('What is your name? ');
  READ(person);
  WRITELN('Hello, ', person, '!');
END.
