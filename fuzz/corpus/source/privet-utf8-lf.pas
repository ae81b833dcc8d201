PROGRAM privet;
/* Пример в UTF-8 со строками, что кончаются на LF, как их пишет редактор Linux */
VAR imya : STRING;
    n, i : INTEGER;
BEGIN
  WRITE('Как вас зовут? ');
  READ(imya);
  WRITELN('Здравствуйте, ', imya, '!');
  WRITE('Сколько раз крикнуть "ура"? ');
  READ(n);
  FOR i := 1 TO n DO BEGIN
    WRITELN(i, '. Ура!');
  END;
  WRITELN('До свидания, ', imya, '.');
END.
