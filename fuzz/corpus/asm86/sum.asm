	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	'a = ','$'
		$2	db	'b = ','$'
		$3	db	'a + b = ','$'
		$4	db	'a / b = ','$'
		$5	db	'a // b = ','$'
		$6	db	?
		a	dw	?
		b	dw	?
		s	dw	?
		q	dw	?
		r	dw	?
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
		mov	a,bp    ;занесение результата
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

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;------------- начало ввода ------------
		push     cx
		add      [@@SchPu],1
		mov      si,1h
		mov      bx,0h
vvod14:
		mov	ah,01h		;функция чтения с клавиатуры и эхо
		int	21h		;передача управления в BIOS
		cmp	al,0dh		;сравнивание с Enter
		je	short	dalshe14
		cmp	bx,100          ;есть место для символа ?
		jl	dalshe16
		mov    ax,1
		jmp    endo
dalshe16:
		mov	ss:[si],al
		inc	si
		inc	bx              ;длина вводимого
		jmp	vvod14
dalshe14:
		mov   ss:[si],byte ptr '$'
		cmp	bx,0            ;введено ли число ?
		jne	dalshe17
		mov    ax,1
		jmp    endo
dalshe17:
;-----------16-е преобразование------------
		mov	cx,10
		lea	si,ss:[0]       ;число начин-ся с [1]
		;bx=длина числа
		mov	dx,1h
		mov	bp,0
@@@15:
		mov    al,ss:[si+bx]
		cmp    al,2Dh          ; это "-" ?
		jne	@@@18;<>
		cmp    bx,1h          ; это последн знак
		je	@@@19;=
		mov    ax,1
		jmp    endo
@@@19:
		neg	bp
		jmp	@@@20
@@@18:

		cmp	al,30h
		jge	@@@16;>=
		mov    ax,1
		jmp    endo
@@@16:
		cmp	al,39h
		jle	@@@17;<=
		mov    ax,1
		jmp    endo
@@@17:

		and	ax,000Fh         
		push	dx
		mul	dx
		pop	dx
		add	bp,ax           ;результат 16-й
		mov	ax,dx
		mul	cx
		mov	dx,ax
		dec	bx
		jnz     @@@15
;-----------конец 16-го преобразования------------
@@@20:
		mov	b,bp    ;занесение результата
		mov     ah,09           ;перевод строки
		lea     dx,$ln
		int     21h
		pop     cx
		sub      [@@SchPu],1
;------------- конец ввода ------------
;------ начало присваивания ------------
		mov      ax,a     ;заносим в ах идентиф-р или смещение
		push     ax      ; встретили э+э - сохраняем ах
		add      [@@SchPu],1
		mov      ax,b     ;заносим в ах идентиф-р или смещение
		pop      bx
		sub      [@@SchPu],1
		add      ax,bx
		mov	 s,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,a     ;заносим в ах идентиф-р или смещение
		push     ax      ; деление - сохраняем ах
		add      [@@SchPu],1
		mov      ax,b     ;заносим в ах идентиф-р или смещение
		pop      bx
		sub      [@@SchPu],1
		mov      dx,ax   ; меняем  
		mov      ax,bx   ; ах и bx 
		mov      bx,dx   ; местами 
		mov      dx,0
		cmp      bx,0    ;проверка деления на 0
		jne      noterr1
		mov    ax,1
		jmp      endo
noterr1:
		div      bx
		mov	 q,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,a     ;заносим в ах идентиф-р или смещение
		push     ax      ; деление - сохраняем ах
		add      [@@SchPu],1
		mov      ax,b     ;заносим в ах идентиф-р или смещение
		pop      bx
		sub      [@@SchPu],1
		mov      dx,ax   ; меняем  
		mov      ax,bx   ; ах и bx 
		mov      bx,dx   ; местами 
		mov      dx,0
		cmp      bx,0    ;проверка деления на 0
		jne      noterr2
		mov    ax,1
		jmp      endo
noterr2:
		div      bx
		mov      ax,dx  ;возвращ остаток
		mov	 r,ax
;------ конец присваивания ------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$3
		int     21h

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,s     ;заносим в ах идентиф-р или смещение
		mov      bx,ax        ;ниже будет проверка на знак
		cmp      ax,0
		jge       next5    ;>
		neg      ax        ;перевод в положительн
next5:
		mov      cx,10
next3:
		mov      dx,0
		div      cx
		 or      dl,30h
		mov      ss:[di],dl
		dec      di
		cmp      ax,0
		jne      next3

		cmp      bx,0
		jge       next4
		neg      ax
		mov      ss:[di],byte ptr 2Dh  ;помещаем "-"
		dec      di
next4:
		inc      di
		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		lea      dx,ss:[di]
		mov      ah,09h
		int      21h
		pop      ax
		mov      ds,ax         ;восст сегм данн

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
		lea     dx,$4
		int     21h

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,q     ;заносим в ах идентиф-р или смещение
		mov      bx,ax        ;ниже будет проверка на знак
		cmp      ax,0
		jge       next8    ;>
		neg      ax        ;перевод в положительн
next8:
		mov      cx,10
next6:
		mov      dx,0
		div      cx
		 or      dl,30h
		mov      ss:[di],dl
		dec      di
		cmp      ax,0
		jne      next6

		cmp      bx,0
		jge       next7
		neg      ax
		mov      ss:[di],byte ptr 2Dh  ;помещаем "-"
		dec      di
next7:
		inc      di
		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		lea      dx,ss:[di]
		mov      ah,09h
		int      21h
		pop      ax
		mov      ds,ax         ;восст сегм данн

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
		lea     dx,$5
		int     21h

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,r     ;заносим в ах идентиф-р или смещение
		mov      bx,ax        ;ниже будет проверка на знак
		cmp      ax,0
		jge       next11    ;>
		neg      ax        ;перевод в положительн
next11:
		mov      cx,10
next9:
		mov      dx,0
		div      cx
		 or      dl,30h
		mov      ss:[di],dl
		dec      di
		cmp      ax,0
		jne      next9

		cmp      bx,0
		jge       next10
		neg      ax
		mov      ss:[di],byte ptr 2Dh  ;помещаем "-"
		dec      di
next10:
		inc      di
		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		lea      dx,ss:[di]
		mov      ah,09h
		int      21h
		pop      ax
		mov      ds,ax         ;восст сегм данн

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
