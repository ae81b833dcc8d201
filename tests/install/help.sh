#!/usr/bin/env bash
# The language of --help: a table of environments, the first line each tool prints (as UTF-8) and the
# form it comes in (cp866 bytes or UTF-8), through a pipe and on a terminal; the English text the same
# bytes in every English environment, the Russian one whole in code page 866, and with the same options.
#   help.sh PAS86 ASM86 DOS86
set -u
declare -A tool=([pas86]=$1 [asm86]=$2 [dos86]=$3)
declare -A english=([pas86]='usage: pas86 [FILE | --run FILE | --check FILE... | --explain[=json] FILE | --grade TESTS FILE...'
    [asm86]='usage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm'
    [dos86]='Usage: dos86 [options] PROG.EXE')
declare -A russian=([pas86]='использование: pas86 [ФАЙЛ | --run ФАЙЛ | --check ФАЙЛ... | --explain[=json] ФАЙЛ | --grade ТЕСТЫ ФАЙЛ...'
    [asm86]='использование: asm86 [-o ВЫХОД.EXE] [-l ЛИСТИНГ] ФАЙЛ.asm'
    [dos86]='Использование: dos86 [параметры] ПРОГ.EXE')
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

# The help of a tool in a clean environment of the given assignments, through a pipe or ("tty") on a
# terminal.
help_of() { # name where assignments...
    local name=$1 where=$2
    shift 2
    if [ "$where" = tty ]; then
        env -i PATH="$PATH" "$@" script -qec "$(printf '%q' "${tool[$name]}") --help" /dev/null </dev/null |
            tr -d '\r'
    else
        env -i PATH="$PATH" "$@" "${tool[$name]}" --help
    fi
}

#  language form   where  environment
cases=(
    "en      ascii  pipe   LANG=C"
    "en      ascii  pipe   LANG=en_US.UTF-8"
    "en      ascii  pipe   LC_ALL=C LANG=ru_RU.UTF-8"
    "en      ascii  pipe   PAS86_LANG=en LANG=ru_RU.UTF-8"
    "en      ascii  pipe   LC_ALL=en_GB.UTF-8 LC_MESSAGES=ru_RU.UTF-8"
    "ru      cp866  pipe   LANG=ru_RU.UTF-8"
    "ru      cp866  pipe   LC_MESSAGES=ru_RU.UTF-8 LANG=C"
    "ru      cp866  pipe   LC_ALL= LANG=ru_RU.KOI8-R"
    "ru      cp866  pipe   PAS86_LANG=ru LANG=C"
    "ru      utf8   pipe   PAS86_LANG=ru PAS86_CONSOLE=utf8"
    "ru      utf8   pipe   LANG=ru_RU.UTF-8 PAS86_CONSOLE=utf8"
    "ru      cp866  tty    PAS86_LANG=ru LC_ALL=C"
    "ru      utf8   tty    PAS86_LANG=ru LC_ALL=C.UTF-8"
    "ru      cp866  tty    PAS86_LANG=ru LC_ALL=C.UTF-8 PAS86_CONSOLE=cp866"
    "en      ascii  tty    LC_ALL=C.UTF-8"
)
for name in pas86 asm86 dos86; do
    for line in "${cases[@]}"; do
        read -r language form where environment <<<"$line"
        # shellcheck disable=SC2086 # the environment is words of assignments
        first=$(help_of "$name" "$where" $environment | head -n 1)
        [ "$form" = cp866 ] && first=$(printf '%s' "$first" | iconv -f cp866 -t utf-8)
        if [ "$language" = en ]; then expected=${english[$name]}; else expected=${russian[$name]}; fi
        if [ "$first" != "$expected" ]; then
            fail "$name --help ($where, $environment): expected '$expected', got '$first'"
        else
            echo "ok   $name --help ($where, $environment)"
        fi
    done

    plain=$(help_of "$name" pipe LANG=C | od -An -tx1)
    [ "$(help_of "$name" pipe LANG=en_US.UTF-8 PAS86_CONSOLE=utf8 | od -An -tx1)" = "$plain" ] ||
        fail "$name: the English help differs between LANG=C and LANG=en_US.UTF-8"
    # Every character of the Russian text has a code page 866 form.
    [ "$(help_of "$name" pipe PAS86_LANG=ru | iconv -f cp866 -t utf-8)" = \
        "$(help_of "$name" pipe PAS86_LANG=ru PAS86_CONSOLE=utf8)" ] ||
        fail "$name: the Russian help loses characters in code page 866"
    options() { sed -n 's/^ \{1,\}\(--\{0,1\}[a-z][a-z-]*=\{0,1\}\).*/\1/p' | LC_ALL=C sort -u | paste -sd ' '; }
    en_options=$(help_of "$name" pipe LANG=C | options)
    ru_options=$(help_of "$name" pipe PAS86_LANG=ru PAS86_CONSOLE=utf8 | options)
    [ "$en_options" = "$ru_options" ] ||
        fail "$name: the Russian help lists the options '$ru_options', the English one '$en_options'"
done

# Wrong usage shows the help on standard error, in the reader's language, with exit code 2.
shown=$(env -i PATH="$PATH" PAS86_LANG=ru PAS86_CONSOLE=utf8 "${tool[pas86]}" --no-such-option 2>&1 >/dev/null)
code=$?
[[ $code == 2 && $shown == "${russian[pas86]}"* ]] || fail "pas86 --no-such-option in Russian: exit $code, '${shown%%$'\n'*}'"
exit $failed
