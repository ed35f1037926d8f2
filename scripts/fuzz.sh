#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60), one after the other or
# ${TESSARY_FUZZ_JOBS} at a time.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# The build goes to ${TESSARY_FUZZ_BUILD:-build-fuzz}; each target's corpus grows in
# <build>/fuzz-corpus/<target>, starting from the seeds and the kept findings. At the first
# finding the script stops and names the reproducer; keep it under tests/fuzz/corpus/<target>/
# once the fault is mended, so the ordinary test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
case $seconds in '' | *[!0-9]*)
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
  ;;
esac

scripts/deps.sh

build=${TESSARY_FUZZ_BUILD:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n '/^set(fuzz_targets/,/)/p' tests/fuzz/CMakeLists.txt |
    sed 's/^set(fuzz_targets//; s/)//' | xargs))
fi
# A folder already configured for fuzzing keeps its settings (the test command's clang build
# builds the fuzz targets beside its tests); a new one gets an optimised build of its own.
if ! grep -qs '^TESSARY_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSARY_FUZZ=ON -DTESSARY_SANITIZE=ON -DTESSARY_BUILD_TESTS=OFF >/dev/null
fi
if ! cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}" \
  >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log" >&2
  exit 1
fi

# One target's run; its outcome goes to <findings>/<target>.status, the lines to show to
# <findings>/<target>.summary.
fuzzOne() {
  local t=$1
  local corpus="$build/fuzz-corpus/$t" findings="$build/fuzz-findings/$t"
  local log="$build/fuzz-findings/$t.log" status=0
  mkdir -p "$corpus" "$findings"
  local inputs=("$corpus" "$build/fuzz-seeds/$t")
  [ -d "tests/fuzz/corpus/$t" ] && inputs+=("tests/fuzz/corpus/$t")
  # stdout closed: the SETUP.FD reader prints its complaints there for every input.
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" \
    >"$log" 2>&1 || status=$?
  {
    echo "== $t: ${seconds}s (log $log)"
    if [ "$status" -ne 0 ]; then
      local reproducer
      reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
      grep -E -A1 'check failed|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$log" | head -6 || true
      echo "$t: finding, reproducer ${reproducer:-not written (see $log)}"
    else
      grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$log" | tail -2
    fi
  } >"$build/fuzz-findings/$t.summary"
  echo "$status" >"$build/fuzz-findings/$t.status"
}

jobs=${TESSARY_FUZZ_JOBS:-1}
mkdir -p "$build/fuzz-findings"
for t in "${targets[@]}"; do
  rm -f "$build/fuzz-findings/$t.status"
  if [ "$jobs" -le 1 ]; then
    fuzzOne "$t"
    cat "$build/fuzz-findings/$t.summary"
    # One after the other, the first finding ends the run.
    [ "$(cat "$build/fuzz-findings/$t.status")" -eq 0 ] || exit 1
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzzOne "$t" &
done
wait
found=()
if [ "$jobs" -gt 1 ]; then
  for t in "${targets[@]}"; do
    cat "$build/fuzz-findings/$t.summary"
    [ "$(cat "$build/fuzz-findings/$t.status" 2>/dev/null || echo 1)" -eq 0 ] || found+=("$t")
  done
fi
if [ ${#found[@]} -gt 0 ]; then
  echo "Findings in ${found[*]}" >&2
  exit 1
fi
echo "No findings in ${targets[*]}"
