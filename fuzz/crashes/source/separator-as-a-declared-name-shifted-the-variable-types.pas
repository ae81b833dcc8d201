PROGRAM fz;
VAR i,j,k:INTEGER;
b,y:BYTE;
c,h:CHAR;
s,t,u:STRING; /* note */
;:ARRAY[5]OF INTEGER;
ab:ARRAY[5]OF BYTE;
ac:ARRAY[5]OF CHAR;
sa:ARRAY[3]OF STRING;
f1,f2,f3,f4:INTEGER;
fb:BYTE;
w:WORD;
BEGIN s:='#”.+)/';
t:='=#‰[a'; u:=' γκc[©%;($ν//_-ηƒ$'; /* note */
sa[1]:='YYY0(*(	;';
sa[2]:=''; sa[3]:='';
PRESS;	FOR fb:=2 TO 2 DO BEGIN
PRESS;

END;
READ(i);
END.
