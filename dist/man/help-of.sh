#!/bin/sh
# A tool's --help and --version as help2man reads them: the headings it knows are spelt its way, so that
# "usage:" becomes the synopsis and "options:" the list of options.
tool=$1
shift
"$tool" "$@" | sed -e 's/^usage:/Usage:/' -e 's/^options:/Options:/' -e 's/^[Ee]xit codes:$/*Exit status*/'
