#!/usr/bin/env bash
# Writes cmake/lookup-order.txt: the functions a batch lookup runs and the data it reads and
# writes, one symbol a line, which the link of tessary places together at the start of their
# sections (lld, CMakeLists.txt). A lookup is mostly process start, and every 64 KiB of text
# and every page of data it touches is a page fault; spread over the whole program, its code
# and data cost about 23 more of them. Run it again after large changes to what a lookup runs:
# a name the file lacks is only placed where the compiler put it, and a name the program no
# longer has is passed over, so a stale file costs some speed and nothing else.
#
#   scripts/lookup-order.sh BUILD_DIR [NODELIST]
#
# BUILD_DIR is a Release (or RelWithDebInfo) build without sanitizers. The lookups run under
# valgrind: callgrind names every function that ran, lackey every address read or written.
# Valgrind's processor has no AVX-512, so the C library picks other variants of its string
# functions there than on a machine that has it: with gdb, a lookup is stopped at main, once
# as this machine runs it and once with AVX-512 masked off, and each variant valgrind ran is
# named with the one this machine's start chose in its place.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/lookup-order.sh BUILD_DIR [NODELIST]}"
nodelist="${2:-$here/data/sample/NODELIST.350}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"
for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
for tool in valgrind python3 nm; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tsy-order.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$compiler" --quiet --setup --home 2:280/100 -o "$work/db" "$nodelist" 2>"$work/compile.log" ||
  { cat "$work/compile.log" >&2; exit 1; }
# The first node listed and an address after every one: a lookup that finds and one that does not.
first="$(awk -F, '/^;/ { next } $1 == "Zone" { z = $2; n = $2; next }
  ($1 == "Region" || $1 == "Host") { n = $2; next }
  $2 ~ /^[0-9]+$/ { print z ":" n "/" $2; exit }' "$nodelist")"
[ -n "$first" ] || { echo "no node found in $nodelist" >&2; exit 1; }

# lookup TOOL OUTPUT CRITERION [TOOL OPTION...]: one lookup under valgrind; exit 0 (found) or 1.
lookup() {
  local tool=$1 out=$2 criterion=$3
  shift 3
  FD="$work/db" valgrind --tool="$tool" --log-file="$out.log" "$@" \
    "$tessary" "/CRITERION:$criterion" "/DROP:$work/drop.txt" </dev/null >/dev/null 2>&1 ||
    [ $? -eq 1 ] || { cat "$out.log" >&2; exit 1; }
}
lookup callgrind "$work/found" "$first" --demangle=no --callgrind-out-file="$work/found.cg"
head -c 1 "$work/drop.txt" | grep -q 1 || { echo "the lookup of $first found nothing" >&2; exit 1; }
lookup callgrind "$work/missed" "65535:65535/65535" --demangle=no --callgrind-out-file="$work/missed.cg"
head -c 1 "$work/drop.txt" | grep -q 0 || { echo "the lookup of 65535:65535/65535 found something" >&2; exit 1; }
lookup lackey "$work/data" "$first" --trace-mem=yes
nm -S -n "$tessary" >"$work/symbols"
# callgrind names a function once, at its first appearance as fn= (ran) or cfn= (was
# called); "'2" marks a recursion level, "(below main)" and bare addresses are no symbols.
cat "$work"/*.cg | sed -n -E 's/^c?fn=\([0-9]+\) (.*)$/\1/p' | sed -E "s/'[0-9]+$//" |
  grep -v -E '^\(below main\)$|^0x[0-9a-f]+$' | LC_ALL=C sort -u >"$work/functions.txt"

# slots HWCAPS OUTPUT: what the start put in each of the C library's choice slots (its
# IRELATIVE relocations), both as offsets in the program, with the hwcaps given masked off.
slots() {
  FD="$work/db" GLIBC_TUNABLES="${1:+glibc.cpu.hwcaps=$1}" gdb -nx -batch \
    -ex "break main" -ex "run /CRITERION:$first /DROP:$work/drop.txt </dev/null >/dev/null" \
    -ex "python exec(open('$work/slots.py').read())" "$tessary" 2>/dev/null |
    sed -n 's/^SLOT //p' >"$2"
}
if command -v gdb >/dev/null && command -v readelf >/dev/null; then
  readelf -rW "$tessary" | awk '/IRELATIV/ { print $1 }' >"$work/offsets"
  main_at="$(awk '$NF == "main" { print $1; exit }' "$work/symbols")"
  cat >"$work/slots.py" <<EOF
import gdb
base = int(gdb.parse_and_eval("(long)&main")) - 0x$main_at
memory = gdb.selected_inferior()
for line in open("$work/offsets"):
    slot = int(line, 16)
    chosen = int.from_bytes(memory.read_memory(base + slot, 8).tobytes(), "little")
    print("SLOT %x %x" % (slot, chosen - base))
EOF
  slots "" "$work/slots.here"
  slots "-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD,-AVX512ER,-AVX512PF" \
    "$work/slots.valgrind"
  [ -s "$work/slots.here" ] || echo "gdb found no choice slots: the list names what valgrind ran" >&2
  python3 - "$work/symbols" "$work/slots.here" "$work/slots.valgrind" "$work/functions.txt" <<'EOF'
import sys

by_name, by_address = {}, {}
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) >= 3 and fields[-2] in "tTwWiI":
        address = int(fields[0], 16)
        by_name[fields[-1]] = address
        by_address.setdefault(address, fields[-1])
here = dict(line.split() for line in open(sys.argv[2]))
# What valgrind's processor ran -> what this one runs in its place.
instead = {}
for line in open(sys.argv[3]):
    slot, chosen = line.split()
    if slot in here:
        instead[int(chosen, 16)] = int(here[slot], 16)
names = [line.strip() for line in open(sys.argv[4])]
with open(sys.argv[4], "a") as out:
    for name in names:
        other = instead.get(by_name.get(name, -1))
        if other is not None and other in by_address:
            out.write(by_address[other] + "\n")
EOF
else
  echo "no gdb: the list names the variants of the string functions valgrind ran" >&2
fi

{
  echo "# What a batch lookup runs and touches: made by scripts/lookup-order.sh, read by the link."
  LC_ALL=C sort -u "$work/functions.txt"
  # The data symbols holding an address lackey saw read or written, in the order first touched.
  python3 - "$work/symbols" "$work/data.log" <<'EOF'
import bisect, sys

data, start = [], None
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) >= 3 and fields[-1] == "_start":
        start = int(fields[0], 16)
    if len(fields) == 4 and fields[2] in "bBdDrRvVu":
        data.append((int(fields[0], 16), max(int(fields[1], 16), 1), fields[3]))
data.sort()
starts = [d[0] for d in data]
base, seen = None, set()
for line in open(sys.argv[2]):
    if base is None and line.startswith("I "):
        # The first instruction run is _start: where valgrind loaded the program.
        base = int(line[3:].split(",")[0], 16) - start
    elif base is not None and line[:2] in (" L", " S", " M"):
        address = int(line[3:].split(",")[0], 16) - base
        at = bisect.bisect_right(starts, address) - 1
        if at >= 0 and address < data[at][0] + data[at][1] and data[at][2] not in seen:
            seen.add(data[at][2])
            print(data[at][2])
EOF
} >"$work/order.txt"
grep -q . "$work/order.txt" || { echo "no symbols found" >&2; exit 1; }
mv "$work/order.txt" "$here/cmake/lookup-order.txt"
echo "$(($(wc -l <"$here/cmake/lookup-order.txt") - 1)) symbols in cmake/lookup-order.txt"
