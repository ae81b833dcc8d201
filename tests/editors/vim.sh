#!/usr/bin/env bash
# The Vim files in Vim's silent batch mode: the file type from the setting and from a modeline, the
# syntax groups of a table of places, no error while loading, and :make reading pas86 --check's lines
# into the quickfix list with their line, column and number.
#   vim.sh PAS86 VIMFILES   (VIMFILES: dist/vim, or an installed vimfiles folder)
set -u
pas86=$(realpath "$1")
vimfiles=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

printf 'PROGRAM p; /* note */\nVAR a : INTEGER;\nBEGIN\n  a := 12 +;\n  WRITE(%s);\nEND.\n' "'txt'" >prog.pas
printf 'PROGRAM q;\nBEGIN WRITE(1) ? ;\nEND.\n/* vim: set ft=pas86: */\n' >other.p
printf 'PROGRAM p;\nBEGIN END.\n' >good.pas

# Runs Vim on FILE with the commands, the setting g:pas86_pas_files given as VALUE; prints what the
# commands wrote with `call Out(...)`, then any error message Vim kept.
in_vim() { # value file command...
    local value=$1 file=$2
    shift 2
    local commands=()
    for c in "$@"; do commands+=(-c "$c"); done
    rm -f out.txt
    timeout 30 vim -Nu NONE -i NONE -Es --cmd "set rtp^=$vimfiles" --cmd 'set modeline' \
        --cmd "let g:pas86_pas_files = $value" --cmd "let g:pas86_program = '$pas86'" \
        --cmd 'let g:Out = {text -> writefile([text], "out.txt", "a")}' \
        -c 'filetype plugin on' -c 'syntax on' -c "edit $file" "${commands[@]}" \
        -c 'if v:errmsg != "" | call Out("error: " . v:errmsg) | endif' -c 'qa!' >/dev/null 2>&1
    cat out.txt 2>/dev/null
}

expect() { # what got expected
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected '$3', got '$2'"
        failed=1
    else
        echo "ok   $1"
    fi
}

expect 'a .pas file with the setting' "$(in_vim 1 prog.pas 'call Out(&filetype)')" pas86
expect 'a .pas file without it is left to Vim' "$(in_vim 0 prog.pas 'call Out(&filetype == "pas86")')" 0
expect 'a modeline' "$(in_vim 0 other.p 'call Out(&filetype)')" pas86

#     line column group
places='1 1 pas86Declaration
1 12 pas86Comment
2 9 pas86Type
3 1 pas86Statement
4 3 0
4 5 pas86Assign
4 8 pas86Number
4 11 pas86Separator
5 3 pas86Function
5 9 pas86Literal'
while read -r line column group; do
    [ "$group" = 0 ] && group=''
    got=$(in_vim 1 prog.pas "call Out(synIDattr(synID($line, $column, 1), 'name'))")
    expect "syntax at $line:$column" "$got" "$group"
done <<<"$places"

expect ':make on an error' "$(in_vim 1 prog.pas 'silent make!' \
    'for e in getqflist() | call Out(printf("%d %d %d %d %s", e.valid, e.lnum, e.col, e.nr, e.text)) | endfor')" \
    '1 4 12 19 Неверный синтаксис'
expect ':make in a file of the modeline' "$(in_vim 0 other.p 'silent make!' \
    'for e in getqflist() | call Out(printf("%d %d %d %d", e.valid, e.lnum, e.col, e.nr)) | endfor')" \
    '1 2 16 12'
expect ':make on a program that compiles' "$(in_vim 1 good.pas 'silent make!' \
    'call Out(len(filter(getqflist(), "v:val.valid")))')" 0
rm -f out.txt
expect 'nothing written beside the programs' "$(ls)" "good.pas
other.p
prog.pas"
exit $failed
