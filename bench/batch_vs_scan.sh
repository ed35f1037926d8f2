#!/usr/bin/env bash
# Batch lookup against what a user would do without Tessary: an awk scan of the raw
# nodelist that follows the Zone, Region and Host lines to the same node; and against the
# floor, a static C program that only exits, and the file floor (bench/io_floor.c), which makes
# only the file operations a lookup cannot leave out. These are timed by bench/spawn_timer.c,
# ROUNDS interleaved rounds pinned to one core (CPU, default the last one): a shell's timing
# adds about 0.3 ms to each run and hides the ratios. `tessary --version` is timed beside
# them: the start of the program before it reads anything. Also two interactive steps on a
# pseudo-terminal (RUNS each): start to the drawn prompt, and Enter to the drawn node list of
# the largest net. Prints medians in milliseconds. With BEFORE set to another build's tessary,
# its lookup is timed in the same rounds too, for a before and after in one run.
#
#   [BEFORE=OTHER_TESSARY] bench/batch_vs_scan.sh [BUILD_DIR] [NODELIST] [RUNS] [ROUNDS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-21}"
rounds="${4:-301}"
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
"$cc" -O2 -static -o "$work/floor.out" "$work/floor.c"
"$cc" -O2 -static -o "$work/io_floor.out" "$here/bench/io_floor.c"
"$cc" -O2 -o "$work/spawn_timer" "$here/bench/spawn_timer.c"
# Every timed program runs from a copy, as a package install or a read from disk leaves it:
# a linker's output sits in the page cache in small pieces, which here makes each start of
# the same bytes 10-25% slower.
cp "$work/floor.out" "$work/floor"
cp "$work/io_floor.out" "$work/io_floor"
cp "$tessary" "$work/tessary"
tessary="$work/tessary"
if [ -n "${BEFORE:-}" ]; then
  cp "$BEFORE" "$work/tessary-before"
  before="$work/tessary-before"
fi

# The largest net, and the last node listed in it: the scan has to read up to there.
read -r zone net node < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
address="$zone:$net/$node"
echo "nodelist: $nodelist"
echo "target:   $address (last node of the largest net $zone:$net)"

raw_list="$(cd "$work/db" && ls NODELIST.* | grep -v -i '\.fdx$' | head -n 1)"
awk_path="$(command -v awk)"
scan_program='/^;/ { next }
  $1 == "Zone" { z = $2; n = $2; next }
  $1 == "Region" || $1 == "Host" { n = $2; next }
  z == Z && n == N && $2 == F { print; found = 1; exit }
  END { exit !found }'

pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "${CPU:-$(($(nproc) - 1))}")
fi
# The short runs in one timer, alternating, so that the machine's state is the same for each;
# the scan, 20 times longer, in a timer of its own after them, so that it does not sweep
# their caches between runs. Every run must exit 0: the lookup and the scan only do when they
# find the node.
FD="$work/db" "${pin[@]}" "$work/spawn_timer" "$rounds" \
  "$work/floor" "/CRITERION:$address" "/DROP:$work/floor-drop.txt" -- \
  "$work/io_floor" "$work/db" "$work/floor-drop.txt" "$raw_list" -- \
  "$tessary" --version -- \
  "$tessary" "/CRITERION:$address" "/DROP:$work/drop.txt" \
  ${BEFORE:+-- "$before" "/CRITERION:$address" "/DROP:$work/before-drop.txt"} \
  >"$work/times.txt"
"${pin[@]}" "$work/spawn_timer" "$runs" \
  "$awk_path" -F, -v Z="$zone" -v N="$net" -v F="$node" "$scan_program" "$nodelist" \
  >>"$work/times.txt"
head -c 2 "$work/drop.txt" | grep -q '^1' || { echo "batch lookup did not find $address" >&2; exit 1; }
read -r f f10 f90 _ _ < <(sed -n 1p "$work/times.txt")
read -r io io10 io90 _ _ < <(sed -n 2p "$work/times.txt")
read -r v v10 v90 _ _ < <(sed -n 3p "$work/times.txt")
read -r b b10 b90 _ _ < <(sed -n 4p "$work/times.txt")
read -r s s10 s90 _ _ < <(tail -n 1 "$work/times.txt")

echo "medians of $rounds rounds ($runs for the scan), in ms (10th-90th percentile below):"
printf '  %-12s %-12s %-12s %-12s %-12s\n' floor "file floor" "--version" lookup "awk scan"
printf '  %-12s %-12s %-12s %-12s %-12s\n' "$f" "$io" "$v" "$b" "$s"
printf '  %-12s %-12s %-12s %-12s %-12s\n' "$f10-$f90" "$io10-$io90" "$v10-$v90" "$b10-$b90" "$s10-$s90"
awk -v f="$f" -v b="$b" 'BEGIN { printf "lookup / floor:                      %.2f (target: at most 1.25)\n", b / f }'
awk -v f="$f" -v io="$io" 'BEGIN { printf "file floor / floor:                  %.2f\n", io / f }'
awk -v io="$io" -v b="$b" 'BEGIN { printf "lookup / file floor:                 %.2f\n", b / io }'
awk -v f="$f" -v v="$v" 'BEGIN { printf "--version / floor:                   %.2f\n", v / f }'
awk -v b="$b" -v s="$s" 'BEGIN { printf "scan / lookup:                       %.1f (target: at least 5)\n", s / b }'
if [ -n "${BEFORE:-}" ]; then
  read -r p p10 p90 _ _ < <(sed -n 5p "$work/times.txt")
  cmp -s "$work/drop.txt" "$work/before-drop.txt" || echo "the two builds wrote different drop files"
  echo "lookup by $BEFORE: $p ms ($p10-$p90)"
  awk -v f="$f" -v p="$p" 'BEGIN { printf "its lookup / floor:                  %.2f\n", p / f }'
  awk -v io="$io" -v p="$p" 'BEGIN { printf "its lookup / file floor:             %.2f\n", p / io }'
fi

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
