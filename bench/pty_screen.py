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
    """Backs out with Esc, one level at a time, and waits for the program to end, reading
    what it still writes: a large screen fills the terminal's buffer, and a program blocked
    in its write never reads the Esc."""
    for i in range(escapes):
        if i:
            drain(fd, 0.1 if i == 1 else 0.05)
        os.write(fd, b"\x1b")
    while True:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        drain(fd, 0.01)
    os.close(fd)


def drain(fd, seconds):
    """Reads and drops what arrives for that long."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                return
