#!/usr/bin/env bash
# The bash completion of pas86, asm86 and dos86: what it offers for a table of command lines, in a folder
# of sample files, and that it offers every option each tool's --help lists.
#   completion.sh COMPLETION_FILE PAS86 ASM86 DOS86
set -u
script=$(realpath "$1")
declare -A tool=([pas86]=$(realpath "$2") [asm86]=$(realpath "$3") [dos86]=$(realpath "$4"))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub 'my dir'
touch a.pas B.PAS c.txt sub/x.pas 'my dir/y.pas' p.exe Q.EXE q.asm plain

# The replies for the words of a command line (the last one being completed; "" for a new word),
# sorted and joined by "|".
replies() {
    bash --norc -c '
        source "$1" || exit 1
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        function=$(complete -p "$1" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
        "$function"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"
    ' _ "$script" "$@" || echo "(the completion failed)"
}

failed=0
check() { # expected words...
    local expected=$1
    shift
    local got
    got=$(replies "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAIL [$*]: expected '$expected', got '$got'"
        failed=1
    else
        echo "ok   [$*] -> $got"
    fi
}

#     replies                         command line
check '--report=|--run'               pas86 --r
check '--check|--explain|--explain=|--grade|--help|--jobs=|--min-match=|--report=|--run|--similar|--steps=|--threshold=|--time=|--version' pas86 -
check '--jobs=|--report=|--steps=|--time=' pas86 --grade -
check '--jobs=|--report=|--steps=|--time=' pas86 --grade --jobs=2 -
check '--jobs=|--min-match=|--threshold=' pas86 --similar -
# After the first operand a word that begins with "-" is a file: none of the sample files is.
check ''                              pas86 --grade tests -
check ''                              pas86 --grade --report grades.csv tests -
check ''                              pas86 --similar a.pas -
check ''                              pas86 --similar -- -
check 'B.PAS|Q.EXE|a.pas|c.txt|my dir|p.exe|plain|q.asm|sub' pas86 --grade --report ''
check 'B.PAS|a.pas|my dir|sub'        pas86 --similar a.pas ''
check 'B.PAS|a.pas|my dir|sub'        pas86 --grade sub a.pas ''
check '--report=p.exe|--report=plain' pas86 --grade --report=p
check 'B.PAS|a.pas|my dir|sub'        pas86 ''
check 'B.PAS|a.pas|my dir|sub'        pas86 --run ''
check 'B.PAS|a.pas|my dir|sub'        pas86 --check a.pas ''
check ''                              pas86 --check -
check '--check'                       pas86 --ch
check '--explain|--explain='          pas86 --e
check '--explain=json'                pas86 --explain=
check 'json'                          pas86 --explain =
check 'B.PAS|a.pas|my dir|sub'        pas86 --explain ''
check 'B.PAS|a.pas|my dir|sub'        pas86 --explain = json ''
check ''                              pas86 --explain a.pas ''
check 'my dir'                        pas86 my
check 'sub/x.pas'                     pas86 sub/
check ''                              pas86 a.pas ''
check '--help|--version|-l|-o'        asm86 -
check 'my dir|q.asm|sub'              asm86 ''
check 'Q.EXE|my dir|p.exe|sub'        asm86 -o ''
check 'p.exe|plain'                   asm86 -l p
check 'my dir|q.asm|sub'              asm86 -o p.exe ''
check ''                              asm86 q.asm ''
check '--screen=|--stats|--steps='    dos86 --s
check '--trace|--trace='               dos86 --tr
check '--listing=p.exe|--listing=plain' dos86 --listing=p
check 'p.exe|plain'                   dos86 --listing = p
check '--screen=raw|--screen=utf8'    dos86 --screen=
check 'raw|utf8'                      dos86 --screen =
check 'utf8'                          dos86 --screen = u
check 'Q.EXE|my dir|p.exe|sub'        dos86 --screen = raw ''
check 'Q.EXE|my dir|p.exe|sub'        dos86 --steps=5 ''
check ''                              dos86 p.exe ''

# Every option that --help lists is offered.
for name in pas86 asm86 dos86; do
    offered="|$(replies "$name" -)|"
    for option in $("${tool[$name]}" --help | sed -n 's/^ \{1,\}\(--\{0,1\}[a-z][a-z-]*=\{0,1\}\).*/\1/p'); do
        if [[ $offered != *"|$option|"* ]]; then
            echo "FAIL $name: --help lists $option, the completion does not offer it"
            failed=1
        fi
    done
done
exit $failed
