	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	'i=','$'
		$2	db	'AB','$'
		$3	db	'Привет, мир!','$'
		$4	db	?
		i	dw	?
		j	dw	?
		b	db	?
		c_	db	?
		s	db	256	dup(?)
		d	db	256	dup(?)
		v	dw	10	dup(0)
		ta	db	3	dup ( 256 dup(0) )
		ca	db	4	dup(0)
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
;------ начало присваивания ------------
;------  пересылка литерала в строку-------
		push    cx
		add      [@@SchPu],1
		lea     si,$2
		lea     di,$3
		sub     di,si     ;в di размер литерала
		sub     di,1      ;т к $ не передаем
		mov     cx,di
		lea     di,s
		mov     [di],cl        ;первый бай - размер
		inc     di             ;пишем со второго байта
		rep     movsb
		mov     [di],byte ptr '$'
		sub      [@@SchPu],1
		pop     cx
;------  конец пересылки литерала в строку-------
;------  конец присваивания -------
;------ начало присваивания ------------
		mov     al,$2
		mov	c_,al
;------  конец присваивания -------
;------ начало присваивания ------------
		mov      ax,3     ;заносим в ах число
		mov	 j,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,j     ;заносим в ах идентиф-р или смещение
		push     ax      ; встретили э+э - сохраняем ах
		add      [@@SchPu],1
		mov      ax,i     ;заносим в ах идентиф-р или смещение
		push     ax
		add      [@@SchPu],1
		mov      ax,2     ;заносим в ах число
		pop      bx
		sub      [@@SchPu],1
		mul      bx
		pop      bx
		sub      [@@SchPu],1
		add      ax,bx
		mov	 i,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,7     ;заносим в ах число
		mov	 b,al
;------ конец присваивания ------------
;------ начало присваивания ------------
		xor      ax,ax
		mov      al, b     ;заносим в аl идентиф-р или смещение
		cmp      al,0
		jge       @Bz8;     >0
		mov      ah,0ffh
@Bz8: 
		mov	 i,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,i     ;заносим в ах идентиф-р или смещение
		mov      bx,2     ;заносим в bх размер типа
		mul      bx       ;получаем в ах смещение
		sub      ax,2     ;т к начинается с 0
		mov      si,ax     ;заносим в si смещение
		lea      bx,v      ;массив
		mov      ax,[bx+si]       ;возвращ значение
		push     si
		add      [@@SchPu],1
		mov      ax,5     ;заносим в ах число
		pop      si
		sub      [@@SchPu],1
		lea      bx,v
		mov      [bx+si],ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,i     ;заносим в ах идентиф-р или смещение
		push     ax      ; деление - сохраняем ах
		add      [@@SchPu],1
		mov      ax,j     ;заносим в ах идентиф-р или смещение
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
		mov      ax,dx  ;возвращ остаток
		mov	 i,ax
;------ конец присваивания ------------
;------ начало присваивания ------------
		mov      ax,0
		lea      bx,s      ;массив
		mov      al,byte ptr [bx]       ;это LENGTH
		mov	 j,ax
;------ конец присваивания ------------
;--------------- if 5----------------
		mov      ax,i     ;заносим в ах идентиф-р или смещение
		push     ax
		add      [@@SchPu],1
		mov      ax,j     ;заносим в ах идентиф-р или смещение
		pop      bx
		sub      [@@SchPu],1
		cmp      bx,ax
		jl       @7      ;переход по <
		jmp      @5
@7:
; тело then ниже до @5
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$1
		int     21h

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,i     ;заносим в ах идентиф-р или смещение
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
		jmp      @6           ;переход на после else
@5:
; тело else ниже до @6
		call     $Press
@6:
;--------------- end if 5 ----------------
;----------- for begin 1 ---------------
		mov      ax,1     ;заносим в ах число
		mov	 i,ax
		push     ax      ;помещаем в стек начальн. зн-е перем цикла
		add      [@@SchPu],1
		mov      ax,10     ;заносим в ах число
		pop      bx      ;извлекаем нач знач
		sub      [@@SchPu],1
		sub      ax,bx
		cmp      ax,0
		jge      @@noterr1       ; 
		jmp      endo   ; ошибка, т к д б >0
@@noterr1:
		mov      cx,ax
		add      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 
@@1:
		push     cx
		add      [@@SchPu],1
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      al,c_
		mov      byte ptr ss:[di],al

		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		lea      dx,ss:[di]
		mov      ah,09h
		int      21h
		pop      ax
		mov      ds,ax         ;восст сегм данн

		lea      dx,s
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		mov      ax,2     ;заносим в ах число
		sub      ax,1     ;т к начинается с 0
		mov      si,ax     ;заносим в si смещение
		lea      bx,ca
		add      bx,si        ;+смещение в массиве
		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      al,byte ptr [bx]
		mov      byte ptr ss:[di],al

		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		lea      dx,ss:[di]
		mov      ah,09h
		int      21h
		pop      ax
		mov      ds,ax         ;восст сегм данн

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
		mov      ax,i
		inc      ax     ;увеличиваем перем цикла
		mov      i,ax
		pop      cx           ;восстанавливаем сх
		sub      [@@SchPu],1
		dec      cx
		cmp      cx,0
		je       @@2
		jmp      @@1
