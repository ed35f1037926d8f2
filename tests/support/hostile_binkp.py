#!/usr/bin/env python3
"""A binkp answering side that misbehaves, one way per port, for the node test's tests.

    hostile_binkp.py PORTS_FILE

Listens on 127.0.0.1, one free port per way, writes "way port" lines to PORTS_FILE once all
are bound, and serves until it is killed.
"""
import os
import socket
import sys
import threading
import time


def command(number, text):
    body = bytes([number]) + text
    return bytes([0x80 | (len(body) >> 8), len(body) & 0xFF]) + body


def drain(conn):
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def oversized(conn):
    # A text frame that claims the whole 15 bits.
    conn.sendall(b"\xff\xff\x00SYS " + b"A" * 200)
    drain(conn)


def garbage(conn):
    conn.sendall(b"SSH-2.0-OpenSSH_9.2\r\n")
    drain(conn)


def escapes(conn):
    conn.sendall(command(0, b"SYS \x1b[2J\x1b]0;owned\x07Evil\x1b[31m BBS")
                 + command(0, b"VER \x1b[5mblink")
                 + command(1, b"2:281/12@fidonet"))
    drain(conn)


def trickle(conn):
    for byte in command(0, b"SYS " + b"slow" * 100):
        conn.sendall(bytes([byte]))
        time.sleep(1)


def many(conn):
    addresses = b" ".join(b"2:281/%d@fidonet" % n for n in range(14, 1014))
    conn.sendall(command(0, b"SYS Many AKAs") + command(1, addresses))
    drain(conn)


def cut(conn):
    conn.sendall(b"\x80\x20\x00SY")


def empty(conn):
    conn.sendall(b"\x80\x00")
    drain(conn)


WAYS = {"oversized": oversized, "garbage": garbage, "escapes": escapes, "trickle": trickle,
        "many": many, "cut": cut, "empty": empty}


def serve(listener, way):
    while True:
        conn, _ = listener.accept()

        def run(c=conn):
            try:
                way(c)
            except OSError:
                pass
            finally:
                c.close()

        threading.Thread(target=run, daemon=True).start()


def main():
    lines = []
    for name, way in WAYS.items():
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        lines.append("%s %d\n" % (name, listener.getsockname()[1]))
        threading.Thread(target=serve, args=(listener, way), daemon=True).start()
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.writelines(lines)
    # Renamed into place: the test never reads half the list.
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
