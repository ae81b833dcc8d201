" pas86 programs: by a modeline ("/* vim: set ft=pas86: */"), or every .pas file where
" g:pas86_pas_files is set (other Pascal dialects claim .pas too: Vim takes them for Pascal).
autocmd BufNewFile,BufRead *.pas,*.PAS if get(g:, 'pas86_pas_files', 0) | set filetype=pas86 | endif
