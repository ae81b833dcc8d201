PROGRAM fz ; VAR	i , j , k : INTEGER ;
b , y : BYTE	;
c , h : CHAR ; s ,	t , u : STRING ;
ai	: ARRAY [ 5 ] OF INTEGER ;
ab : ARRAY [ 5 ] OF BYTE ;
ac : ARRAY [ 5 ] OF CHAR ;
sa : ARRAY	[ 3 ] OF STRING ;
f1 , f2 , f3 , f4 : INTEGER ;
fb : BYTE	; w : WORD ;

BEGIN
s : = '$) =ï/*!=[à[' ;
t : = ',a' ;	u : = '0' ; /* note */
sa	[ 1 ] : =	':êÔY§(c‚é[ Ï (=#9[' ;
sa [	2 ] :	= 'Z_Â<%™ÖÖ≠_'	; sa [ 3 ] :	=	';'	;
ac [ 5 ] : =	sa [ 1	+ 2 ] [ 3	] ;
END .

