PROGRAM fz ; VAR i , j , k : INTEGER ; b , y : BYTE ; c , h : CHAR ; s , t , u : STRING ; ai : ARRAY [ 5 ] OF INTEGER ; ab : ARRAY [ 5 ] OF BYTE ;
ac : ARRAY [ 5 ] OF CHAR ; sa : ARRAY [ 3 ] OF STRING ; f1 , f2 , f3 , fS : INTEGER ; fb : BYTE ; w : WORD ; BEGIN s : = ')	Н&cц:,cу' ;
t : = '' ; u : = ',	>рт_[ш' ; sa [ 1 ] : = '-жa' ; sa [ 2 ] : = 'й' ; sa [ 3 ] : = 'х9Е[+%?Щ&Й' ; WRITE ( '#1' ) ; FOR f1 : = 0 TO 1 DO BEGIN
b : = LENGTH ( u ) ; WRITELN ( b + 1 ) ; COPY ( sa [ 3 ] , s , j , k ) ; CLEAR ; CLEAR ; h : = c ; PRESS ; ac [ 1 ] : = 'g' ;
COPY ( sa [ 2 ] , sa [ 2 + 1 ] , j , k * i * - ( 6 ) ) ; IF 4 < > i THEN BEGIN READ ( c ) ; k : = k ; END ; END ; DEL ( s , j * LENGTH ( s ) , j ) ;
PRESS ; DEL ( sa [ 2 ] , 2 * 9 + LENGTH ( t ) , j ) ; sa [ 3 ] : = sa [ 1 ] ; WRITELN ; IF i < 110 THEN BEGIN READ ( ai [ 3 ] ) ;
PRESS ; IF ac [ 1 ] < = c THEN BEGIN END ; READ ( u ) ; IF j < > i + 127 * - 0 THEN BEGIN END ; END ; END .