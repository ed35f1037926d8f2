#!/usr/bin/env bash
# --json against the batch lookup it sits beside: the JSON Lines of the largest net and of
# every entry ("="), each beside a batch lookup of one node, alternating in one loop.
# Prints medians in milliseconds and the ratios.
#
#   bench/json_output.sh [BUILD_DIR] [NODELIST] [RUNS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-21}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"

for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-json.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.log" ||
  { cat "$work/compile.log" >&2; exit 1; }

read -r zone net node < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
export FD="$work/db"
echo "nodelist: $nodelist"
echo "net:      $zone:$net ($("$tessary" --json "$zone:$net/?" | wc -l) entries)," \
  "every entry: $("$tessary" --json = | wc -l) lines"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e6 }'; }
stamp() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t="${EPOCHREALTIME/[.,]/}"
    STAMP=$((10#$t * 1000))
  else
    STAMP=$(date +%s%N)
  fi
}

lookup=() net_json=() all_json=()
for ((i = 0; i < runs; i++)); do
  stamp; t0=$STAMP
  "$tessary" "/CRITERION:$zone:$net/$node" "/DROP:$work/drop.txt" </dev/null >/dev/null
  stamp; t1=$STAMP
  "$tessary" --json "$zone:$net/?" >/dev/null
  stamp; t2=$STAMP
  "$tessary" --json = >/dev/null
  stamp; t3=$STAMP
  lookup+=($((t1 - t0))) net_json+=($((t2 - t1))) all_json+=($((t3 - t2)))
done
l=$(printf '%s\n' "${lookup[@]}" | median)
n=$(printf '%s\n' "${net_json[@]}" | median)
a=$(printf '%s\n' "${all_json[@]}" | median)
echo "medians of $runs runs, in ms:"
printf '  %-16s %-16s %-16s\n' "batch lookup" "--json net" "--json ="
printf '  %-16s %-16s %-16s\n' "$(ms "$l")" "$(ms "$n")" "$(ms "$a")"
awk -v l="$l" -v n="$n" 'BEGIN { printf "--json net / lookup: %.2f (target: at most 2)\n", n / l }'
awk -v a="$a" 'BEGIN { printf "--json =:            %.1f ms (target: under 100)\n", a / 1e6 }'
