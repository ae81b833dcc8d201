	page 60,132
	TITLE EndFil - результат работы компилятора
	STSG    SEGMENT PARA STACK
		dw        128        dup(?)
	STSG    ENDS
;----------------------------------------
	DATASG  SEGMENT
		$Error	db	'Ошибка !!!','$'
		$ln	db	13,10,'$'
		$1	db	' ','$'
		$2	db	?
		i	dw	?
		j	dw	?
		p	dw	?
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
;----------- for begin 1 ---------------
		mov      ax,1     ;заносим в ах число
		mov	 i,ax
		push     ax      ;помещаем в стек начальн. зн-е перем цикла
		add      [@@SchPu],1
		mov      ax,9     ;заносим в ах число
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
;----------- for begin 3 ---------------
		mov      ax,1     ;заносим в ах число
		mov	 j,ax
		push     ax      ;помещаем в стек начальн. зн-е перем цикла
		add      [@@SchPu],1
		mov      ax,9     ;заносим в ах число
		pop      bx      ;извлекаем нач знач
		sub      [@@SchPu],1
		sub      ax,bx
		cmp      ax,0
		jge      @@noterr3       ; 
		jmp      endo   ; ошибка, т к д б >0
@@noterr3:
		mov      cx,ax
		add      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 
@@3:
		push     cx
		add      [@@SchPu],1
;------ начало присваивания ------------
		mov      ax,i     ;заносим в ах идентиф-р или смещение
		push     ax
		add      [@@SchPu],1
		mov      ax,j     ;заносим в ах идентиф-р или смещение
		pop      bx
		sub      [@@SchPu],1
		mul      bx
		mov	 p,ax
;------ конец присваивания ------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1

		mov      di,0Ch
		mov      ss:[di],byte ptr '$'
		dec      di
		mov      ax,p     ;заносим в ах идентиф-р или смещение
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
		lea     dx,$1
		int     21h

		pop     cx
		sub      [@@SchPu],1
;----------- End Write ---------------
		mov      ax,j
		inc      ax     ;увеличиваем перем цикла
		mov      j,ax
		pop      cx           ;восстанавливаем сх
		sub      [@@SchPu],1
		dec      cx
		cmp      cx,0
		je       @@4
		jmp      @@3
@@4:
;----------- for end 3---------------
;----------- Write ---------------
		push     cx
		add      [@@SchPu],1
		mov     ah,09
		lea     dx,$ln
		int     21h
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
