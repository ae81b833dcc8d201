PROGRAM fz ; VAR i	, j , k : INTEGER ;
b ,	y : BYTE ;
c , h : CHAR ;
s , t , u : STRING ; /* note */

ai :	ARRAY [ 5	] OF INTEGER ;
ab : ARRAY	[	5 ] OF BYTE ; /* note */

ac : ARRAY [ 5 ]	OF CHAR ;

sa : ARRAY [	3 ] OF STRING ;
f1 , f2 ,	f3 ,	f4 : INTEGER	; fb : BYTE ;
w : WORD ; BEGIN /* note */
s	: = 'æ,'	;
t : = '9%' ;
u : =	'bæ›•9	' ; sa	[ 1 ] :	= '‰b âŸ&	/*.=' ; sa [	2 ] : = '],$]' ;
sa [ 3 ] : = ')#=#1 )aéæ;‡X00Z' ;
READ ( j ) ;
READ	(	u )	;
READ ( sa [ 2 ] ) ; /* note */
FOR fb	: = 0 DOWNTO	0 DO BEGIN	READ ( s )	;
READ ( k ) ;
END ;

ab [	5 ] : = ( 7 + 7 - LENGTH ( sa [ 1 + 0 ] ) )	// b + 0 + 32767	;
sa [ 2 + 0 ] : = '0' ;
FOR f1 : =	4	DOWNTO 2 DO BEGIN
FOR f2 : = 1 TO 3 DO BEGIN
END	;

CLEAR ;
ab [ 2 + 3 ] : = LENGTH ( sa [ 1 ] )	* b + 4	* ( ( y * b )	) ;
ab [ 4 ] : =	y ;
END ; /* note */
END .
