"""Starts tessary on a pseudo-terminal again and again until the file STOP exists, and logs
each start to LOG: "started" once the prompt is drawn (then Esc ends it), else how it ended
("browser <exit code>", or "never drawn") and the last of what it wrote.

    FD=DB TESSARY=... STOP=... LOG=... python3 bench/browser_starts.py
"""
import os
import re
import select
import time

from pty_screen import drain, start

PROMPT = b"Esc to Exit"


def one_start(tessary):
    pid, fd = start(tessary)
    seen = b""
    status = None
    deadline = time.monotonic() + 20
    while PROMPT not in seen and time.monotonic() < deadline:
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
            break
        try:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                seen += os.read(fd, 65536)
        except OSError:
            pass
    if status is not None:
        outcome = "browser %d" % os.waitstatus_to_exitcode(status)
    else:
        outcome = "started" if PROMPT in seen else "never drawn"
        while True:
            try:
                os.write(fd, b"\x1b")
            except OSError:
                pass
            drain(fd, 0.02)
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done:
                break
    os.close(fd)
    return outcome, seen


def main():
    tessary, stop = os.environ["TESSARY"], os.environ["STOP"]
    with open(os.environ["LOG"], "w") as log:
        while not os.path.exists(stop):
            outcome, seen = one_start(tessary)
            log.write(outcome + "\n")
            if outcome != "started":
                # The words, without the terminal's control sequences.
                text = re.sub(r"\x1b(\[[0-9;?]*[ -/]*[@-~]|[()][0-9A-Za-z]|.)", "", seen.decode("latin-1"))
                text = re.sub(r"[^ -~]+", " ", text).strip()
                log.write("  " + text[-300:] + "\n")
            log.flush()


if __name__ == "__main__":
    main()
