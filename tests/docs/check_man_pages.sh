#!/bin/sh
# The man pages format without a single groff warning, and tessary-compile(1) describes
# every option that tessary-compile --help lists.
#   check_man_pages.sh DOCS_DIR TESSARY_COMPILE
set -u
docs=$1
compiler=$2
status=0
command -v groff >/dev/null || { echo "groff not found (Debian package groff-base)"; exit 1; }
for page in "$docs/tessary.1" "$docs/tessary-compile.1"; do
  [ -f "$page" ] || { echo "missing $page"; status=1; continue; }
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
options=$("$compiler" --help | sed -n 's/^  \(-[-a-z]*\).*/\1/p')
[ -n "$options" ] || { echo "no options in tessary-compile --help"; exit 1; }
for option in $options; do
  escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
  grep -q -- "$escaped" "$docs/tessary-compile.1" || {
    echo "tessary-compile(1) does not describe $option"
    status=1
  }
done
exit $status
