#!/usr/bin/env bash
# Batch lookup against what a user would do without Tessary: an awk scan of the raw
# nodelist that follows the Zone, Region and Host lines to the same node; and against the
# floor, a static C program that only exits, started the same way, and the file floor
# (bench/io_floor.c), which makes only the file operations a lookup cannot leave out. Also two
# interactive steps on a pseudo-terminal: start to the drawn prompt, and Enter to the drawn
# node list of the largest net. Prints medians in milliseconds.
#
#   bench/batch_vs_scan.sh [BUILD_DIR] [NODELIST] [RUNS]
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

work="$(mktemp -d /tmp/tsy-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The compiler's notes on the list's lines are not what is measured here.
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.log" ||
  { cat "$work/compile.log" >&2; exit 1; }

# What any process start costs here: nothing a program does can go below it.
cc="${CC:-cc}"
command -v "$cc" >/dev/null || { echo "no C compiler ($cc) for the floor program" >&2; exit 1; }
printf 'int main(void) { return 0; }\n' >"$work/floor.c"
"$cc" -O2 -static -o "$work/floor" "$work/floor.c"
"$cc" -O2 -static -o "$work/io_floor" "$here/bench/io_floor.c"

# The largest net, and the last node listed in it: the scan has to read up to there.
read -r zone net node < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
address="$zone:$net/$node"
echo "nodelist: $nodelist"
echo "target:   $address (last node of the largest net $zone:$net)"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.2f\n", ns / 1e6 }'; }

scan() {
  awk -F, -v Z="$zone" -v N="$net" -v F="$node" '
    /^;/ { next }
    $1 == "Zone" { z = $2; n = $2; next }
    $1 == "Region" || $1 == "Host" { n = $2; next }
    z == Z && n == N && $2 == F { print; found = 1; exit }
    END { exit !found }' "$nodelist" >/dev/null
}

floor() {
  "$work/floor" "/CRITERION:$address" "/DROP:$work/drop.txt" </dev/null >/dev/null
}

raw_list="$(cd "$work/db" && ls NODELIST.* | grep -v -i '\.fdx$' | head -n 1)"
io_floor() {
  "$work/io_floor" "$work/db" "$work/floor-drop.txt" "$raw_list" </dev/null >/dev/null
}

batch() {
  FD="$work/db" "$tessary" "/CRITERION:$address" "/DROP:$work/drop.txt" </dev/null >/dev/null
}

# Nanoseconds into STAMP. Bash's own clock needs no process: a sample then holds only the
# command's start and run (date(1) in a $(...) would add two process starts to each).
stamp() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t="${EPOCHREALTIME/[.,]/}"
    STAMP=$((10#$t * 1000))
  else
    STAMP=$(date +%s%N)
  fi
}

# All in one loop, alternating, so that the machine's state is the same for each.
floor_times=()
io_times=()
batch_times=()
scan_times=()
for ((i = 0; i < runs; i++)); do
  stamp; t0=$STAMP
  floor
  stamp; t1=$STAMP
  batch
  stamp; t2=$STAMP
  scan
  stamp; t3=$STAMP
  io_floor
  stamp; t4=$STAMP
  io_times+=($((t4 - t3)))
  floor_times+=($((t1 - t0)))
  batch_times+=($((t2 - t1)))
  scan_times+=($((t3 - t2)))
done
head -c 2 "$work/drop.txt" | grep -q '^1' || { echo "batch lookup did not find $address" >&2; exit 1; }

f=$(printf '%s\n' "${floor_times[@]}" | median)
io=$(printf '%s\n' "${io_times[@]}" | median)
b=$(printf '%s\n' "${batch_times[@]}" | median)
s=$(printf '%s\n' "${scan_times[@]}" | median)
echo "medians of $runs runs, in ms:"
printf '  %-12s %-12s %-12s %-12s\n' floor "file floor" lookup "awk scan"
printf '  %-12s %-12s %-12s %-12s\n' "$(ms "$f")" "$(ms "$io")" "$(ms "$b")" "$(ms "$s")"
awk -v f="$f" -v b="$b" 'BEGIN { printf "lookup / floor:                      %.2f (target: at most 1.25)\n", b / f }'
awk -v f="$f" -v io="$io" 'BEGIN { printf "file floor / floor:                  %.2f\n", io / f }'
awk -v io="$io" -v b="$b" 'BEGIN { printf "lookup / file floor:                 %.2f\n", b / io }'
awk -v b="$b" -v s="$s" 'BEGIN { printf "scan / lookup:                       %.1f (target: at least 5)\n", s / b }'

# Interactive steps on a pseudo-terminal: the time until the last text of each screen has
# been written to the terminal.
if ! command -v python3 >/dev/null; then
  echo "python3 not found: interactive steps skipped"
  exit 0
fi
FD="$work/db" TESSARY="$tessary" RUNS="$runs" TARGET="$zone:$net/?" PYTHONPATH="$here/bench" \
  python3 - <<'EOF'
import os, time, statistics
from pty_screen import start, read_until, end

starts, lists = [], []
for _ in range(int(os.environ["RUNS"])):
    t0 = time.monotonic()
    pid, fd = start(os.environ["TESSARY"])
    t1, _ = read_until(fd, [b"Esc to Exit"])
    starts.append(t1 - t0)
    os.write(fd, os.environ["TARGET"].encode())
    time.sleep(0.05)
    t2 = time.monotonic()
    os.write(fd, b"\r")
    t3, _ = read_until(fd, [b"-Points"])
    lists.append(t3 - t2)
    end(pid, fd, 2)

print("start to the drawn prompt:           %.2f ms (median; target under 50)" % (statistics.median(starts) * 1000))
print("Enter to the drawn list of %-9s %.2f ms (median; target under 50)" % (os.environ["TARGET"] + ":", statistics.median(lists) * 1000))
EOF
