PROGRAM fz ; VAR i , j , k : INTEGER ; b , y : BYTE ; c , h : CHAR ; s , t , u : STRING ; ai : ARRAY [ 5 ] OF INTEGER ; ab : ARRAY [ 5 ] OF BYTE ;
ac : ARRAY [ 5 ] OF CHAR ; sa : ARRAY [ 3 ] OF STRING ; f1 , f2 , f3 , f4 : INTEGER ; fb : BYTE ; w : WORD ; BEGIN s : = '>;[+' ;
t : = '‚,X%$' ; u : = 'î' ; sa [ 1 ] : = 'â' ; sa [ 2 ] : = '‰;;ã‰$’]aaaaa' ; sa [ 3 ] : = '' ; END .
