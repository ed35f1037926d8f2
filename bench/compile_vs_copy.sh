#!/usr/bin/env bash
# The compile of a nodelist as a whole process, against what its input and output alone
# cost: a copy floor that reads the list in one read and writes files of the database's
# sizes, once as they are and once each synced as the compiler syncs its own (what a sync
# costs depends on the disk and on what else is written meanwhile), and a cat of the list. With a bench
# build (Google Benchmark) beside it, also the compile measured inside the process. Rounds
# alternate, so the machine's state is the same for each; prints medians in milliseconds.
#
#   bench/compile_vs_copy.sh [BUILD_DIR] [NODELIST] [RUNS] [BENCH_BUILD_DIR]
# BEFORE=<an older tessary-compile> times that one too, in the same rounds.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-21}"
bench_build="${4:-}"
compiler="$build/tools/compile/tessary-compile"

[ -x "$compiler" ] || { echo "missing $compiler: build first (cmake --build $build)" >&2; exit 1; }
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-compile-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# One compile first: the files it writes give the floor its sizes.
"$compiler" --quiet -o "$work/sizes" "$nodelist" 2>/dev/null
sizes=""
for f in "$work/sizes"/*; do sizes="$sizes $(stat -c %s "$f")"; done
total=$(awk -v s="$sizes" 'BEGIN { n = split(s, v, " "); for (i = 1; i <= n; i++) t += v[i]; print t }')

cc="${CC:-cc}"
command -v "$cc" >/dev/null || { echo "no C compiler ($cc) for the floor program" >&2; exit 1; }
cat >"$work/floor.c" <<'EOF'
/* floor SYNC LIST FOLDER SIZE...: reads LIST in one read, then in a new FOLDER writes one
   file of each SIZE, taking its bytes from the list over and over; synced when SYNC is 1. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char** argv) {
  const int synced = argv[1][0] == '1';
  argv++;
  argc--;
  int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || st.st_size == 0) return 1;
  char* list = malloc((size_t)st.st_size);
  if (!list || read(in, list, (size_t)st.st_size) != st.st_size) return 1;
  close(in);
  if (mkdir(argv[2], 0755) != 0) return 1;
  for (int i = 3; i < argc; i++) {
    char name[4096];
    snprintf(name, sizeof name, "%s/%d", argv[2], i);
    int out = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) return 1;
    long left = atol(argv[i]);
    while (left > 0) {
      long n = left < st.st_size ? left : st.st_size;
      if (write(out, list, (size_t)n) != n) return 1;
      left -= n;
    }
    if ((synced && fsync(out) != 0) || close(out) != 0) return 1;
  }
  return 0;
}
EOF
"$cc" -O2 -o "$work/floor" "$work/floor.c"

echo "nodelist: $nodelist ($(stat -c %s "$nodelist") bytes; database $total bytes in $(echo $sizes | wc -w) files)"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.2f\n", ns / 1e6 }'; }
stamp() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t="${EPOCHREALTIME/[.,]/}"
    STAMP=$((10#$t * 1000))
  else
    STAMP=$(date +%s%N)
  fi
}

cat_times=()
floor_times=()
synced_times=()
compile_times=()
before_times=()
before="${BEFORE:-}"
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/copy" "$work/synced" "$work/db"
  stamp; t0=$STAMP
  cat "$nodelist" >/dev/null
  stamp; t1=$STAMP
  # shellcheck disable=SC2086
  "$work/floor" 0 "$nodelist" "$work/copy" $sizes
  stamp; t5=$STAMP
  # shellcheck disable=SC2086
  "$work/floor" 1 "$nodelist" "$work/synced" $sizes
  stamp; t2=$STAMP
  synced_times+=($((t2 - t5)))
  "$compiler" --quiet -o "$work/db" "$nodelist" 2>/dev/null
  stamp; t3=$STAMP
  if [ -n "$before" ]; then
    rm -rf "$work/db-before"
    stamp; t4=$STAMP
    "$before" --quiet -o "$work/db-before" "$nodelist" 2>/dev/null
    stamp
    before_times+=($((STAMP - t4)))
  fi
  cat_times+=($((t1 - t0)))
  floor_times+=($((t5 - t1)))
  compile_times+=($((t3 - t2)))
done
[ -f "$work/db/NODELIST.FDX" ] || { echo "the compile wrote no database" >&2; exit 1; }

c=$(printf '%s\n' "${cat_times[@]}" | median)
f=$(printf '%s\n' "${floor_times[@]}" | median)
y=$(printf '%s\n' "${synced_times[@]}" | median)
p=$(printf '%s\n' "${compile_times[@]}" | median)
echo "medians of $runs runs, in ms:"
printf '  %-12s %-12s %-14s %-12s\n' cat "copy floor" "synced floor" compile
printf '  %-12s %-12s %-14s %-12s\n' "$(ms "$c")" "$(ms "$f")" "$(ms "$y")" "$(ms "$p")"
if [ -n "$before" ]; then
  b=$(printf '%s\n' "${before_times[@]}" | median)
  echo "  before ($before): $(ms "$b") ms, $(awk -v f="$f" -v b="$b" 'BEGIN { printf "%.2f", b / f }') x the copy floor, $(awk -v y="$y" -v b="$b" 'BEGIN { printf "%.2f", b / y }') x the synced floor"
fi
awk -v f="$f" -v p="$p" 'BEGIN { printf "compile / copy floor:                %.2f (target: at most 2.5)\n", p / f }'
awk -v y="$y" -v p="$p" 'BEGIN { printf "compile / synced floor:              %.2f\n", p / y }'
awk -v p="$p" 'BEGIN { printf "compile, whole process:              %.2f ms (target: at most 10)\n", p / 1e6 }'

# The same compile inside one process, from the Google Benchmark program of a bench build.
in_process="${bench_build:+$bench_build/bench/bench_compile_bench}"
if [ -n "$in_process" ] && [ -x "$in_process" ]; then
  "$in_process" --benchmark_filter='BM_CompileWorldNodelist$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ { print "compile, in process (median):       ", $2, $3 }'
else
  echo "compile, in process: give a bench build's folder as the fourth argument"
fi
