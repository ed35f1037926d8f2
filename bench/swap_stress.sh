#!/usr/bin/env bash
# Lookups while the database is swapped under them: tessary-compile --no-wait rebuilds it
# again and again, the stored list's extension changing every time, while loops of batch and
# --json lookups, and one of browser starts on a pseudo-terminal (bench/browser_starts.py),
# run against it. Every lookup must give the node as it gave it before the
# rebuilds began (the same list each time), or end with exit 6 (caught while the database was
# frozen for a swap: /WAIT:0 does not wait it out); prints how many runs ended how.
#
#   bench/swap_stress.sh [BUILD_DIR] [SECONDS] [inside|outside] [NODELIST] [LOOPS]
#
# inside: the semaphore folder is the database folder (swapped with it); outside: a folder
# of its own. TESSARY=path runs another tessary against the same compiler.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
seconds="${2:-60}"
where="${3:-inside}"
nodelist="${4:-$here/../shared/data/nodelist-1996-362.txt}"
loops="${5:-3}"
tessary="${TESSARY:-$build/tessary}"
compiler="$build/tools/compile/tessary-compile"
address="${ADDRESS:-2:5020/909}"

for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
[ -f "$nodelist" ] || { echo "no nodelist at $nodelist" >&2; exit 1; }

work="$(mktemp -d /tmp/tsy-swap.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
db="$work/db"
semaphores=()
if [ "$where" = outside ]; then
  mkdir "$work/sem"
  semaphores=(--semaphore "$work/sem")
fi

compile() {
  "$compiler" --quiet --no-wait --setup --home 2:280/100 "${semaphores[@]}" --extension "$1" \
    -o "$db" "$nodelist" 2>>"$work/compile.log"
}
compile 362 || { cat "$work/compile.log" >&2; exit 1; }

# What every lookup must give.
# The JSON names the stored list, whose extension changes.
same_node() { sed 's/"storage":"NODELIST\.36[23]"/"storage":"NODELIST"/' "$1"; }
FD="$db" "$tessary" "/CRITERION:$address" "/DROP:$work/want.drop" </dev/null >/dev/null
FD="$db" "$tessary" --json "$address" </dev/null >"$work/want.json"
same_node "$work/want.json" >"$work/want.node"

lookups() {
  local n="$1" i=0 code
  local drop="$work/drop.$n" out="$work/json.$n" log="$work/log.$n"
  while [ ! -e "$work/stop" ]; do
    i=$((i + 1))
    code=0
    if ((i % 2)); then
      FD="$db" "$tessary" "/CRITERION:$address" "/DROP:$drop" /WAIT:0 </dev/null >/dev/null \
        2>"$work/err.$n" || code=$?
      if [ "$code" = 0 ] && ! cmp -s "$drop" "$work/want.drop"; then code=wrong; fi
    else
      FD="$db" "$tessary" --json "$address" /WAIT:0 </dev/null >"$out" 2>"$work/err.$n" || code=$?
      if [ "$code" = 0 ] && ! same_node "$out" | cmp -s - "$work/want.node"; then code=wrong; fi
    fi
    echo "$code" >>"$log"
    if [ "$code" != 0 ] && [ "$code" != 6 ]; then
      { echo "run $i: $code"; cat "$work/err.$n"; } >>"$work/failures.$n"
    fi
  done
}

for n in $(seq 1 "$loops"); do lookups "$n" & done
if command -v python3 >/dev/null; then
  FD="$db" TESSARY="$tessary" STOP="$work/stop" LOG="$work/browser.log" \
    PYTHONPATH="$here/bench" python3 "$here/bench/browser_starts.py" &
fi
rebuilds=0
failed=0
end=$((SECONDS + seconds))
extension=363
while [ "$SECONDS" -lt "$end" ]; do
  compile "$extension" || failed=$((failed + 1))
  rebuilds=$((rebuilds + 1))
  extension=$((extension == 363 ? 362 : 363))
done
touch "$work/stop"
wait $(jobs -p) 2>/dev/null || true

echo "tessary:  $tessary"
echo "rebuilds: $rebuilds ($failed failed), semaphore folder $where, $loops lookup loops"
echo "lookups:  $(cat "$work"/log.* | wc -l)"
echo "outcomes (count, exit code or wrong):"
cat "$work"/log.* | sort | uniq -c | sort -rn
if [ -f "$work/browser.log" ]; then
  echo "browser starts: $(grep -vc '^  ' "$work/browser.log") (count, outcome):"
  grep -v '^  ' "$work/browser.log" | sort | uniq -c | sort -rn
  grep -A1 -m 6 -v -e '^started$' -e '^  ' "$work/browser.log" || true
fi
if ls "$work"/failures.* >/dev/null 2>&1; then
  echo "first failures:"
  cat "$work"/failures.* | head -n 12
fi
