#!/bin/sh
# A tool's --help and --version as help2man reads them: the headings it knows are spelt its way, so that
# "usage:" becomes the synopsis and "options:" the list of options, in English and in Russian.
tool=$1
shift
"$tool" "$@" | sed -e 's/^usage:/Usage:/' -e 's/^options:/Options:/' -e 's/^[Ee]xit codes:$/*Exit status*/' \
    -e 's/^\(И\|и\)спользование:/Usage:/' -e 's/^\(П\|п\)араметры:$/Options:/' -e 's/^\(К\|к\)оды завершения:$/*Exit status*/'
