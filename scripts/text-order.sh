#!/usr/bin/env bash
# Writes cmake/lookup-text-order.txt: the functions a batch lookup runs, one symbol a line, which
# the link of tessary places together at the start of its text (lld, CMakeLists.txt). A lookup
# is mostly process start, and every 64 KiB of text it touches is a page fault; spread over the
# whole text, its code cost about 20 of them. Run it again after large changes to what a lookup
# runs: a name the file lacks is only placed where the compiler put it, and a name the program
# no longer has is passed over, so a stale file costs some speed and nothing else.
#
#   scripts/text-order.sh BUILD_DIR [NODELIST]
#
# BUILD_DIR is a Release (or RelWithDebInfo) build without sanitizers; the lookups run under
# valgrind's callgrind, which names every function that ran.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/text-order.sh BUILD_DIR [NODELIST]}"
nodelist="${2:-$here/data/sample/NODELIST.350}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"
for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-order.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.log" ||
  { cat "$work/compile.log" >&2; exit 1; }
# The first node listed and an address after every one: a lookup that finds and one that does not.
first="$(awk -F, '/^;/ { next } $1 == "Zone" { z = $2; n = $2; next }
  ($1 == "Region" || $1 == "Host") { n = $2; next }
  $2 ~ /^[0-9]+$/ { print z ":" n "/" $2; exit }' "$nodelist")"
[ -n "$first" ] || { echo "no node found in $nodelist" >&2; exit 1; }

run=0
for criterion in "$first" "65535:65535/65535"; do
  run=$((run + 1))
  FD="$work/db" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run$run.out" \
    "$tessary" "/CRITERION:$criterion" "/DROP:$work/drop.txt" </dev/null >/dev/null 2>"$work/run$run.log" ||
    [ $? -eq 1 ] || { cat "$work/run$run.log" >&2; exit 1; }
done
head -c 1 "$work/drop.txt" | grep -q 0 || { echo "the lookup of 65535:65535/65535 found something" >&2; exit 1; }

# callgrind names a function once, at its first appearance as fn= (ran) or cfn= (was called);
# "'2" marks a recursion level, "(below main)" and bare addresses are no symbols.
{
  echo "# The functions a batch lookup runs: made by scripts/text-order.sh, read by the link."
  cat "$work"/run*.out | sed -n -E 's/^c?fn=\([0-9]+\) (.*)$/\1/p' | sed -E "s/'[0-9]+$//" |
    grep -v -E '^\(below main\)$|^0x[0-9a-f]+$' | LC_ALL=C sort -u
} >"$here/cmake/lookup-text-order.txt"
echo "$(($(wc -l <"$here/cmake/lookup-text-order.txt") - 1)) functions in cmake/lookup-text-order.txt"
