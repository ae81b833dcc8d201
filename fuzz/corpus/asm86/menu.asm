	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	'1 - greeting','$'
		$2	db	'2 - farewell','$'
		$3	db	'Your choice: ','$'
		$4	db	'Hello!','$'
		$5	db	'Goodbye!','$'
		$6	db	'Press a key...','$'
		$7	db	?
		choice	dw	?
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
;----------- Clear ---------------
		call    $Clear
;----------- End Clear ---------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$1
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$2
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$3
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
		cmp	bx,0            ;введено ли число ?
		jne	dalshe10
		mov    ax,1
		jmp    endo
dalshe10:
;-----------16-е преобразование------------
		mov	cx,10
		lea	si,ss:[0]       ;число начин-ся с [1]
		;bx=длина числа
		mov	dx,1h
		mov	bp,0
@@@8:
		mov    al,ss:[si+bx]
		cmp    al,2Dh          ; это "-" ?
		jne	@@@11;<>
		cmp    bx,1h          ; это последн знак
		je	@@@12;=
		mov    ax,1
		jmp    endo
@@@12:
		neg	bp
		jmp	@@@13
@@@11:

		cmp	al,30h
		jge	@@@9;>=
		mov    ax,1
		jmp    endo
@@@9:
		cmp	al,39h
		jle	@@@10;<=
		mov    ax,1
		jmp    endo
@@@10:

		and	ax,000Fh         
		push	dx
		mul	dx
		pop	dx
		add	bp,ax           ;результат 16-й
		mov	ax,dx
		mul	cx
		mov	dx,ax
		dec	bx
		jnz     @@@8
;-----------конец 16-го преобразования------------
@@@13:
		mov	choice,bp    ;занесение результата
		mov     ah,09           ;перевод строки
		lea     dx,$ln
		int     21h
		pop     cx
		sub      [@@SchPu],1
;------------- конец ввода ------------
;--------------- if 5----------------
		mov      ax,choice     ;заносим в ах идентиф-р или смещение
		push     ax
		add      [@@SchPu],1
		mov      ax,1     ;заносим в ах число
		pop      bx
		sub      [@@SchPu],1
		cmp      bx,ax
		je      @7      ;переход по =
		jmp      @5
@7:
; тело then ниже до @5
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$4
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
		jmp      @6           ;переход на после else
@5:
; тело else ниже до @6
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$5
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
@6:
;--------------- end if 5 ----------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$6
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
		call     $Press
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
$Clear    proc    near
		push     cx
		add      [@@SchPu],1
		mov     ax,0600h         ;06 - прокр 00 - весь экр
		mov     bh,07h
		mov     cx,0000h         ;верхний левый
		mov     dx,184Fh         ;нижний правый
		int     10h
		mov     ah,02h           ;установка курсора
		mov     bh,00h           ;экран
		mov     dx,00h           ;dh=str
		int     10h
		sub      [@@SchPu],1
		pop     cx
		ret
$Clear   endp
$Press    proc    near
		mov	ah,01h		;функция чтения с клавиатуры и эхо
		int	21h		;передача управления в BIOS
		ret
$Press   endp
	CODESG  ENDS
		END  MAIN
