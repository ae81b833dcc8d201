PROGRAM fz ; VAR i , j , k : INTEGER ; b , y : BYTE ; c , h : CHAR ; s , t , u : STRING ; ai : ARRAY [ 5 ] OF INTEGER ; ab : ARRAY [ 5 ] OF BYTE ;
ac : ARRAY [ 5 ] OF CHAR ; sa : ARRAY [ 3 ] OF STRING ; f1 , f2 , f3 , f4 : INTEGER ; fb : BYTE ; w : WORD ; BEGIN s : = '0— #b(9çb' ;
t : =
')=©Y=’1Ž*;–á#‰9Z&*aí!¨&	1])!1,;-	/#(;;(+>$á%)/á/í,¢c/ž$#)?>0¥(	ª*•Yb1aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'
; u : = '' ; sa [ 1 ] : = '' ; sa [ 2 ] : = '' ; sa [ 3 ] : = '' ; END .
