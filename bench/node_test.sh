#!/usr/bin/env bash
# The node test against a local binkd on a pseudo-terminal, with the real binary: T to the
# first row drawn and to the verdict drawn; and, against a listener whose queue is full (a
# connect that stays pending), T and then Esc (and a right click, which means Esc too but
# needs no wait for a sequence behind it) to the window closed. Also the whole
# tessary --test in batch. Prints medians and maxima in milliseconds.
#
#   bench/node_test.sh [BUILD_DIR] [RUNS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-21}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"
for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
for c in binkd python3; do
  command -v "$c" >/dev/null || { echo "$c is needed (scripts/deps.sh)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tsy-nodetest.XXXXXX)"
binkd_pid=""
trap '[ -n "$binkd_pid" ] && kill "$binkd_pid" 2>/dev/null; rm -rf "$work"' EXIT
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/in" "$work/tin" "$work/outb"
cat >"$work/binkd.cfg" <<CFG
domain fidonet $work/outb 2
address 2:281/3@fidonet
sysname "Bench System"
location "Benchville"
sysop "Bench Op"
nodeinfo 115200,TCP,BINKP
iport $port
listen *
inbound $work/in
temp-inbound $work/tin
CFG
binkd -s "$work/binkd.cfg" >"$work/binkd.log" 2>&1 &
binkd_pid=$!

FD="$work/db" TESSARY="$tessary" COMPILER="$compiler" WORK="$work" PORT="$port" RUNS="$runs" \
  PYTHONPATH="$here/bench" python3 - <<'PY'
import fcntl, os, pty, socket, statistics, struct, subprocess, termios, time
from pty_screen import read_until

work, port, runs = os.environ["WORK"], int(os.environ["PORT"]), int(os.environ["RUNS"])

# A listener that takes no call, its one queue place already taken: a further connect stays
# pending until the test gives up.
full = socket.socket()
full.bind(("127.0.0.1", 0))
full.listen(0)
filler = socket.create_connection(full.getsockname())
pending_port = full.getsockname()[1]

with open(os.path.join(work, "NODELIST.001"), "w", newline="") as f:
    f.write(";S bench\r\nZone,2,Zone_Two,Europe,Zed,49-1-0000,9600,CM\r\n"
            "Host,280,Net_280,Berlin,Hans,49-30-0000,9600,CM\r\n"
            ",100,Home_BBS,Berlin,John_Smith,49-30-1000,33600,CM\r\n"
            "Host,281,Net_281,Hamburg,Hanna,49-40-0000,9600,CM\r\n"
            ",3,Binkd_Node,Hamburg,Ines,-Unpublished-,300,CM,IBN:127.0.0.1:%d\r\n"
            ",4,Pending_Node,Hamburg,Otto,-Unpublished-,300,CM,IBN:127.0.0.1:%d\r\n"
            % (port, pending_port))
subprocess.run([os.environ["COMPILER"], "--quiet", "--setup", "--home", "2:280/100", "-o",
                os.path.join(work, "db"), os.path.join(work, "NODELIST.001")], check=True)
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", port)).close()
        break
    except OSError:
        time.sleep(0.05)

def start():
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["TESSARY_TEST_TIMEOUT"] = "30"
        os.execv(os.environ["TESSARY"], [os.environ["TESSARY"], "/CRITERION:2:281/?"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd

def details(fd, downs):
    read_until(fd, [b"Nodes in net 2:281"])
    os.write(fd, b"\x1b[B" * downs)
    time.sleep(0.05)
    os.write(fd, b"\t")
    read_until(fd, [b"T-Test"])

def finish(pid, fd):
    for _ in range(3):
        os.write(fd, b"\x1b")
        time.sleep(0.1)
    os.waitpid(pid, 0)
    os.close(fd)

def close_pending(key):
    pid, fd = start()
    details(fd, 2)
    os.write(fd, b"T")
    read_until(fd, [b"Testing ..."])
    time.sleep(0.2)  # the connect is pending now
    t0 = time.monotonic()
    os.write(fd, key)
    # The details window under it is drawn again once the test window is gone.
    t1, _ = read_until(fd, [b"Site:"])
    finish(pid, fd)
    return (t1 - t0) * 1000

first, done, closed, clicked = [], [], [], []
for _ in range(runs):
    pid, fd = start()
    details(fd, 1)
    t0 = time.monotonic()
    os.write(fd, b"T")
    t1, _ = read_until(fd, [b"answers as Bench System"])
    t2, _ = read_until(fd, [b"The node answers with its listed address."])
    first.append((t1 - t0) * 1000)
    done.append((t2 - t0) * 1000)
    finish(pid, fd)
    # A lone Esc reaches the program only after the terminal's wait for a sequence behind
    # it; a right click, which also means Esc, has none.
    closed.append(close_pending(b"\x1b"))
    clicked.append(close_pending(b"\x1b[<2;40;10M\x1b[<2;40;10m"))

batch = []
env = dict(os.environ)
for _ in range(runs):
    t0 = time.monotonic()
    subprocess.run([os.environ["TESSARY"], "--test", "2:281/3"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    batch.append((time.monotonic() - t0) * 1000)

def show(name, values):
    print("%-46s median %6.1f ms   max %6.1f ms" % (name, statistics.median(values), max(values)))
print("runs: %d, binkd on 127.0.0.1:%d" % (runs, port))
show("T to the first row drawn (local binkd)", first)
show("T to the verdict drawn (local binkd)", done)
show("Esc to the window closed (connect pending)", closed)
show("right click (Esc) to closed (connect pending)", clicked)
show("tessary --test, whole process (local binkd)", batch)
filler.close()
full.close()
PY
