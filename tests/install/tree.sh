#!/usr/bin/env bash
# An installed tree under PREFIX (a `cmake --install` prefix, or the /usr of an unpacked package): the
# files in their places, the manual pages, the completion, the Vim files, and the examples run through the installed
# pas86 --run from folders of their own, once as installed and once copied alone into another folder.
#   tree.sh PREFIX
set -u
prefix=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

for file in bin/pas86 bin/asm86 bin/dos86 \
    share/man/man1/pas86.1.gz share/man/man1/asm86.1.gz share/man/man1/dos86.1.gz \
    share/man/ru/man1/pas86.1.gz share/man/ru/man1/asm86.1.gz share/man/ru/man1/dos86.1.gz \
    share/bash-completion/completions/pas86 share/bash-completion/completions/asm86 \
    share/bash-completion/completions/dos86 \
    share/doc/pas86/README.md share/doc/pas86/ru/student.md share/doc/pas86/ru/teacher.md \
    share/doc/pas86/examples/hello.pas share/doc/pas86/examples/hello.out \
    share/vim/vimfiles/syntax/pas86.vim share/vim/vimfiles/ftdetect/pas86.vim \
    share/vim/vimfiles/ftplugin/pas86.vim share/vim/vimfiles/compiler/pas86.vim; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for tool in pas86 asm86 dos86; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not executable"
done

"$here/manpage.sh" "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/ru/man1/*.1.gz || failed=1

# man finds the page of the reader's language in the tree: the Russian one in a Russian locale (told by
# -L, as the machine may have no Russian locale), the English one otherwise.
for tool in pas86 asm86 dos86; do
    shown=$(MANPATH=$prefix/share/man LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru "$tool" 2>/dev/null)
    [[ $shown == *ИМЯ* ]] || fail "man -L ru $tool does not show the Russian page"
    shown=$(MANPATH=$prefix/share/man LC_ALL=C.UTF-8 MANWIDTH=80 man -L C "$tool" 2>/dev/null)
    [[ $shown == *NAME* && $shown != *ИМЯ* ]] || fail "man -L C $tool does not show the English page"
done

for tool in pas86 asm86 dos86; do
    bash --norc -c 'source "$1" && complete -p "$2" >/dev/null' _ \
        "$prefix/share/bash-completion/completions/$tool" "$tool" || fail "no completion for $tool"
done

if command -v vim >/dev/null; then
    echo "--- the Vim files as installed"
    "$here/../editors/vim.sh" "$prefix/bin/pas86" "$prefix/share/vim/vimfiles" >/dev/null || fail "the installed Vim files"
fi

echo "--- pas86 as installed"
"$here/examples.sh" "$prefix/share/doc/pas86/examples" "$prefix/bin/pas86" || failed=1

echo "--- pas86 alone in another folder, the installed tools on the PATH"
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$prefix/bin/pas86" "$alone/"
PATH="$prefix/bin:$PATH" "$here/examples.sh" "$prefix/share/doc/pas86/examples" "$alone/pas86" || failed=1
exit $failed
