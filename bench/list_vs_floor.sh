#!/usr/bin/env bash
# Enter to the drawn node list of the largest net, on a pseudo-terminal, against the floor:
# bench/pty_floor.c, which waits for the same Enter and answers with the very bytes that
# Tessary's list screen wrote, in one write. Both are timed the same way, from the Enter
# written to the terminal until the list's legend has come back, in interleaved rounds.
# Prints medians in milliseconds and each program's ratio to the floor.
#
#   bench/list_vs_floor.sh [BUILD_DIR] [NODELIST] [RUNS]
#
# OTHER=path/to/tessary puts another build beside this one (say, main's), with a floor of
# its own bytes when they differ. SIZE=ROWSxCOLUMNS sets the terminal (80x25 unless told).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
nodelist="${2:-$here/../shared/data/nodelist-1996-362.txt}"
runs="${3:-31}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"
size="${SIZE:-80x25}"

for f in "$tessary" "$compiler" ${OTHER:+"$OTHER"}; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 1; }
cc="${CC:-cc}"
command -v "$cc" >/dev/null || { echo "no C compiler ($cc) for the floor program" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-list.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.log" ||
  { cat "$work/compile.log" >&2; exit 1; }
"$cc" -O2 -static -o "$work/floor" "$here/bench/pty_floor.c"

read -r zone net _ < <(awk -f "$here/bench/largest_net.awk" "$nodelist")
echo "nodelist: $nodelist"
echo "list:     $zone:$net/? on a ${size} terminal"

FD="$work/db" WORK="$work" RUNS="$runs" TARGET="$zone:$net/?" SIZE="$size" \
  PROGRAMS="$tessary${OTHER:+:$OTHER}" PYTHONPATH="$here/bench" python3 - <<'EOF'
import os, statistics, time
from pty_screen import start, read_until, read_quiet, end

work = os.environ["WORK"]
target = os.environ["TARGET"].encode()
columns, rows = (int(v) for v in os.environ["SIZE"].split("x"))
ready, drawn = b"Esc to Exit", b"-Points"


def step(program, args=(), escapes=2):
    """The time from Enter to the drawn list."""
    pid, fd = start(program, args, rows, columns)
    read_until(fd, [ready])
    os.write(fd, target)
    time.sleep(0.05)
    t0 = time.monotonic()
    os.write(fd, b"\r")
    t1, _ = read_until(fd, [drawn])
    end(pid, fd, escapes)
    return t1 - t0


def capture(program):
    """Every byte of the first screen and of the list screen."""
    pid, fd = start(program, (), rows, columns)
    first = read_quiet(fd, 0.3)
    os.write(fd, target)
    read_quiet(fd, 0.1)  # the echo of the typed address belongs to neither screen
    os.write(fd, b"\r")
    answer = read_quiet(fd, 0.3)
    end(pid, fd, 2)
    if ready not in first or drawn not in answer:
        raise SystemExit("%s: no list screen captured" % program)
    return first, answer


# Each program's screen bytes; the floor answers with them.
programs = []
floors = {}
for path in os.environ["PROGRAMS"].split(":"):
    first, answer = capture(path)
    if answer not in floors:
        n = len(floors)
        with open(os.path.join(work, "first%d" % n), "wb") as f:
            f.write(first)
        with open(os.path.join(work, "answer%d" % n), "wb") as f:
            f.write(answer)
        floors[answer] = n
    programs.append((path, floors[answer], len(answer)))

floor = os.path.join(work, "floor")
floor_args = {n: (os.path.join(work, "first%d" % n), os.path.join(work, "answer%d" % n))
              for n in floors.values()}
times = {("floor", n): [] for n in floors.values()}
times.update({("tessary", i): [] for i in range(len(programs))})
runs = int(os.environ["RUNS"])
# Interleaved, so that each sees the machine in the same state, and in turn first: the
# program started first in a round comes out a little slower.
order = [(("floor", n), floor, args, 1) for n, args in floor_args.items()]
order += [(("tessary", i), path, (), 2) for i, (path, _, _) in enumerate(programs)]
for r in range(runs):
    shift = r % len(order)
    for key, program, args, escapes in order[shift:] + order[:shift]:
        times[key].append(step(program, args, escapes))

ms = lambda v: statistics.median(v) * 1000
print("medians of %d rounds, Enter to the drawn list of %s, in ms:" % (runs, target.decode()))
for n in floors.values():
    size = os.path.getsize(floor_args[n][1])
    print("  floor %d (answers %d bytes)%s %.3f" % (n, size, " " * 12, ms(times[("floor", n)])))
for i, (path, n, size) in enumerate(programs):
    t = ms(times[("tessary", i)])
    f = ms(times[("floor", n)])
    print("  %-38s %.3f  (%d bytes; %.2fx floor %d; target at most 3)" % (path, t, size, t / f, n))
EOF
