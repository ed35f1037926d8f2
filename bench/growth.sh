#!/usr/bin/env bash
# How the costs grow with the list: the world list 1, 4 and 16 times over (zones renumbered,
# bench/make_growth_list.py), each compiled, then a lookup of one address, the JSON listing
# of the largest net and a =text search that matches a few entries and one that matches
# none, each a whole process. Prints a table of medians in milliseconds and the peak memory
# of the =text runs. The lookup and the net list should stay flat, =text grow with the list
# (and its memory with what it finds), the compile as n log n. 16 times is more than the
# database format addresses (lines within 16 MiB of a file) and is refused by the compiler,
# which the table says; FACTORS "1 2 4 5" stays within it.
#
#   bench/growth.sh [BUILD_DIR] [NODELIST] [RUNS] [FACTORS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-11}"
factors="${4:-1 4 16}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"

for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 makes the lists" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-growth.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# In the first copy, so the same entries are asked for at every size.
read -r zone net node < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
text="${GROWTH_TEXT:-Moscow}"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
stamp() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t="${EPOCHREALTIME/[.,]/}"
    STAMP=$((10#$t * 1000))
  else
    STAMP=$(date +%s%N)
  fi
}
# Median of RUNS runs of the command, in ms.
timed() {
  local times=() t0
  for ((i = 0; i < runs; i++)); do
    stamp; t0=$STAMP
    "$@" </dev/null >/dev/null 2>&1 || true
    stamp
    times+=($((STAMP - t0)))
  done
  printf '%s\n' "${times[@]}" | median | awk '{ printf "%.2f", $1 / 1e6 }'
}
# Peak resident memory of one run, in MB (a search that finds nothing ends with 1).
peak() {
  { /usr/bin/time -f '%M' "$@" </dev/null 2>&1 >/dev/null || true; } | tail -1 |
    awk '{ printf "%.1f", $1 / 1024 }'
}

echo "list: $nodelist; lookup $zone:$net/$node, net list $zone:$net/?, =$text; medians of $runs runs"
printf '%-7s %-9s %-10s %-9s %-9s %-9s %-11s %-10s %-10s\n' factor entries compile lookup "net list" "=$text" "=none" "MB =$text" "MB =none"
for factor in $factors; do
  list="$work/NODELIST.$factor"
  python3 "$here/bench/make_growth_list.py" "$nodelist" "$factor" "$list"
  db="$work/db$factor"
  entries=$(grep -c '^[A-Za-z]*,' "$list" || true)
  # Record offsets are 24 bits: a list's lines must start within its first 16 MiB, which
  # the world list passes at a bit over 5 times; the compiler refuses a larger one whole.
  if ! "$compiler" --quiet --setup --home 2:280/100 -o "$db" "$list" 2>"$work/refused"; then
    printf '%-7s %-9s %s\n' "${factor}x" "$entries" "not compiled: $(tail -1 "$work/refused")"
    rm -rf "$db" "$list"
    continue
  fi
  compile_ms=$(timed sh -c "rm -rf '$work/c' && exec '$compiler' --quiet -o '$work/c' '$list'")
  export FD="$db"
  lookup_ms=$(timed "$tessary" "/CRITERION:$zone:$net/$node" "/DROP:$work/drop.txt")
  head -c 1 "$work/drop.txt" | grep -q 1 || { echo "the lookup of $zone:$net/$node found nothing" >&2; exit 1; }
  net_ms=$(timed "$tessary" --json "$zone:$net/?")
  text_ms=$(timed "$tessary" --json "=$text")
  none_ms=$(timed "$tessary" --json "=zqxjkvw")
  text_mb=$(peak "$tessary" --json "=$text")
  none_mb=$(peak "$tessary" --json "=zqxjkvw")
  unset FD
  printf '%-7s %-9s %-10s %-9s %-9s %-9s %-11s %-10s %-10s\n' "${factor}x" "$entries" \
    "$compile_ms" "$lookup_ms" "$net_ms" "$text_ms" "$none_ms" "$text_mb" "$none_mb"
  rm -rf "$db" "$list" "$work/c"
done
