" Vim syntax file for pas86 programs: reserved words and identifiers in any case, decimal numbers,
" literals and /* */ comments on one line, the separators.
if exists('b:current_syntax')
  finish
endif

syntax case ignore
syntax keyword pas86Statement BEGIN END FOR TO DOWNTO DO IF THEN ELSE CASE OF WHILE REPEAT UNTIL WITH
syntax keyword pas86Declaration PROGRAM USES LABEL CONST TYPE VAR PROCEDURE FUNCTION
syntax keyword pas86Type CHAR BYTE INTEGER WORD REAL LONGINT SHORTINT SET ARRAY STRING BOOLEAN
syntax keyword pas86Function LENGTH DEL INS COPY WRITE WRITELN READ READLN INC DEC ORD CHR SUCC PRED
syntax keyword pas86Function PRESS CLEAR
syntax keyword pas86Operator DIV
syntax case match

" The later of two matches at one place wins: the separators first, so that a comment's "/" is the
" comment's.
syntax match pas86Separator "[<>=*/+\-,.();:^\[\]]"
syntax match pas86Assign ":="
syntax match pas86Number "\<\d\+\>"
syntax match pas86Literal "'[^']*'"
syntax match pas86Unclosed "'[^']*$"
syntax match pas86Comment "/\*.\{-}\*/"
syntax match pas86Unclosed "/\*\(.*\*/\)\@!.*$"

highlight default link pas86Statement Statement
highlight default link pas86Declaration Keyword
highlight default link pas86Type Type
highlight default link pas86Function Function
highlight default link pas86Operator Operator
highlight default link pas86Number Number
highlight default link pas86Literal String
highlight default link pas86Comment Comment
highlight default link pas86Unclosed Error
highlight default link pas86Separator Delimiter
highlight default link pas86Assign Operator

let b:current_syntax = 'pas86'
