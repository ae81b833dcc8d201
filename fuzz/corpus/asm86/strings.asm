	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	'Hello, world','$'
		$2	db	' has ','$'
		$3	db	' characters','$'
		$4	db	'COPY(t, s, 1, 5) gives ','$'
		$5	db	' big','$'
		$6	db	'INS(t, s, 7) gives ','$'
		$7	db	'DEL(s, 1, 7) gives ','$'
		$8	db	?
		s	db	256	dup(?)
		t	db	256	dup(?)
		n	dw	?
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
;------ начало присваивания ------------
;------  пересылка литерала в строку-------
		push    cx
		add      [@@SchPu],1
		lea     si,$1
		lea     di,$2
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
		mov      ax,0
		lea      bx,s      ;массив
		mov      al,byte ptr [bx]       ;это LENGTH
		mov	 n,ax
;------ конец присваивания ------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		lea      dx,s
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		mov     ah,09
		lea     dx,$2
		int     21h

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,n     ;заносим в ах идентиф-р или смещение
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

		mov     ah,09
		lea     dx,$3
		int     21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;---------------- копи -------------------
		push    cx
		add      [@@SchPu],1
		lea    si,t
		push     si        ;сохраняем куда
		add      [@@SchPu],1
		lea    si,s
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
		mov      ax,5     ;заносим в ах число
		mov     cx,ax      ;сколько 
		pop     ax         ;c какого номера
		sub      [@@SchPu],1
		pop     si         ;откуда
		sub      [@@SchPu],1
		pop     di         ;куда
		sub      [@@SchPu],1
		cmp     ax,0
		jg     @Copya5        ;>
		mov     ax,1
		jmp     endo
@Copya5:
		cmp     cx,0
		jge     @Copya8        ;>=
		mov     ax,1
		jmp     endo
@Copya8:
		mov     bp,ax   ;c какого номера
		sub     bp,1    ;1-я буква в строке имеет индекс 1,а не 0
		xor     dx,dx
		mov     dl,byte ptr [si] ;истинная длина строки
		sub     dx,bp
		cmp     dx,cx   ;символов до конца не меньше, чем копировать
		jge     @Copya6        ;>=
		mov     ax,1
		jmp     endo
@Copya6:
		call    $Copy       ;процедура удаления
		pop     cx
		sub      [@@SchPu],1
;---------------- конец копи -------------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$4
		int     21h

		lea      dx,t
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
;------ начало присваивания ------------
;------  пересылка литерала в строку-------
		push    cx
		add      [@@SchPu],1
		lea     si,$5
		lea     di,$6
		sub     di,si     ;в di размер литерала
		sub     di,1      ;т к $ не передаем
		mov     cx,di
		lea     di,t
		mov     [di],cl        ;первый бай - размер
		inc     di             ;пишем со второго байта
		rep     movsb
		mov     [di],byte ptr '$'
		sub      [@@SchPu],1
		pop     cx
;------  конец пересылки литерала в строку-------
;------  конец присваивания -------
;---------------- вставка -------------------
		push    cx
		add      [@@SchPu],1
		lea    si,t
		push     si        ;сохраняем откуда
		add      [@@SchPu],1
		lea    si,s
		push     si        ;сохраняем куда
		add      [@@SchPu],1
		mov      ax,7     ;заносим в ах число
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

		mov     ah,09
		lea     dx,$6
		int     21h

		lea      dx,s
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

		mov     ah,09       ;перевод строки
		lea     dx,$ln
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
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
		mov      ax,1     ;заносим в ах число
		push     ax
		add      [@@SchPu],1
		mov      ax,7     ;заносим в ах число
		mov     cx,ax      ;сколько удалять
		pop     ax         ;c какого номера
		sub      [@@SchPu],1
		pop     bx         ;где
		sub      [@@SchPu],1
		cmp     ax,0
		jg     @Dela5        ;>
		mov     ax,1
		jmp     endo
@Dela5:
		cmp     cx,0
		jge     @Dela8        ;>=
		mov     ax,1
		jmp     endo
@Dela8:
		mov     bp,ax   ;c какого номера
		sub     bp,1    ;1-я буква в строке - индекс 1,а не 0
		xor     dx,dx
		mov     dl,byte ptr [bx] ;истинная длина строки
		sub     dx,bp
		cmp     dx,cx   ;символов до конца не меньше, чем удалять
		jge     @Dela6        ;>=
		mov     ax,1
		jmp     endo
@Dela6:
		call    $Del       ;процедура удаления
		pop     cx
		sub      [@@SchPu],1
;---------------- конец удаления -------------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov     ah,09
		lea     dx,$7
		int     21h

		lea      dx,s
		inc      dx       ;первый байт - длина
		mov      ah,09h
		int      21h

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
		sub     cx,ax     ;только символы после удаляемых:
		add     cx,1      ;новый размер - позиция + 1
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
	CODESG  ENDS
		END  MAIN