@@2:
;----------- for end 1---------------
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
		mov	ss:[si],al
		inc	si
		inc	bx              ;длина вводимого
		jmp	vvod7
dalshe7:
		mov   ss:[si],byte ptr '$'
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
		mov	i,bp    ;занесение результата
		mov     ah,09           ;перевод строки
		lea     dx,$ln
		int     21h
		pop     cx
		sub      [@@SchPu],1
;------------- конец ввода ------------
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
		mov	ss:[si],al
		inc	si
		inc	bx              ;длина вводимого
		jmp	vvod14
dalshe14:
		mov   ss:[si],byte ptr '$'
		cmp	bx,1        ;введден один символ ?
		je	dalshe15
		mov    ax,1
		jmp    endo
dalshe15:
		mov    si,1h
		mov    al,byte ptr ss:[si]
		mov	c_,al    ;занесение результата
		mov     ah,09           ;перевод строки
		lea     dx,$ln
		int     21h
		pop     cx
		sub      [@@SchPu],1
;------------- конец ввода ------------
;------------- начало ввода ------------
		push     cx
		add      [@@SchPu],1
		mov      si,1h
		mov      bx,0h
vvod21:
		mov	ah,01h		;функция чтения с клавиатуры и эхо
		int	21h		;передача управления в BIOS
		cmp	al,0dh		;сравнивание с Enter
		je	short	dalshe21
		mov	ss:[si],al
		inc	si
		inc	bx              ;длина вводимого
		jmp	vvod21
dalshe21:
		mov   ss:[si],byte ptr '$'
		mov      ax,ds
		push     ax           ;сохр сегм данн
		mov      ax,ss
		mov      ds,ax        ;сегм данн на стек
		mov     si,01h
		lea     di,s      ;адрес куда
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
;---------------- удаление -------------------
		push    cx
		add      [@@SchPu],1
		lea    si,s
		xor     ax,ax
		mov     al,byte ptr [si]
		cmp     ax,0
		jg     @Dela7        ;>
		mov     ax,1
		jmp     endo
@Dela7:
		push     si
		add      [@@SchPu],1
		mov      ax,2     ;заносим в ах число
		push     ax
		add      [@@SchPu],1
		mov      ax,3     ;заносим в ах число
		mov     cx,ax      ;сколько удалять
		pop     ax         ;c какого номера
		sub      [@@SchPu],1
		pop     bx         ;где
		sub      [@@SchPu],1
		cmp     ax,0
		jge     @Dela5        ;>=
		mov     ax,1
		jmp     endo
@Dela5:
		mov     bp,cx
		add     bp,ax   ;установка пользователя
		sub     bp,1    ;1-я буква в строке - индекс 1,а не 0
		xor     dx,dx
		mov     dl,byte ptr [bx] ;истинная длина строки
		sub     dx,bp
		cmp     dx,0
		jge     @Dela6        ;>=
		mov     ax,1
		jmp     endo
@Dela6:
		call    $Del       ;процедура удаления
		pop     cx
		sub      [@@SchPu],1
;---------------- конец удаления -------------------
;------ начало присваивания ------------
		mov      ax,1     ;заносим в ах число
		mov      bx,256   ;заносим в bх размер типа
		mul      bx       ;получаем в ах смещение
		sub      ax,256   ;т к начинается с 0
		mov      si,ax     ;заносим в si смещение
		push     si
		add      [@@SchPu],1
		pop      di
		sub      [@@SchPu],1
		lea      bx,ta
		add      di,bx     ;смещение +ем
;------  пересылка строки из одной переменной в другую-------
		push    cx
		add      [@@SchPu],1
		lea     si,s
		mov     cx,0
		mov     cl,[si]   ;размер строки
		add     cx,1      ;т к байт размера тоже передаем
		rep     movsb
		mov     [di],byte ptr '$'
		pop     cx
		sub      [@@SchPu],1
;------  конец пересылки-------
;------  конец присваивания -------
;---------------- копи -------------------
		push    cx
		add      [@@SchPu],1
		lea    si,d
		push     si        ;сохраняем куда
		add      [@@SchPu],1
		mov      ax,1     ;заносим в ах число
		mov      bx,256   ;заносим в bх размер типа
		mul      bx       ;получаем в ах смещение
		sub      ax,256   ;т к начинается с 0
		mov      si,ax     ;заносим в si смещение
		lea     bx,ta
		add     si,bx
		xor     ax,ax
		mov     al,byte ptr [si]
		cmp     ax,0
		jg     @Copya7        ;>
		mov     ax,1
		jmp     endo
