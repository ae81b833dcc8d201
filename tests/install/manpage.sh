#!/usr/bin/env bash
# Formats manual pages with man and fails on any warning of the formatter (a bad request, a character
# the page cannot show, a line that cannot be broken), and looks for its first headings: Russian ones in
# a page whose path has a folder ru/.
#   manpage.sh PAGE...    (PAGE: a .1 or .1.gz file)
set -u
# A UTF-8 locale that every Debian machine has, for the Cyrillic messages of pas86(1).
export LC_ALL=C.UTF-8 MANWIDTH=80
failed=0
for page in "$@"; do
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    text=$(man -l "$page" 2>/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL $page:"
        echo "$warnings"
        failed=1
    elif [[ $page == */ru/* && $text != *ИМЯ*ОБЗОР*ОПИСАНИЕ* ]]; then
        echo "FAIL $page: no ИМЯ, ОБЗОР and ОПИСАНИЕ"
        failed=1
    elif [[ $page != */ru/* && $text != *NAME*SYNOPSIS*DESCRIPTION* ]]; then
        echo "FAIL $page: no NAME, SYNOPSIS and DESCRIPTION"
        failed=1
    else
        echo "ok   $page"
    fi
done
exit $failed
