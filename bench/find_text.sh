#!/usr/bin/env bash
# "=text" finds entries by system name, location, sysop or flags: every record file is read
# through. Times Enter to the drawn result list on a pseudo-terminal, beside Enter to the
# drawn node list of the largest net, with the real binary. Prints medians in milliseconds.
#
#   bench/find_text.sh [BUILD_DIR] [NODELIST] [RUNS] [TEXT...]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-21}"
shift $(($# < 3 ? $# : 3))
texts=("$@")
[ ${#texts[@]} -gt 0 ] || texts=(moscow "fido net" v32b xq-none)
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"

for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the pseudo-terminal" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-find.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The compiler's notes on lines it had to cut are not what this measures.
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.txt" ||
  { cat "$work/compile.txt" >&2; exit 1; }

read -r zone net _ < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
echo "nodelist: $nodelist ($(grep -c -v '^;' "$nodelist") lines)"

FD="$work/db" TESSARY="$tessary" RUNS="$runs" NET="$zone:$net/?" PYTHONPATH="$here/bench" \
  python3 - "${texts[@]}" <<'PY'
import os, time, statistics, sys
from pty_screen import start, read_until, end

def enter_to_drawn(typed, markers):
    times, seen = [], None
    for _ in range(int(os.environ["RUNS"])):
        pid, fd = start(os.environ["TESSARY"])
        read_until(fd, [b"Esc to Exit"])
        os.write(fd, typed.encode())
        time.sleep(0.05)
        t0 = time.monotonic()
        os.write(fd, b"\r")
        t1, seen = read_until(fd, markers)
        times.append(t1 - t0)
        end(pid, fd, 3)
    return statistics.median(times) * 1000, seen

net = os.environ["NET"]
ms, _ = enter_to_drawn(net, [b"-Points"])
print("Enter to the drawn node list of %-12s %7.2f ms (median)" % (net + ":", ms))
for text in sys.argv[1:]:
    ms, seen = enter_to_drawn("=" + text, [b"-Verbose", b"No Nodes Found"])
    what = "list" if seen == b"-Verbose" else "No Nodes Found"
    print("Enter to the drawn %-14s for %-14s %7.2f ms (median; target at most 50)"
          % (what, '"=' + text + '"', ms))
PY
