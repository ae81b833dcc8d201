PROGRAM menu;
/* A menu with IF, CLEAR and PRESS */
VAR choice : INTEGER;
BEGIN
  CLEAR;
  WRITELN('1 - greeting');
  WRITELN('2 - farewell');
  WRITE('Your choice: ');
  READ(choice);
  IF choice = 1 THEN BEGIN
    WRITELN('Hello!');
  END;
  ELSE BEGIN
    WRITELN('Goodbye!');
  END;
  WRITE('Press a key...');
  PRESS;
END.
