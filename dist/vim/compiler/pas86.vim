" Vim compiler file for pas86: :make checks the current file with pas86 --check, which writes nothing
" beside it, and reads its error lines, FILE:LINE:COLUMN: ошибка N: TEXT, into the quickfix list.
" g:pas86_program names the program where it is not "pas86" on the PATH.
if exists('current_compiler')
  finish
endif
let current_compiler = 'pas86'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" The output of :make goes to a file, which pas86 --check writes in UTF-8.
execute 'CompilerSet makeprg=' . escape(shellescape(get(g:, 'pas86_program', 'pas86')), ' \|"') . '\ --check\ %:S'
CompilerSet errorformat=%f:%l:%c:\ ошибка\ %n:\ %m
