#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every source of the program, the compiler,
# the tests and the benchmarks, from the compile database of a build folder of its own, and
# fails on any finding. It only configures that folder; nothing is built. The test command
# runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${TESSARY_TIDY_BUILD:-build-tidy}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
log=$(mktemp /tmp/tessary-tidy.XXXXXX)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "${TESSARY_TIDY_JOBS:-$(nproc)}" -quiet \
  "$PWD/(src|tools|tests|bench)/" >"$log" 2>&1 || status=$?
# A header included from many files reports the same finding many times: once is enough.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' |
  sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings" >&2
  echo "clang-tidy: $(echo "$findings" | wc -l) finding(s)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  exit "$status"
fi
echo "clang-tidy: clean"
