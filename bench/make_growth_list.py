#!/usr/bin/env python3
"""A nodelist FACTOR times the size of LIST: its body FACTOR times over, each copy's zones
renumbered (zone Z of copy k becomes Z + 100 k), so every address stays unique and every net
keeps its size; the first line names the CRC of the new body, as the compiler checks.

    bench/make_growth_list.py LIST FACTOR OUT
"""
import binascii
import re
import sys


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, factor, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = open(source, "rb").read()
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    newline = data.index(b"\n") + 1
    first, body = data[:newline], data[newline:]
    zones = [int(z) for z in re.findall(rb"^Zone,(\d+),", body, re.M)]
    if not zones or max(zones) >= 100 or factor < 1 or 100 * (factor - 1) + max(zones) > 32767:
        print("needs zones below 100 and a factor that keeps them below 32768", file=sys.stderr)
        return 2
    copies = []
    for k in range(factor):
        copies.append(re.sub(rb"^Zone,(\d+),",
                             lambda m: b"Zone,%d," % (int(m.group(1)) + 100 * k), body,
                             flags=re.M))
    grown = b"".join(copies)
    crc = binascii.crc_hqx(grown, 0)  # CRC-16 with polynomial 0x1021 from 0, as nodelists use
    head = re.sub(rb":\s*\d+(\s*)$", b": %d\\1" % crc, first)
    with open(out, "wb") as f:
        f.write(head + grown + b"\x1a")
    return 0


if __name__ == "__main__":
    sys.exit(main())