@Copya7:
		push     si        ;сохраняем куда
		add      [@@SchPu],1
		mov      ax,1     ;заносим в ах число
		push     ax
		add      [@@SchPu],1
		mov      ax,2     ;заносим в ах число
		mov     cx,ax      ;сколько 
		pop     ax         ;c какого номера
		sub      [@@SchPu],1
		pop     si         ;откуда
		sub      [@@SchPu],1
		pop     di         ;куда
		sub      [@@SchPu],1
		cmp     ax,0
		jge     @Copya5        ;>=
		mov     ax,1
		jmp     endo
@Copya5:
		mov     bp,cx
		add     bp,ax   ;установка пользователя
		sub     bp,1    ;1-я буква в строке имеет индекс 1,а не 0
		xor     dx,dx
		mov     dl,byte ptr [si] ;истинная длина строки
		sub     dx,bp
		cmp     dx,0
		jge     @Copya6        ;>=
		mov     ax,1
		jmp     endo
@Copya6:
		call    $Copy       ;процедура удаления
		pop     cx
		sub      [@@SchPu],1
;---------------- конец копи -------------------
;---------------- вставка -------------------
		push    cx
		add      [@@SchPu],1
		lea    si,s
		push     si        ;сохраняем откуда
		add      [@@SchPu],1
		lea    si,d
		push     si        ;сохраняем куда
		add      [@@SchPu],1
		mov      ax,1     ;заносим в ах число
		pop     di         ;куда
		sub      [@@SchPu],1
		pop     si         ;откуда, т е что
		sub      [@@SchPu],1
		xor     bx,bx
		xor     dx,dx
		mov     bl,byte ptr [di]
		push    bx
		add     [@@SchPu],1
		mov     dl,byte ptr [si]
		add     bx,dx     ;длина, кот получится после Ins 
		cmp     bx,254    ;тк размер + $ - два байта
		jle     @Insa5        ;<=
		mov     ax,1
		jmp     endo
@Insa5:
		cmp     ax,0
		jg     @Insa6        ;>
		mov     ax,1
		jmp     endo
@Insa6:
		pop     cx
		sub     [@@SchPu],1
		add     cx,1
		cmp     ax,cx
		jle     @Insa7        ;<=
		mov     ax,1
		jmp     endo
@Insa7:
		call    $Ins       ;процедура удаления
		pop     cx
		sub      [@@SchPu],1
;---------------- конец вставки -------------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		lea      dx,d
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;------ начало присваивания ------------
		mov      ax,1     ;заносим в ах число
		sub      ax,1     ;т к начинается с 0
		mov      si,ax     ;заносим в si смещение
		push     si
		add      [@@SchPu],1
		pop      di
		sub      [@@SchPu],1
		lea      bx,ca
		add      di,bx     ;смещение +ем
		mov      al,c_
		mov      [di],al
;------  конец присваивания -------
;------ начало присваивания ------------
		push     si
		add      [@@SchPu],1
		mov      ax,2     ;заносим в ах число
		pop      si
		sub      [@@SchPu],1
		lea     si,s
		add     si,ax
		mov      al,byte ptr [si]
		mov      c_,al
;------  конец присваивания -------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$3
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1
		mov     ah,09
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
$Del    proc     near
		xor     dx,dx
		mov     dl,byte ptr [bx]      ;помещаем исходный размер
		sub     dx,cx        ;получаем новый размер
		mov     [bx],dl      ;помещаем в 1-й байт
		add     bx,ax        ;указ на 1-й удал-мый символ
		push    bx
		add     bx,cx        
		mov     si,bx        ;указ на 1-й символ кот переписывать
		pop     di        ;куда писать  
		mov     cx,dx     ;сколько переписывать
		add     cx,1      ; $ тоже прихватим
		rep     movsb     ;
		ret
$Del    endp
$Copy    proc    near
		mov     [di],cl      ;помещаем в 1-й байт
		inc     di           ;пишем со 2-го байта
		add     si,ax        ;откуда писать  
		rep     movsb     ;
		mov     [di],byte ptr '$'
		ret
$Copy    endp
$Ins    proc    near
		push    di
		push    bx       ;новый размер
		push    di
		push    si
		mov     cx,0
		mov     cl,[di]    ; размер строки 
		sub     cx,ax      ;на сколько сдвинуть
		add     cx,1
		xor     bx,bx
		mov     bl,byte ptr [si]
		mov     si,di    ;si на куда
		add     si,ax    ;с какого эл смещать
		add     si,cx
		sub     si,1
		xor     dx,dx
		mov     dl,byte ptr [di]
		add     di,dx
		add     di,bx   ;адрес переписи
		std
		rep     movsb     ;
		pop     si
		pop     di
		add     di,ax
		cld
		xor     cx,cx
		mov     cl,[si]    ;байт размера не пишем
		add     si,1    ;байт размера не пишем
		rep     movsb     ;
		pop     bx         ;новый размер
		pop     di
		mov     byte ptr [di],bl  ;новый размер
		add     di,bx ;+длина строки(чистая)
		mov     [di+1],byte ptr '$'
		ret
$Ins    endp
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
