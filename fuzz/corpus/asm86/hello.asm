	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	'What is your name? ','$'
		$2	db	'Hello, ','$'
		$3	db	'!','$'
		$4	db	?
		person	db	256	dup(?)
		@@SchPu dw     0
	DATASG  ENDS
;----------------------------------------
	CODESG  SEGMENT
	MAIN    PROC      FAR
		ASSUME    CS:CODESG,DS:DATASG,SS:STSG

		push    ds          ;сохраняем вход PSP
		mov     ax,0
		push    ax
		mov     ax,DATASG
		mov     ds,ax       ;установка сегмента данных
		mov     es,ax       ;установка сегмента данных

		push    ax
		push    bx
		push    cx
		push    dx
		push    di
		push    si
		push    bp
		push    sp
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$1
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;------------- начало ввода ------------
		push     cx
		add      [@@SchPu],1
		mov      si,1h
		mov      bx,0h
vvod7:
		mov	ah,01h		;функция чтения с клавиатуры и эхо
		int	21h		;передача управления в BIOS
		cmp	al,0dh		;сравнивание с Enter
		je	short	dalshe7
		cmp	bx,100          ;есть место для символа ?
		jl	dalshe9
		mov    ax,1
		jmp    endo
dalshe9:
		mov	ss:[si],al
		inc	si
		inc	bx              ;длина вводимого
		jmp	vvod7
dalshe7:
		mov   ss:[si],byte ptr '$'
		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		mov     si,01h
		lea     di,person      ;адрес куда
		mov     es:[di],bx           ;первый байт строки - длина
		inc     di
		mov     cx,bx
		inc     cx      ;длина передаваемой строки +"$"
		rep     movsb
		pop      ax
		mov      ds,ax         ;восст сегм данн

		mov     ah,09           ;перевод строки
		lea     dx,$ln
		int     21h
		pop     cx
		sub      [@@SchPu],1
;------------- конец ввода ------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$2
		int     21h

		lea      dx,person
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		mov     ah,09
		lea     dx,$3
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
		mov    ax,0h
endo:
		cmp    ax,0h
		je     endo1
		mov     cx,@@SchPu
EnCik:
		pop     bx
		loop    EnCik
		mov     ah,09
		lea     dx,$ln
		int     21h
		mov     ah,09
		lea     dx,$Error
		int     21h
endo1:

		pop    sp
		pop    bp
		pop    si
		pop    di
		pop    dx
		pop    cx
		pop    bx
		pop    ax

		RET
	MAIN    ENDP
	CODESG  ENDS
		END  MAIN
