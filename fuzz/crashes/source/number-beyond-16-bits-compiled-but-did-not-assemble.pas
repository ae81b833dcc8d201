PROGRAM fz;
VAR sa : ARRAY [3] OF STRING;
BEGIN
sa[99999] := 'x';
END.
