"""The real tessary on a pseudo-terminal, for the benchmark scripts: start it, wait for a
text to have been written to the terminal, end it."""
import fcntl
import os
import pty
import select
import struct
import termios
import time


def start(tessary, args=(), rows=25, columns=80):
    """Starts tessary (or another program, with args) on an xterm-256color
    pseudo-terminal of 80x25 unless told; returns (pid, fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(tessary, [tessary, *args])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return pid, fd


def read_until(fd, markers, limit=20.0):
    """The time at which one of the markers had been written, and which one."""
    seen = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.5)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen += chunk
        for m in markers:
            if m in seen:
                return time.monotonic(), m
    raise SystemExit("never saw %r" % (markers,))


def read_quiet(fd, quiet=0.3, limit=20.0):
    """Everything written until the program has been quiet for `quiet` seconds."""
    seen = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return seen
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return seen
        seen += chunk
    return seen


def end(pid, fd, escapes):
    """Backs out with Esc, one level at a time, and waits for the program to end."""
    for i in range(escapes):
        if i:
            time.sleep(0.1 if i == 1 else 0.05)
        os.write(fd, b"\x1b")
    os.waitpid(pid, 0)
    os.close(fd)
