"""The real tessary on a pseudo-terminal, for the benchmark scripts: start it, wait for a
text to have been written to the terminal, end it."""
import fcntl
import os
import pty
import select
import struct
import termios
import time


def start(tessary):
    """Starts tessary on an 80x25 xterm-256color pseudo-terminal; returns (pid, fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(tessary, [tessary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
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


def end(pid, fd, escapes):
    """Backs out with Esc, one level at a time, and waits for the program to end."""
    for i in range(escapes):
        if i:
            time.sleep(0.1 if i == 1 else 0.05)
        os.write(fd, b"\x1b")
    os.waitpid(pid, 0)
    os.close(fd)
