#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60), one after the other.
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

scripts/deps.sh clang libclang-rt-14-dev

build=${TESSARY_FUZZ_BUILD:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n '/^set(fuzz_targets/,/)/p' tests/fuzz/CMakeLists.txt |
    sed 's/^set(fuzz_targets//; s/)//' | xargs))
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARY_FUZZ=ON -DTESSARY_SANITIZE=ON >/dev/null
mkdir -p "$build"
if ! cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}" \
  >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log" >&2
  exit 1
fi

for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus" "$build/fuzz-seeds/$t")
  [ -d "tests/fuzz/corpus/$t" ] && inputs+=("tests/fuzz/corpus/$t")
  log="$build/fuzz-findings/$t.log"
  echo "== $t: ${seconds}s (log $log)"
  if ! "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" \
    >"$log" 2>&1; then
    reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    grep -E -A1 'check failed|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$log" | head -6 >&2 || true
    echo "$t: finding, reproducer ${reproducer:-not written (see $log)}" >&2
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$log" | tail -2
done
echo "No findings in ${targets[*]}"
